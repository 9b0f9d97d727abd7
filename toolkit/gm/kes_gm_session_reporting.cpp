/*
 * Measures play time, collects ad impressions and delivers both to the backend in two stored
 * stages. Pauses, focus losses and the interval pass seconds to Report, which adds them to the
 * stored duration; ReportForNewMarketing packs duration and impressions into a keyed entry,
 * SendSessionData posts the waiting entries, and NotifyServerRoutine confirms the accepted keys.
 * With legacy marketing on, ReportLegacy posts plain totals instead. _updateInProgress lets one
 * send run at a time, and because both stages are in the preference store, a later run can finish
 * what an earlier one began.
 */
#include "toolkit/gm/kes_gm_session_reporting.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/net/http.h"
#include "platform/storage/prefs.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/gm/kes_gm_helper.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"
#include "toolkit/gm/sent_session_data.h"

namespace {

// Also the mark for no impressions: ReportForNewMarketing compares the stored text with it, so
// ClearImpressions has to write exactly this.
constexpr const char* kEmpty = "{}";
constexpr const char* kReportRoutineKey = "KesGmSessionReportingSend";
constexpr const char* kNotifyRoutinePrefix = "KesGmSessionReportingNotify";

SentSessionDataContainer ReadSentContainer(const KesLog& log) {
    return KesGmHelper::ReadStoredRecord<SentSessionDataContainer>(
               log, KesGmSessionReporting::SentImpressionDataKey, "ReportSessionForNewMarketing")
        .value_or(SentSessionDataContainer{});
}

std::string ContainerText(const SentSessionDataContainer& container) {
    return container.impressionDataList.empty() ? std::string(kEmpty) : ToJson(container);
}

std::vector<std::string> SplitKeys(std::string_view text) {
    std::vector<std::string> keys;
    while (!text.empty()) {
        size_t comma = text.find(',');
        if (auto key = text.substr(0, comma); !key.empty()) keys.emplace_back(key);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return keys;
}

std::string JoinKeys(const std::vector<std::string>& keys) {
    std::string text;
    // The first key gets no comma, so SplitKeys gives back the same list. Keys must hold no comma
    // themselves; those of NewEntryKey are an id, an underscore and a number.
    for (const auto& key : keys) text += (text.empty() ? "" : ",") + key;
    return text;
}

// Accepted: status 200 and an envelope that reads as success. A 200 carrying a failure code is a
// refusal, and the entries it was about must stay stored.
bool Accepted(const HttpRequest& request) {
    std::optional<JsonDict> result;
    return request.ResponseCode() == 200 && KesGmHelper::GetServerResult(request.Text(), result);
}

std::string FailureText(const char* what, const HttpRequest& request) {
    return fmt::format("{} FAILED!\nresponseCode: {}\nerror: {}\ntext: {}", what, request.ResponseCode(),
                       request.Error(), request.Text());
}

int64_t UnixSeconds(DateTime utc) {
    return (utc.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
}

}  // namespace

KesGmSessionReporting::KesGmSessionReporting() : _self(std::make_shared<KesGmSessionReporting*>(this)) {
    // Impressions stored by an earlier run are continued, not overwritten by this run's first one.
    if (auto stored = KesGmHelper::ReadStoredRecord<ImpressionDataContainer>(_log, RawImpressionDataKey))
        for (auto& impression : stored->impressionDataList)
            _impressions[impression.CollectionKey()] = impression;

    KesGmIDFAController::IDFANativeUiAuthorizationInitiated.Subscribe(
        this, &KesGmSessionReporting::OnNativeUiAuthorizationInitiated);
    KesGmIDFAController::AuthorizationStatusChanged.Subscribe(
        this, &KesGmSessionReporting::OnAuthorizationStatusChanged);

    std::weak_ptr<KesGmSessionReporting*> self = _self;
    KesGmControllerBase::DoAfterInitialized([self] {
        if (auto alive = self.lock()) (*alive)->OnControllerInitialized();
    });
    KesGm::DoAfterInitialized([self] {
        if (auto alive = self.lock()) (*alive)->OnGmInitialized();
    });
}

KesGmSessionReporting::~KesGmSessionReporting() {
    _self.reset();
    KesGmIDFAController::IDFANativeUiAuthorizationInitiated.Unsubscribe(
        this, &KesGmSessionReporting::OnNativeUiAuthorizationInitiated);
    KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
        this, &KesGmSessionReporting::OnAuthorizationStatusChanged);
    if (_subscribedToLifecycle) {
        KesGmControllerBase::PauseStateChanged.Unsubscribe(this, &KesGmSessionReporting::OnPauseStateChanged);
        KesGmControllerBase::FocusStateChanged.Unsubscribe(this, &KesGmSessionReporting::OnFocusStateChanged);
    }
    StopInterval();
    // Routines of this reporter hold it; none may step after it is gone.
    std::vector<std::string> running;
    // Keys are copied first, because stopping a routine may change the collection being walked.
    // Retries set by Later are not in the list: they hold the reporter weakly and do nothing after
    // it.
    for (const auto& [key, coroutine] : CoroutineController::Coroutines())
        if (key == kReportRoutineKey || key.rfind(kNotifyRoutinePrefix, 0) == 0) running.push_back(key);
    for (const auto& key : running) CoroutineController::StopCoroutine(key);
}

bool KesGmSessionReporting::HasUnsent() const {
    // An entry goes through two stored stages, sent and then confirmed, and either one counts.
    // Time and impressions not yet packed into an entry do not.
    if (_updateInProgress || !Prefs::GetString(UpdatedSessionDataKeysKey).empty()) return true;
    // Read without the keeping aside of unreadable texts: an unreadable one cannot be sent anyway.
    const auto sent = FromJson<SentSessionDataContainer>(Prefs::GetString(SentImpressionDataKey, kEmpty));
    return sent && !sent->impressionDataList.empty();
}

// ---- lifecycle -------------------------------------------------------------------------------

void KesGmSessionReporting::OnControllerInitialized() {
    KesGmControllerBase::PauseStateChanged.Subscribe(this, &KesGmSessionReporting::OnPauseStateChanged);
    KesGmControllerBase::FocusStateChanged.Subscribe(this, &KesGmSessionReporting::OnFocusStateChanged);
    _subscribedToLifecycle = true;
    if (!_heldByDialog) _stopwatch.Start();
}

void KesGmSessionReporting::OnGmInitialized() {
    if (KesGm::GameSettings().LegacyMarketingEnabled()) return;
    // Packs what earlier runs stored and sends every pending entry.
    Report(0, false);
    // Report clears the flag itself when there was nothing to send, and then the interval has to
    // start here. A send that succeeds calls ConfirmKeys over the whole stored list, so older keys
    // need no call of their own.
    if (_updateInProgress) return;  // its success starts the interval
    StartInterval();
    // Keys a killed run had accepted but not confirmed.
    if (!Prefs::GetString(UpdatedSessionDataKeysKey).empty()) ConfirmKeys();
}

void KesGmSessionReporting::OnPauseStateChanged(bool paused) { HandleTimer(paused); }

void KesGmSessionReporting::OnFocusStateChanged(bool focused) { HandleTimer(!focused); }

void KesGmSessionReporting::OnNativeUiAuthorizationInitiated(bool atStart, bool, int) {
    if (!atStart) return;
    // The dialog's time is not play time.
    _heldByDialog = true;
    // Stopping is not enough: a focus event during the dialog would start the timer again through
    // HandleTimer if _heldByDialog did not prevent it.
    _stopwatch.Stop();
}

void KesGmSessionReporting::OnAuthorizationStatusChanged(IDFAAuthorizationStatus) {
    _heldByDialog = false;
    HandleTimer(false);
}

void KesGmSessionReporting::HandleTimer(bool shouldStop) {
    if (shouldStop) {
        // A pause and a loss of focus can come together. The first one stops the timer and
        // reports, say, 42 seconds; the second finds it stopped and returns, so they count once.
        if (!_stopwatch.IsRunning()) return;
        _stopwatch.Stop();
        int32_t seconds = RoundSeconds(_stopwatch.ElapsedSeconds());
        // Cleared now: a later interval or resume must not count these seconds again.
        _stopwatch.Reset();
        Report(seconds, true);
        return;
    }
    if (_heldByDialog || _stopwatch.IsRunning()) return;
    _stopwatch.Restart();
}

// ---- reports -----------------------------------------------------------------------------------

void KesGmSessionReporting::Report(int32_t duration, bool updateDuration) {
    // Added before the checks below, so the time is kept when this call goes no further: 30 stored
    // and 12 new make 42, which the next report takes.
    if (updateDuration) Prefs::SetInt(SessionDurationKey, Prefs::GetInt(SessionDurationKey, 0) + duration);
    if (!KesGm::IsInitialized()) return;
    if (KesGm::GameSettings().LegacyMarketingEnabled()) {
        ReportLegacy();
        return;
    }
    if (_updateInProgress) {
        _log.Error("Task Is Already Running!", "Report");
        return;
    }
    // Cleared by ReportForNewMarketing when nothing is sent and by SendSessionData after the
    // answer; a new exit that left it set would block later reports.
    _updateInProgress = true;
    ReportForNewMarketing(updateDuration);
}

void KesGmSessionReporting::ReportLegacy() {
    if (!KesGm::IsInitialized()) {
        _log.Error("Kestro GM is NOT initialized yet!", "ReportLegacy");
        return;
    }
    int32_t duration = Prefs::GetInt(SessionDurationKey, 0);
    if (duration < 1) {
        _log.Error("Duration can NOT be lower than 1!", "ReportLegacy");
        return;
    }
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId())
        .Add("duration", duration)
        .Add("rewardedWatched", _rewardedCount)
        .Add("interstitialWatched", _interstitialCount)
        .Add("bannerWatched", _bannerCount);
    // Sent and not awaited: the legacy report has no answer to read.
    HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + "/updateSession", .form = std::move(form)});
    // Cleared right after the send, without an answer. ClearImpressions also sets the stored
    // duration to 0, so the next report does not count the same seconds again.
    _rewardedCount = _interstitialCount = _bannerCount = 0;
    ClearImpressions();
}

void KesGmSessionReporting::ReportForNewMarketing(bool updateDuration) {
    if (!KesGm::IsInitialized()) {
        _log.Error("Kestro GM is NOT initialized yet!", "ReportSessionForNewMarketing");
        _updateInProgress = false;
        return;
    }
    int32_t duration = Prefs::GetInt(SessionDurationKey, 0);
    // Calls at startup and from a retry pass false and may go on with a duration of 0, since
    // entries packed earlier can still be waiting.
    if (updateDuration && duration < 1) {
        _log.Error("Duration can NOT be lower than 1!", "ReportSessionForNewMarketing");
        _updateInProgress = false;
        return;
    }
    // Comes after the checks, so a refused call leaves the interval running. SendSessionData
    // starts it again after success; until then the retries drive the sending.
    StopInterval();
    SentSessionDataContainer container = ReadSentContainer(_log);
    std::string raw = Prefs::GetString(RawImpressionDataKey, kEmpty);

    // Either part is enough: a duration of 0 with stored impressions makes an entry, and 0 with
    // "{}" makes none, so a retry without new data resends just the old entries.
    if (duration > 0 || raw != kEmpty) {
        int64_t second = 0;
        std::string key = NewEntryKey(second);
        _log.Debug(fmt::format("NewSessionData: Duration: {}, ImpressionData: {} ", duration, raw));
        container.impressionDataList.emplace_back(key, duration, raw);
        // The entry appears and the time and impressions it took leave in one commit.
        Prefs::Transaction([&] {
            Prefs::SetString(SentImpressionDataKey, ToJson(container));
            Prefs::SetString(LastEntrySecondKey, std::to_string(second));
            ClearImpressions();
        });
    }
    std::vector<std::string> keys;
    for (const auto& entry : container.impressionDataList) keys.push_back(entry.Key());
    // Reached just with updateDuration false, as a duration of 1 or more has packed an entry
    // above.
    if (keys.empty()) {
        _updateInProgress = false;
        return;
    }
    std::string sessionData = ToJson(container);
    _log.Debug("Sending Session Data:\n" + sessionData);
    CoroutineController::StartCoroutine(SendSessionData(std::move(sessionData), std::move(keys), duration),
                                        kReportRoutineKey);
}

Routine KesGmSessionReporting::SendSessionData(std::string sessionData, std::vector<std::string> keys,
                                               int32_t duration) {
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("sessionData", std::move(sessionData));
    auto request = HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + "/updateSessionData",
                                      .form = std::move(form),
                                      .timeoutSeconds = 10});
    co_yield request;

    if (!Accepted(*request)) {
        _log.Error(FailureText("ReportSessionForNewMarketing", *request));
        // The retry resends the stored entries; it packs a new one only if new time came in.
        Later(RetryIntervalSeconds, RetrySessionDataKey,
              [duration](KesGmSessionReporting& self) { self.Report(duration, false); });
        // Has to be cleared before the retry fires, or Report would refuse it as already running.
        _updateInProgress = false;
        co_return;
    }
    SentSessionDataContainer container = ReadSentContainer(_log);
    auto& entries = container.impressionDataList;
    for (const auto& key : keys) {
        // Searches from the back and turns the reverse iterator into a forward one: with entries
        // A, B, C and a match on B, last.base() is C and std::next(last).base() is B, the one to
        // erase.
        auto last =
            std::find_if(entries.rbegin(), entries.rend(), [&](const auto& e) { return e.Key() == key; });
        if (last != entries.rend()) entries.erase(std::next(last).base());
    }
    // The entries leave and their keys wait for confirmation in one commit.
    Prefs::Transaction([&] {
        Prefs::SetString(SentImpressionDataKey, ContainerText(container));
        // Appends to keys still unconfirmed: "42_500" stored and "42_560" accepted give
        // "42_500,42_560".
        std::string stored = Prefs::GetString(UpdatedSessionDataKeysKey);
        Prefs::SetString(UpdatedSessionDataKeysKey, stored + (stored.empty() ? "" : ",") + JoinKeys(keys));
    });
    ConfirmKeys();
    StartInterval();
    _updateInProgress = false;
}

std::string KesGmSessionReporting::NewEntryKey(int64_t& second) {
    // Two entries in one server second, or a clock that went back since the last run, would
    // repeat a key, and the backend keeps one entry per key.
    second = UnixSeconds(KesGm::ServerTimeNow());
    // With 500 stored, a clock at 500 or 450 gives 501 and a clock at 620 gives 620, so player 42
    // gets "42_501" or "42_620". The caller stores the number in the commit that adds the entry.
    const int64_t last = std::strtoll(Prefs::GetString(LastEntrySecondKey, "0").c_str(), nullptr, 10);
    if (second <= last) second = last + 1;
    return std::to_string(KesGm::PlayerId()) + "_" + std::to_string(second);
}

// ---- confirmation ------------------------------------------------------------------------------

void KesGmSessionReporting::ConfirmKeys() {
    // Takes the whole stored list, which stays in place until the backend has confirmed it, so if
    // the process ends in between, the next run asks again.
    std::string keys = Prefs::GetString(UpdatedSessionDataKeysKey);
    if (keys.empty()) {
        _log.Error("No keys to notify server!", "NotifyServer");
        return;
    }
    CoroutineController::StartCoroutine(NotifyServerRoutine(std::move(keys)),
                                        kNotifyRoutinePrefix + std::to_string(++_notifyCount));
}

Routine KesGmSessionReporting::NotifyServerRoutine(std::string keys) {
    if (!KesGm::IsInitialized()) {
        _log.Error("Kestro GM is NOT initialized yet!", "NotifyServer");
        co_return;
    }
    HttpForm form = KesGm::CreateRequest();
    form.Add("keys", keys);
    _log.Debug("Sending UpdateSessionDataSuccess with: " + keys, "NotifyServer");
    auto request = HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + "/updateSessionDataSuccess",
                                      .form = std::move(form),
                                      .timeoutSeconds = 10});
    co_yield request;

    if (!Accepted(*request)) {
        _log.Error(FailureText("NotifyServer", *request), "NotifyServer");
        // The keys are still stored, and the retry reads them anew, so it also carries those
        // accepted in the meantime.
        Later(RetryIntervalSeconds, RetrySessionSuccessKey,
              [](KesGmSessionReporting& self) { self.ConfirmKeys(); });
        co_return;
    }
    _log.Debug("UpdateSessionDataSuccess successful", "NotifyServer");
    // Only the keys this request carried: keys accepted meanwhile still need their confirmation.
    std::vector<std::string> confirmed = SplitKeys(keys);
    // If "a,b" was sent and "a,b,c" is stored by now, c is left. A key that another confirmation
    // has already removed is simply not found.
    std::vector<std::string> left;
    for (auto& key : SplitKeys(Prefs::GetString(UpdatedSessionDataKeysKey)))
        if (std::find(confirmed.begin(), confirmed.end(), key) == confirmed.end())
            left.push_back(std::move(key));
    Prefs::SetString(UpdatedSessionDataKeysKey, JoinKeys(left));
}

void KesGmSessionReporting::Later(float seconds, const char* key,
                                  std::function<void(KesGmSessionReporting&)> action) {
    // One pending retry of each kind is enough: it sends whatever is stored by then.
    if (CoroutineController::IsCoroutineRunning(key)) return;
    std::weak_ptr<KesGmSessionReporting*> self = _self;
    CoroutineController::DoAfterGivenTime(
        seconds,
        [self, action = std::move(action)] {
            if (auto alive = self.lock()) action(**alive);
        },
        std::string(key), false, true);
}

// ---- interval ----------------------------------------------------------------------------------

Routine KesGmSessionReporting::IntervalRoutine() {
    while (true) {
        co_yield WaitForSeconds{ReportIntervalSeconds};
        _log.Debug("Interval arrived. Send Session Data!", "IntervalRoutine");
        // Stopped (paused, unfocused, a dialog at start): nothing to add and nothing to restart.
        if (!_stopwatch.IsRunning()) continue;
        _stopwatch.Stop();
        int32_t seconds = RoundSeconds(_stopwatch.ElapsedSeconds());
        // Restarted before reporting, so seconds from now on belong to the next report. When
        // Report goes on to send, it stops this very routine; if a send is already running, the
        // seconds are stored and the loop goes on.
        _stopwatch.Restart();
        Report(seconds, true);
    }
}

void KesGmSessionReporting::StartInterval() {
    StopInterval();
    CoroutineController::StartCoroutine(IntervalRoutine(), IntervalRoutineKey);
}

void KesGmSessionReporting::StopInterval() {
    if (CoroutineController::IsCoroutineRunning(IntervalRoutineKey))
        CoroutineController::StopCoroutine(IntervalRoutineKey);
}

// ---- impressions -------------------------------------------------------------------------------

void KesGmSessionReporting::SaveAdWatched(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            ++_bannerCount;
            break;
        case AdFormat::RewardedVideo:
            ++_rewardedCount;
            break;
        case AdFormat::Interstitial:
            ++_interstitialCount;
            break;
        default:
            _log.Error("Enter a valid AdFormat! Current AdFormat: " + AdFormatName(format), "SaveAdWatched");
            return;
    }
    // The counts go into the legacy report, while the other report reads impressions, so the view
    // is stored there too. The fields are fixed, so such views merge into one impression.
    SaveAdWatched(ImpressionData("NaN", "", 1, 0));
    _log.Debug("Ad Watch is count", "SaveAdWatched");
}

void KesGmSessionReporting::SaveAdWatched(const ImpressionData& impression) {
    // A key seen before keeps its first entry, and the new c and r are added to it: a c of 1 and
    // another 1 give 2.
    auto [it, added] = _impressions.try_emplace(impression.CollectionKey(), impression);
    if (!added) {
        it->second.c += impression.c;
        it->second.r += impression.r;
    }
    StoreImpressions();
}

void KesGmSessionReporting::StoreImpressions() {
    ImpressionDataContainer container;
    // Rewrites the whole list. The one caller has just put in an impression, so the stored list is
    // not empty and differs from the "{}" that stands for none.
    for (const auto& [key, impression] : _impressions) container.impressionDataList.push_back(impression);
    Prefs::SetString(RawImpressionDataKey, ToJson(container));
}

void KesGmSessionReporting::ClearImpressions() {
    _impressions.clear();
    Prefs::Transaction([] {
        // Impressions and duration leave together, because both have just gone into the same entry
        // or legacy report.
        Prefs::SetString(RawImpressionDataKey, kEmpty);
        Prefs::SetInt(SessionDurationKey, 0);
    });
}
