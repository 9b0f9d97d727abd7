/*
 * Times named play steps, turns finished ones into records and delivers them to the backend in
 * sealed batches. StopStep hands a record to SendRecord, which merges it into _finalized or, while
 * a send is running, parks it in _waiting. SendRoutine seals a batch, posts it, and after the
 * answer drops it or sets a retry, takes in the parked records and goes on with what is left. The
 * preference store follows these moves, so the constructor can carry on from an earlier run.
 */
#include "toolkit/gm/kes_gm_player_progress.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

#include "platform/core/settings.h"
#include "platform/net/http.h"
#include "platform/storage/prefs.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/gm/kes_gm_helper.h"
#include "toolkit/utils/serializable_dictionary_json.h"

namespace {
constexpr const char* GameStartStep = "GameStart";

int64_t UnixMilliseconds(DateTime utc) {
    return (utc.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
}

std::string PlayerKeyPrefix() { return std::to_string(KesGm::PlayerId()) + "_"; }
}  // namespace

KesGmPlayerProgress::KesGmPlayerProgress(bool persistentProgressEnabled)
    : _log("KesGm", DebugLevels::Debug),
      _persistent(persistentProgressEnabled),
      _self(std::make_shared<KesGmPlayerProgress*>(this)) {
    // Registered ahead of the SendFinalized call below: on an initialized client, SendRoutine
    // takes a _trackProgress that is still false as switched off and deletes all progress.
    KesGm::DoAfterInitialized(Weakly(&KesGmPlayerProgress::TakeTrackProgress));
    KesGmControllerBase::PauseStateChanged.Subscribe(this, &KesGmPlayerProgress::OnPauseStateChanged);
    KesGmControllerBase::FocusStateChanged.Subscribe(this, &KesGmPlayerProgress::OnFocusStateChanged);

    if (Prefs::GetInt(ProgressGameStartKey, 0) != 1) StartStep(GameStartStep);
    // A batch an earlier run had sealed goes first, as it was.
    bool pending = false;
    if (auto stored = KesGmHelper::ReadStoredRecord<ProgressBatch>(_log, ProgressBatchKey);
        stored && !stored->ProgressList.empty()) {
        _batch = std::move(*stored);
        pending = true;
    }
    if (auto stored = LoadDictionary(PlayerProgressKey)) {
        _finalized = std::move(*stored);
        pending = true;
    }
    if (pending) SendFinalized();
    if (_persistent) {
        if (auto stored = LoadDictionary(NonFinalizedPlayerProgressKey)) _nonFinalized = std::move(*stored);
    }
}

KesGmPlayerProgress::~KesGmPlayerProgress() {
    _self.reset();
    KesGmControllerBase::PauseStateChanged.Unsubscribe(this, &KesGmPlayerProgress::OnPauseStateChanged);
    KesGmControllerBase::FocusStateChanged.Unsubscribe(this, &KesGmPlayerProgress::OnFocusStateChanged);
    // A send in flight would step into this object when its answer comes.
    _send.Stop();
    _retry.Stop();
}

// The lock keeps alive just the small cell that holds the tracker's address, not the tracker.
// _self owns that cell, so an expired pointer means the tracker is gone.
std::function<void()> KesGmPlayerProgress::Weakly(void (KesGmPlayerProgress::*action)()) {
    std::weak_ptr<KesGmPlayerProgress*> self = _self;
    return [self, action] {
        if (auto alive = self.lock()) ((**alive).*action)();
    };
}

void KesGmPlayerProgress::TakeTrackProgress() { _trackProgress = KesGm::GameSettings().TrackProgress(); }

// ---- Public forms ----------------------------------------------------------------------------

std::optional<std::string> KesGmPlayerProgress::LevelStepName(int level) const {
    if (level < 1) {
        _log.Error("Level can NOT be lower than 1!");
        return std::nullopt;
    }
    return fmt::format("L{:03d}", level);
}

void KesGmPlayerProgress::StartProgress() { StartProgress(Prefs::GetInt(ProgressLevelKey, 1)); }
void KesGmPlayerProgress::PauseProgress() { PauseProgress(Prefs::GetInt(ProgressLevelKey, 1)); }
void KesGmPlayerProgress::ResumeProgress() { ResumeProgress(Prefs::GetInt(ProgressLevelKey, 1)); }
void KesGmPlayerProgress::StopProgress(int status) {
    // Reads the stored level before StopStep raises it, so a start and a successful stop name the
    // same step: with 3 stored, "L003" is stopped and 4 is stored.
    StopProgress(Prefs::GetInt(ProgressLevelKey, 1), status);
}

void KesGmPlayerProgress::StartProgress(int level) {
    auto name = LevelStepName(level);
    if (!name) return;
    // The first level start ends the GameStart step that the constructor began. The flag is stored
    // before the step is stopped, so later calls and later runs skip this.
    if (Prefs::GetInt(ProgressGameStartKey, 0) != 1) {
        Prefs::SetInt(ProgressGameStartKey, 1);
        StopStep(GameStartStep, 1);
    }
    StartStep(*name);
}

void KesGmPlayerProgress::PauseProgress(int level) {
    if (auto name = LevelStepName(level)) PauseStep(*name);
}

void KesGmPlayerProgress::ResumeProgress(int level) {
    if (auto name = LevelStepName(level)) ResumeStep(*name);
}

void KesGmPlayerProgress::StopProgress(int level, int status) {
    if (auto name = LevelStepName(level)) StopStep(*name, status);
}

// ---- Steps by name ---------------------------------------------------------------------------

void KesGmPlayerProgress::StartStep(const std::string& name) {
    PlayerProgress step(name);
    _log.Debug("Progress Started: " + name);
    if (!_nonFinalized.ContainsKey(name)) {
        _nonFinalized.Add(name, std::move(step));
    } else if (_persistent) {
        _nonFinalized.At(name).Resume();
    } else {
        _log.Error("Same progress with key: " + name + "is ALREADY being tracked!");
    }
}

// The pointer leads into _nonFinalized, so it must not be used after the entry is removed; null
// means the name is not tracked.
PlayerProgress* KesGmPlayerProgress::FindStep(const std::string& name) {
    if (!_nonFinalized.ContainsKey(name)) {
        _log.Error("Player progress with key " + name + " does NOT exist!", "GetNonFinalizedProgress");
        return nullptr;
    }
    return &_nonFinalized.At(name);
}

void KesGmPlayerProgress::PauseStep(const std::string& name) {
    if (PlayerProgress* step = FindStep(name))
        step->Pause();
    else
        _log.Error("Player progress with key " + name + " does NOT exist!", "PauseProgress");
}

void KesGmPlayerProgress::ResumeStep(const std::string& name) {
    if (PlayerProgress* step = FindStep(name))
        step->Resume();
    else
        _log.Error("Player progress with key " + name + " does NOT exist!", "ResumeProgress");
}

void KesGmPlayerProgress::StopStep(const std::string& name, int status) {
    PlayerProgress* step = FindStep(name);
    if (!step) {
        _log.Error("Player progress with key " + name + " does NOT exist!", "StopProgress");
        return;
    }
    _log.Debug(fmt::format("Progress Stopped.Name:{0} Status:{1}", name, status));
    step->Finalize(status);
    PlayerProgress record = *step;
    _nonFinalized.Remove(name);
    // A stored copy of the running steps must not bring a finished one back after a restart.
    if (_persistent && Prefs::HasKey(NonFinalizedPlayerProgressKey)) SaveNonFinalized();
    SendRecord(record);
    // Success moves the stored level up from its own value, 3 to 4, so the next StartProgress
    // without a level begins "L004". "GameStart" has no capital L and leaves the level alone.
    if (status == 1 && name.find('L') != std::string::npos)
        Prefs::SetInt(ProgressLevelKey, Prefs::GetInt(ProgressLevelKey, 1) + 1);
}

// ---- Sending ---------------------------------------------------------------------------------

void KesGmPlayerProgress::SendRecord(const PlayerProgress& record) {
    // While SendRoutine runs, the record is parked, and SendRoutine merges it after the answer.
    // SaveProgress already writes it to the store, so it does not depend on that answer.
    if (CoroutineController::IsCoroutineRunning(SendProgressKey)) {
        _waiting.push_back(record);
        SaveProgress();
        return;
    }
    Merge(_finalized, record);
    SaveProgress();
    SendFinalized();
}

// Two finished plays with the same Key() become one record: a stepCount of 1 and a stepDuration of
// 30 plus 1 and 45 give 2 and 75. Entries must be filed under Key(), because SealBatch removes
// them by it.
void KesGmPlayerProgress::Merge(ProgressDictionary& into, const PlayerProgress& record) const {
    const std::string key = record.Key();
    if (!into.ContainsKey(key)) {
        into.Add(key, record);
        return;
    }
    PlayerProgress& entry = into.At(key);
    entry.stepCount += record.stepCount;
    entry.stepDuration += record.stepDuration;
}

void KesGmPlayerProgress::SendFinalized() {
    if (!_batch && _finalized.Count() == 0) {
        _log.Error("PlayerProgressCollection is EMPTY", "SendProgress");
        return;
    }
    _send.Start(SendRoutine(), SendProgressKey, false);
}

int KesGmPlayerProgress::BatchBytes() {
    const int bytes = Settings::GetInt(BatchBytesSetting, DefaultBatchBytes);
    // Zero or a negative setting falls back to 65536; a negative number would otherwise turn into
    // a huge limit when NextBatch casts it to size_t.
    return bytes > 0 ? bytes : DefaultBatchBytes;
}

std::vector<PlayerProgress> KesGmPlayerProgress::NextBatch(const std::string& key) const {
    // Form encoding works character by character, so the body's size adds up record by record.
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("progress", "").Add(ProgressKeyField, key);
    size_t size = form.Encode().size() + UrlEncode("[]").size();
    const size_t separator = UrlEncode(",").size();
    const size_t limit = static_cast<size_t>(BatchBytes());
    std::vector<PlayerProgress> batch;
    for (const PlayerProgress& record : _finalized.Values()) {
        // With a limit of 65536, a form of 300 bytes, records of 30000 and a separator of 3, the
        // sum goes 30300, 60303, 90306, so two records are taken. A sum equal to the limit still
        // fits.
        const size_t more = UrlEncode(ToJson(record)).size() + (batch.empty() ? 0 : separator);
        if (!batch.empty() && size + more > limit) break;  // a record too big alone still goes
        size += more;
        batch.push_back(record);
    }
    return batch;
}

// Expects no open batch and at least one finalized record, both checked by SendRoutine. NextBatch
// then returns one record or more, so a sealed batch is not empty.
void KesGmPlayerProgress::SealBatch() {
    int64_t millisecond = 0;
    ProgressBatch batch;
    batch.key = NewBatchKey(millisecond);
    batch.ProgressList = NextBatch(batch.key);
    for (const PlayerProgress& record : batch.ProgressList) _finalized.Remove(record.Key());
    _batch = std::move(batch);
    // The records leave the finalized set and appear in the batch in one commit.
    Prefs::Transaction([&] {
        SaveBatch();
        SaveProgress();
        Prefs::SetString(LastBatchMillisecondKey, std::to_string(millisecond));
    });
}

void KesGmPlayerProgress::KeepBatchKeyOwn() {
    // Needs an open batch. For player 7 a key "42_1700" is replaced by a new one starting with
    // "7_". A key of the same player stays, since resending under it keeps the backend from
    // counting the plays twice.
    if (_batch->key.starts_with(PlayerKeyPrefix())) return;
    int64_t millisecond = 0;
    _batch->key = NewBatchKey(millisecond);
    Prefs::Transaction([&] {
        SaveBatch();
        Prefs::SetString(LastBatchMillisecondKey, std::to_string(millisecond));
    });
}

std::string KesGmPlayerProgress::NewBatchKey(int64_t& millisecond) const {
    // Two batches in one server millisecond, or a clock that went back since the last run, would
    // repeat a key, and the backend keeps one batch per key.
    millisecond = UnixMilliseconds(KesGm::ServerTimeNow());
    const int64_t last = std::strtoll(Prefs::GetString(LastBatchMillisecondKey, "0").c_str(), nullptr, 10);
    // With 1700 stored, a clock at 1700 or 1650 gives 1701 and a clock at 1900 gives 1900. Nothing
    // is stored here: the caller commits the millisecond together with the batch that uses it.
    if (millisecond <= last) millisecond = last + 1;
    return PlayerKeyPrefix() + std::to_string(millisecond);
}

Routine KesGmPlayerProgress::SendRoutine() {
    if (!KesGm::IsInitialized()) {
        _log.Error("KesGm is NOT Initialized yet!");
        // One send when the client is ready, however many batches were refused before.
        if (!_sendOnInitializedRegistered) {
            _sendOnInitializedRegistered = true;
            KesGm::DoAfterInitialized(Weakly(&KesGmPlayerProgress::SendOnInitialized));
        }
        SaveProgress();
        co_return;
    }
    if (!_trackProgress) {
        _log.Error("Player Progress is disabled in GM. Please enable it.");
        // Memory and store are emptied together, running steps included; otherwise the next run
        // would load the old records again.
        _waiting.clear();
        _nonFinalized.Clear();
        _finalized.Clear();
        _batch.reset();
        DeleteStoredProgress();
        co_return;
    }

    // A batch sealed before (by this run or a killed one) goes again as it was; otherwise the
    // first records that fit the batch size are sealed, and the rest follow once it is answered.
    if (!_batch && _finalized.Count() == 0) co_return;
    if (_batch)
        KeepBatchKeyOwn();
    else
        SealBatch();
    const std::string batchKey = _batch->key;
    _collection.ProgressList = _batch->ProgressList;
    // {"ProgressList":[...]} -> [...]
    std::string progress = ToJson(_collection);
    const std::string listKey = "\"ProgressList\":";
    // Removes the first match, which is the outer field name, and leaves {[...]}; the two braces
    // are then cut off.
    if (auto at = progress.find(listKey); at != std::string::npos) progress.erase(at, listKey.size());
    progress = progress.substr(1, progress.size() - 2);

    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("progress", progress).Add(ProgressKeyField, batchKey);
    auto request = HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + "/updatePlayerProgress",
                                      .form = std::move(form),
                                      .timeoutSeconds = 30,
                                      .chunkedTransfer = false,
                                      .expectContinue = false});
    _log.Debug("Sending UpdatePlayerProgress request");
    co_yield request;

    std::optional<JsonDict> result;
    KesGmHelper::GetServerResult(request->Text(), result);
    const bool retry = ShouldRetry(result);
    if (retry || request->ResponseCode() != 200)
        _log.Error(fmt::format("UpdatePlayerProgress REJECTED! responseCode: {0} errorCode: {1}",
                               request->ResponseCode(), request->Text()));
    if (retry) {
        // The batch stays in _batch and in the store, so the retry resends it under the same key.
        // Adopting the timer lets the destructor stop it.
        CoroutineController::DoAfterGivenTime(RetrySeconds, Weakly(&KesGmPlayerProgress::SendFinalized),
                                              RetrySendProgressKey, true, true);
        _retry.Adopt(RetrySendProgressKey);
    }
    for (const PlayerProgress& record : _waiting) {
        _log.Debug("Adding Waiting Progress: " + record.Key() + " to Finalized Dictionary");
        Merge(_finalized, record);
    }
    _waiting.clear();
    // An answered batch leaves the store in the commit that stores what is left.
    Prefs::Transaction([&] {
        if (!retry) {
            _batch.reset();
            DeleteStoredProgress();
        }
        // Must come after the delete, which also removes the stored finalized records; this writes
        // back those not yet sent.
        SaveProgress();
    });
    // Records left over, by the size limit or from _waiting, go in a later batch. The start is put
    // off so that this routine can end and free SendProgressKey first.
    if (!retry && _finalized.Count() > 0)
        CoroutineController::DoAfterFixedUpdate(Weakly(&KesGmPlayerProgress::SendFinalized), std::nullopt,
                                                true);
}

void KesGmPlayerProgress::SendOnInitialized() {
    _sendOnInitializedRegistered = false;
    SendFinalized();
}

bool KesGmPlayerProgress::ShouldRetry(const std::optional<JsonDict>& result) const {
    // Without a result it is unknown whether the backend has the batch, so it goes again. Of the
    // readable answers, just code -1 asks for a retry.
    if (!result) return true;
    const JsonValue* code = result->Find("ServerReturnCode");
    return code && code->ToText() == "-1";
}

// ---- Pause and focus -------------------------------------------------------------------------

void KesGmPlayerProgress::OnPauseStateChanged(bool paused) { paused ? PauseAll() : ResumeAll(); }
void KesGmPlayerProgress::OnFocusStateChanged(bool focused) { focused ? ResumeAll() : PauseAll(); }

void KesGmPlayerProgress::PauseAll() {
    if (_persistent) {
        // The order matters: SaveDuration first, then the write, then Pause, so the stored copy
        // has the steps as they were before pausing.
        for (auto& [name, step] : _nonFinalized) step.SaveDuration();
        SaveNonFinalized();
    }
    for (auto& [name, step] : _nonFinalized) step.Pause();
}

void KesGmPlayerProgress::ResumeAll() {
    for (auto& [name, step] : _nonFinalized) step.Resume();
}

// ---- Preference store ------------------------------------------------------------------------

// Everything finished and not yet accepted, the waiting records merged in, so a killed process
// loses no finished play; the key is gone when there is nothing.
void KesGmPlayerProgress::SaveProgress() {
    // Works on a copy, because _waiting must stay separate until SendRoutine merges it: a count of
    // 2 here and 1 waiting under the same key are stored as 3, while memory keeps 2 and 1.
    ProgressDictionary pending = _finalized;
    for (const PlayerProgress& record : _waiting) Merge(pending, record);
    if (pending.Count() == 0) {
        if (Prefs::HasKey(PlayerProgressKey)) Prefs::DeleteKey(PlayerProgressKey);
        return;
    }
    Prefs::SetString(PlayerProgressKey, ToJson(pending));
}

void KesGmPlayerProgress::SaveBatch() {
    if (_batch)
        Prefs::SetString(ProgressBatchKey, ToJson(*_batch));
    else if (Prefs::HasKey(ProgressBatchKey))
        Prefs::DeleteKey(ProgressBatchKey);
}

void KesGmPlayerProgress::SaveNonFinalized() {
    Prefs::SetString(NonFinalizedPlayerProgressKey, ToJson(_nonFinalized));
}

// Leaves the GameStart flag, the level and the last batch millisecond in place, so that dropping
// progress neither restarts the levels nor lets a batch key repeat.
void KesGmPlayerProgress::DeleteStoredProgress() {
    if (Prefs::HasKey(PlayerProgressKey)) Prefs::DeleteKey(PlayerProgressKey);
    if (Prefs::HasKey(ProgressBatchKey)) Prefs::DeleteKey(ProgressBatchKey);
    if (_persistent && Prefs::HasKey(NonFinalizedPlayerProgressKey))
        Prefs::DeleteKey(NonFinalizedPlayerProgressKey);
}

std::optional<KesGmPlayerProgress::ProgressDictionary> KesGmPlayerProgress::LoadDictionary(
    const char* key) const {
    return KesGmHelper::ReadStoredRecord<ProgressDictionary>(_log, key);
}
