/*
 * Searches for the quality setting that suits the device and keeps the result for later runs.
 * After initialization LoadConfiguration takes a stored setting and ends there, or applies the
 * server's answer, or falls back to QuickTune. The game then alternates TakeSnapshot and
 * ApplyResult, with _waitingForApplyResult keeping the two in step. SetQualitySetting makes each
 * change and detects a return to a sampled setting, and SetFinalSetting closes the search by
 * storing, reporting and announcing the result.
 */
#include "toolkit/gm/kes_gm_live_tune.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "platform/device/app.h"
#include "platform/device/screen.h"
#include "platform/net/http.h"
#include "platform/storage/prefs.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_helper.h"
#include "toolkit/gm/live_tune_rules.h"
#include "toolkit/utils/internet_connection_controller.h"

using namespace LiveTuneRules;

namespace {

// The value's text as a 32-bit integer, the whole text or nothing.
std::optional<int32_t> ParseInt32(const std::string& text) {
    int32_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
    if (begin != end && *begin == '+') ++begin;
    auto [stop, error] = std::from_chars(begin, end, value);
    // Stopping short of the end rejects text such as "7x", and an empty text or a lone "+" leaves
    // nothing to read.
    if (error != std::errc() || stop != end || begin == end) return std::nullopt;
    return value;
}

}  // namespace

KesGmLiveTune::KesGmLiveTune()
    // The size at creation stands until tuning starts and reads it again, so a quality setting
    // applied before then never scales the screen to 0x0.
    : _log("KesGmLiveTune", DebugLevels::Debug),
      _initialWidth(Screen::Width()),
      _initialHeight(Screen::Height()),
      _self(std::make_shared<KesGmLiveTune*>(this)) {
    KesGm::DoAfterInitialized(Weakly([](KesGmLiveTune& self) { self.Start(); }));
}

KesGmLiveTune::~KesGmLiveTune() {
    // Dropped first, so delayed actions that are still queued find the tuner gone.
    _self.reset();
    _report.Stop();
}

std::function<void()> KesGmLiveTune::Weakly(std::function<void(KesGmLiveTune&)> action) {
    // The shared pointer owns only a holder of the tuner's address, not the tuner. A successful
    // lock shows that destruction has not begun but does not delay it, so these actions and the
    // destructor must run on the same thread.
    std::weak_ptr<KesGmLiveTune*> self = _self;
    return [self, action = std::move(action)] {
        if (auto alive = self.lock()) action(**alive);
    };
}

bool KesGmLiveTune::IsLiveTuneEnabled() {
    if (_enabledCache == -1) _enabledCache = Prefs::GetInt(LiveTuneEnabledKey, 1);
    // The game settings' flag is false until Start reads it, so QuickTune and TakeSnapshot are
    // refused before then.
    return _enabledCache == 1 && _enabledByGameSettings;
}

void KesGmLiveTune::SetIsLiveTuneEnabled(bool enabled) {
    _enabledCache = enabled ? 1 : 0;
    Prefs::SetInt(LiveTuneEnabledKey, _enabledCache);
}

// ---- Start and the first setting -------------------------------------------------------------

void KesGmLiveTune::Start() {
    // Must come before the check below, which depends on this flag.
    _enabledByGameSettings = KesGm::GameSettings().LiveTuneEnabled();
    if (!IsLiveTuneEnabled()) return;
    _initialWidth = Screen::Width();
    _initialHeight = Screen::Height();
    _source = LiveTuneSource::None;
    CoroutineController::DoAfterFixedUpdate(Weakly([](KesGmLiveTune& self) { self.LoadConfiguration(); }),
                                            std::nullopt, true);
}

void KesGmLiveTune::LoadConfiguration() {
    const int stored = Prefs::GetInt(QualitySettingKey, -1);
    // A stored setting means an earlier run finished its search. Completion is marked before
    // applying, so no sampling, decision or second report follows in this run.
    if (stored >= 0) {
        IsTuningCompleted = true;
        _receivedSetting = stored;
        _log.Debug("Local Config will be applied. QualitySetting: " + std::to_string(stored));
        ApplyConfiguration(stored);
        _configApplied = true;
        return;
    }
    if (!InternetConnectionController::HasConnection()) {
        QuickTune();
        return;
    }
    // Guarded by hand because this callback takes arguments, while Weakly yields one without any.
    std::weak_ptr<KesGmLiveTune*> self = _self;
    KesGm::DoAfterInitialized([self](const JsonDict& parameters, const KesGmGameSettings&) {
        if (auto alive = self.lock()) (*alive)->ApplyRemoteSetting(parameters);
    });
}

// A missing or malformed setting falls back to measuring. A valid one is only a starting point:
// tuning stays open, so snapshots can still move away from it.
void KesGmLiveTune::ApplyRemoteSetting(const JsonDict& parameters) {
    const JsonValue* value = parameters.Find("qualitySetting");
    if (!value) {
        _log.Debug("Server did NOT return any QualitySetting");
        QuickTune();
        return;
    }
    std::optional<int32_t> setting = ParseInt32(value->ToText());
    if (!setting) {
        _log.Error("Server returned MALFORMED QualitySetting");
        QuickTune();
        return;
    }
    _source = LiveTuneSource::Remote;
    // Remembered so that SetFinalSetting can tell whether the search ended on the server's value.
    _receivedSetting = *setting;
    _log.Debug("Received QualitySetting from Server. QualitySetting: " + std::to_string(*setting));
    ApplyConfiguration(*setting);
    _configApplied = true;
}

void KesGmLiveTune::ApplyConfiguration(int qualitySetting) {
    _log.Info("Config will be applied. QualitySetting: " + std::to_string(qualitySetting));
    SetQualitySetting(qualitySetting);
}

// ---- Measuring -------------------------------------------------------------------------------

bool KesGmLiveTune::CanBeTuned() {
    if (!IsLiveTuneEnabled()) {
        _log.Debug("LiveTune is DISABLED");
        return false;
    }
    if (IsTuningCompleted) {
        _log.Debug("Tuning is already completed");
        return false;
    }
    // A second snapshot would shift the frame rates before ApplyResult has judged the first.
    if (_waitingForApplyResult) {
        _log.Warning("There is unapplied results. Snapshot will NOT be taken");
        return false;
    }
    return true;
}

void KesGmLiveTune::QuickTune() {
    if (!CanBeTuned()) return;
    _log.Debug("QuickTune is started. Taking sample");
    // Thirty samples at 15 per second take about two seconds. Capturing `this` is fine because the
    // sampler is a member and stops its own routine.
    _sampler.TakeSample(30, 15, [this](float average) { OnQuickTuneSample(average); });
}

void KesGmLiveTune::OnQuickTuneSample(float average) {
    // Recorded before any change, so a later return to this setting is recognized as a loop.
    RecordSample(_currentSetting, average);
    std::optional<int> setting = QuickTuneSetting(average, _targetFrameRate);
    if (!setting) {
        _log.Debug(fmt::format("Average FPS: {}, No need to QuickTune!", average));
        return;
    }
    // Kept as the starting rate for the report, cut to a whole number. When QuickTune changes
    // nothing it stays -1 and the first snapshot fills it.
    _initialFps = static_cast<int>(average);
    _log.Debug(fmt::format("QuickTune is finished. Average FPS: {}, QualitySetting: {}", average, *setting));
    SetQualitySetting(*setting);
}

void KesGmLiveTune::TakeSnapshot(int durationSeconds) {
    if (!CanBeTuned()) return;
    _log.Debug("Taking Snapshot");
    // The first argument is a number of samples: 5 seconds at a SampleRate of 10 gives 50.
    _sampler.TakeSample(durationSeconds * SampleRate, SampleRate,
                        [this](float average) { OnSnapshotSample(average); });
}

void KesGmLiveTune::OnSnapshotSample(float average) {
    _log.Debug(fmt::format("## Average FPS: {}", average));
    RecordSample(_currentSetting, average);
    // denorm_min is the smallest positive float, so this holds for 0 and for the initial -1, that
    // is, while no snapshot has measured a positive rate.
    if (_fpsOnLastSnapshot < std::numeric_limits<float>::denorm_min() && _initialFps == -1) {
        _initialFps = static_cast<int>(average);
        _log.Debug("Initial FPS: " + std::to_string(_initialFps));
    }
    _waitingForApplyResult = true;
    // The older rate must be saved before it is overwritten. After the first snapshot the previous
    // rate is still -1, which ApplyResult treats as absent.
    _fpsOnPreviousSnapshot = _fpsOnLastSnapshot;
    _fpsOnLastSnapshot = average;
}

// ---- Deciding --------------------------------------------------------------------------------

void KesGmLiveTune::ApplyResult() {
    if (IsTuningCompleted) {
        _log.Debug("Tuning is already completed");
        return;
    }
    if (!_waitingForApplyResult) {
        _log.Debug("No Snapshot to Apply");
        return;
    }
    const float last = _fpsOnLastSnapshot;
    const float prev = _fpsOnPreviousSnapshot;
    // After a server setting the first snapshot has nothing to compare with. Clearing the flag
    // lets the game take another, and this one then becomes the previous rate.
    if (_configApplied && prev < 0) {
        _log.Debug("Config applied but previous snapshot is NOT available. Wait for next capture.");
        _waitingForApplyResult = false;
        return;
    }
    _waitingForApplyResult = false;
    const int current = _currentSetting;
    // The target may change here, so the ratios below must be computed afterwards.
    _targetFrameRate = TargetAfterSnapshot(_targetFrameRate, last, current);

    const float target = static_cast<float>(_targetFrameRate);
    // With a target of 60, a previous rate of 30 and a last rate of 45, toTarget is 0.75 and
    // increase is 0.25. On a first snapshot the previous rate of -1 enters the difference, which
    // is why ChooseRule also gets `prev` itself.
    const float toTarget = last / target;
    const float increase = (last - prev) / target;
    _log.Debug(
        fmt::format("FpsToTarget: {0},\nIncreaseInLastTry: {1},\nFpsOnPreviousSnapshot: {2},\n"
                    "CurrentQualitySetting: {3}",
                    toTarget, increase, prev, current));

    // The rules that call SetFinalSetting end the search. The others apply a setting and leave the
    // next step to another snapshot, unless SetQualitySetting finds a loop.
    switch (ChooseRule(toTarget, increase, prev)) {
        case ApplyRule::TryHigher:
            _log.Debug("Target FPS is reached. But There was too big difference try higher value");
            SetQualitySetting(MidpointSetting(_previousSetting, current, +1));
            break;
        case ApplyRule::TargetReached:
            _log.Debug("Target FPS is reached");
            SetFinalSetting(current);
            break;
        case ApplyRule::NothingChanged:
            _log.Debug(fmt::format("Nothing changed on last try, stay! targetFrameRate:{}", last));
            SetFinalSetting(current);
            break;
        case ApplyRule::TryLower:
            _log.Debug("Gone too bad, try lower value");
            SetQualitySetting(MidpointSetting(_previousSetting, current, -1));
            break;
        case ApplyRule::GoBackAndStay:
            _log.Debug("Gone a little bad, go back and stay");
            SetQualitySetting(_previousSetting);
            // Uses _currentSetting rather than the previous one, because the call above may have
            // settled on the best sample instead. In that case the search is already closed and
            // this call returns at once.
            SetFinalSetting(_currentSetting);
            break;
        case ApplyRule::GotBetter:
            _log.Debug("Got better");
            SetQualitySetting(BetterSetting(last, _targetFrameRate, current));
            break;
    }
}

void KesGmLiveTune::SetQualitySetting(int qualitySetting) {
    int setting = ClampSetting(qualitySetting);
    // Must come before the loop check: the current setting has usually been sampled, and asking
    // for it again would look like a loop. Applying it again still passes on a changed target
    // frame rate.
    if (setting == _currentSetting) {
        Apply(_currentSetting);
        return;
    }
    // Asking for a setting that was already measured means the search is going in circles. With
    // samples 10 at 40 FPS, 5 at 58 and 7 at 50, a request for 10 while at 7 settles on 5, the
    // fastest sample, not on 10.
    const bool looped = FindSample(setting) != nullptr;
    if (looped) {
        _log.Debug("We are in a loop, choose best sample and continue");
        auto [bestSetting, bestFps] = BestSample();
        _log.Debug(fmt::format("## BEST SAMPLE: QualitySetting: {}, FPS: {}", bestSetting, bestFps));
        setting = bestSetting;
        // SetFinalSetting reports this rate, so it has to belong to the chosen sample and not to
        // the latest snapshot.
        _fpsOnLastSnapshot = bestFps;
    }
    _log.Debug("Set QualitySetting: " + std::to_string(setting));
    _previousSetting = _currentSetting;
    _currentSetting = setting;
    Apply(setting);
    // Comes after Apply, which would otherwise put the search target back over the final frame
    // rate.
    if (looped) SetFinalSetting(setting);
}

void KesGmLiveTune::Apply(int qualitySetting) {
    Application::SetTargetFrameRate(_targetFrameRate);
    Screen::SetVSyncCount(0);
    QualitySettingsApplied.Raise(qualitySetting);
}

void KesGmLiveTune::SetFinalSetting(int qualitySetting) {
    // Going back to a sampled setting can already have ended the search (a loop); one final
    // setting, one report.
    if (IsTuningCompleted) return;
    IsTuningCompleted = true;
    // The fraction is dropped, so 58.7 becomes 58 in the report, the event and the frame rate
    // limit.
    const int finalFps = static_cast<int>(_fpsOnLastSnapshot);
    _log.Info(fmt::format("Best value for Quality Setting is: {}, best FPS available: {}", qualitySetting,
                          _fpsOnLastSnapshot));
    // LoadConfiguration finds this value on the next run and skips the search.
    Prefs::SetInt(QualitySettingKey, qualitySetting);
    Application::SetTargetFrameRate(finalFps);
    // The source stays Remote only when the search ends on the server's own value. Without a
    // server answer _receivedSetting is 0, outside the range of 1 to 10, so the result counts as
    // Runtime.
    if (qualitySetting != _receivedSetting) _source = LiveTuneSource::Runtime;
    ReportPerformance(qualitySetting, _initialFps, finalFps);
    TuningCompleted.Raise(qualitySetting, finalFps, _source);
}

void KesGmLiveTune::RecordSample(int qualitySetting, float average) {
    // The first average for a setting stands, and later measurements of it do not replace it.
    if (FindSample(qualitySetting)) {
        _log.Warning("Sample is ALREADY recorded");
        return;
    }
    _previousSamples.emplace_back(qualitySetting, average);
}

// The pointer leads into the vector and is invalid once RecordSample adds an entry, so it must not
// be kept.
const std::pair<int, float>* KesGmLiveTune::FindSample(int qualitySetting) const {
    for (const auto& sample : _previousSamples)
        if (sample.first == qualitySetting) return &sample;
    return nullptr;
}

std::pair<int, float> KesGmLiveTune::BestSample() const {
    // SetQualitySetting asks for this only after FindSample has found a match, so the list is not
    // empty.
    std::pair<int, float> best{0, 0.0f};
    for (const auto& sample : _previousSamples)
        if (sample.second > best.second) best = sample;  // ties keep the earlier one
    return best;
}

// ---- Report ----------------------------------------------------------------------------------

void KesGmLiveTune::ReportPerformance(int qualitySetting, int initialFps, int finalFps) {
    // Held in _report because the routine uses the tuner after its wait; the destructor stops it.
    _report.Start(PerformanceReportRoutine(qualitySetting, initialFps, finalFps), PerformanceReportKey);
}

Routine KesGmLiveTune::PerformanceReportRoutine(int qualitySetting, int initialFps, int finalFps) {
    // Checked before the configuration pointer is dereferenced below.
    if (!KesGm::IsInitialized()) {
        _log.Error("KesGm is NOT Initialized yet!");
        co_return;
    }
    const KesGmConfig& config = *KesGm::Config();
    _log.Debug(
        fmt::format("PerformanceReport:\nplayerId:{0}\ngameId: {1}\nqualitySetting: {2}\ninitialFps: {3}\n"
                    "finalFps: {4}",
                    KesGm::PlayerId(), config.GameId(), qualitySetting, initialFps, finalFps));
    HttpForm form = KesGm::CreateRequest();
    form.Add("deviceModel", config.DeviceModel())
        .Add("deviceOs", config.DeviceOs())
        .Add("qualitySetting", qualitySetting)
        .Add("initialFps", initialFps)
        .Add("finalFps", finalFps);
    auto request = HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + "/performance",
                                      .form = std::move(form),
                                      .timeoutSeconds = KesGm::ReportTimeoutSeconds(),
                                      .chunkedTransfer = false,
                                      .expectContinue = false});
    // The routine is suspended here for the request, and the response is read only after it
    // resumes.
    co_yield request;
    if (request->ResponseCode() != 200) {
        _log.Error(fmt::format("Performance report REJECTED! responseCode: {0} errorCode: {1}",
                               request->ResponseCode(), request->Text()));
        co_return;
    }
    std::optional<JsonDict> result;
    // Status 200 alone is not success: the answer's own return code must be 0 as well.
    // GetServerResult logs a failure itself, so there is no other branch.
    if (KesGmHelper::GetServerResult(request->Text(), result)) _log.Info("Performance report is sent!");
}
