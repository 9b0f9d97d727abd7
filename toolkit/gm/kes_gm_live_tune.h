// Live graphics quality tuning: picks a setting from 1 (half resolution) to 10 (full) from the
// stored result of an earlier tuning, the backend's answer or a quick measurement, then refines
// it with snapshots the game drives, and stores and reports the final setting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/json.h"
#include "platform/core/routine.h"
#include "toolkit/gm/kes_gm_fps_sampler.h"
#include "toolkit/gm/owned_routine.h"
#include "toolkit/utils/kes_log.h"

class KesGmGameSettings;

class KesGmLiveTune {
public:
    enum class LiveTuneSource { None = 0, Remote = 1, Runtime = 2 };

    static constexpr const char* QualitySettingKey = "qualitySetting";
    static constexpr const char* LiveTuneEnabledKey = "LiveTuneEnabled";
    static constexpr int SampleRate = 10;  // samples per second of a snapshot
    static constexpr const char* PerformanceReportKey = "KesGmLiveTunePerformanceReportRoutine";

    // Waits for the GM client's initialization to start.
    KesGmLiveTune();
    virtual ~KesGmLiveTune();
    KesGmLiveTune(const KesGmLiveTune&) = delete;
    KesGmLiveTune& operator=(const KesGmLiveTune&) = delete;

    // Each applied setting; the GM controller sets the resolution from it.
    Event<int> QualitySettingsApplied;
    // The final setting, the frame rate it gave and where it came from.
    Event<int, int, LiveTuneSource> TuningCompleted;
    bool IsTuningCompleted = false;

    // The local switch "LiveTuneEnabled" (absent counts as on) and the game settings' flag.
    bool IsLiveTuneEnabled();
    void SetIsLiveTuneEnabled(bool enabled);

    // About two seconds of sampling; lowers the setting when the rate is at most 3/4 of the target.
    void QuickTune();
    // Samples `durationSeconds` of frames at the current setting; ApplyResult then decides.
    void TakeSnapshot(int durationSeconds);
    void ApplyResult();
    // Sends the final setting to "{0}/performance"; failures (a stall past
    // KesGm::ReportTimeoutSeconds() among them) are logged and dropped.
    void ReportPerformance(int qualitySetting, int initialFps, int finalFps);

    int InitialWidth() const { return _initialWidth; }
    int InitialHeight() const { return _initialHeight; }
    int CurrentSetting() const { return _currentSetting; }
    int TargetFrameRate() const { return _targetFrameRate; }
    LiveTuneSource Source() const { return _source; }

protected:
    virtual void SetQualitySetting(int qualitySetting);

private:
    KesLog _log;
    KesGmFpsSampler _sampler;
    int _enabledCache = -1;  // -1: not read yet
    bool _enabledByGameSettings = false;
    LiveTuneSource _source = LiveTuneSource::None;
    int _receivedSetting = 0;
    int _targetFrameRate = 60;
    std::vector<std::pair<int, float>> _previousSamples;  // setting -> average, in recording order
    int _initialWidth = 0;
    int _initialHeight = 0;
    int _initialFps = -1;
    float _fpsOnPreviousSnapshot = -1;
    float _fpsOnLastSnapshot = -1;
    bool _waitingForApplyResult = false;
    bool _configApplied = false;
    int _previousSetting = 10;
    int _currentSetting = 10;
    // Delayed actions hold this weakly; the report stops with the tuner (the sampler stops its own).
    std::shared_ptr<KesGmLiveTune*> _self;
    OwnedRoutine _report;

    // The action runs on the tuner, unless it is gone by then.
    std::function<void()> Weakly(std::function<void(KesGmLiveTune&)> action);

    void Start();
    void LoadConfiguration();
    void ApplyRemoteSetting(const JsonDict& parameters);
    void ApplyConfiguration(int qualitySetting);
    bool CanBeTuned();
    void OnQuickTuneSample(float average);
    void OnSnapshotSample(float average);
    void Apply(int qualitySetting);
    void SetFinalSetting(int qualitySetting);
    void RecordSample(int qualitySetting, float average);
    const std::pair<int, float>* FindSample(int qualitySetting) const;
    std::pair<int, float> BestSample() const;

    Routine PerformanceReportRoutine(int qualitySetting, int initialFps, int finalFps);
};
