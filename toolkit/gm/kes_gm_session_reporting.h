// Session time and ad impressions, reported to the GM backend. Legacy mode sends one
// fire-and-forget report of duration and ad counts. Impression-based mode (the default) packs
// the stored duration and impressions into session-data entries with unique keys, keeps them in
// the preference store until the backend accepts them, confirms the accepted keys in a second
// request, and reports every 30 s of game time while the app is in the foreground.
//
// Stored flow: stopwatch -> "gmSessionDuration" -> an entry in "gmSentImpressionData" -> its key
// in "gmUpdatedSessionDataKeys" once accepted -> forgotten once confirmed. Each step is one
// preference transaction, so a killed process neither loses nor doubles stored time.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "toolkit/gm/ad_format.h"
#include "toolkit/gm/idfa_authorization_status.h"
#include "toolkit/gm/impression_data.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/stopwatch.h"

class KesGmSessionReporting {
public:
    static constexpr const char* RawImpressionDataKey = "gmRawImpressionData";
    static constexpr const char* SentImpressionDataKey = "gmSentImpressionData";
    static constexpr const char* UpdatedSessionDataKeysKey = "gmUpdatedSessionDataKeys";
    static constexpr const char* SessionDurationKey = "gmSessionDuration";
    // The server second of the newest entry key, so keys stay unique within a second and across runs.
    static constexpr const char* LastEntrySecondKey = "gmLastSessionDataSecond";
    static constexpr const char* RetrySessionDataKey = "RetrySessionData";
    static constexpr const char* RetrySessionSuccessKey = "RetrySessionSuccess";
    static constexpr const char* IntervalRoutineKey = "KesGmSessionReportingIntervalRoutine";
    static constexpr float RetryIntervalSeconds = 10.0f;
    static constexpr float ReportIntervalSeconds = 30.0f;

    // Seconds to the nearest whole second, halves to the even one (2.5 -> 2, 3.5 -> 4).
    static int32_t RoundSeconds(double seconds) { return static_cast<int32_t>(std::nearbyint(seconds)); }

    KesGmSessionReporting();
    ~KesGmSessionReporting();
    KesGmSessionReporting(const KesGmSessionReporting&) = delete;
    KesGmSessionReporting& operator=(const KesGmSessionReporting&) = delete;

    void SaveAdWatched(const ImpressionData& impression);
    void SaveAdWatched(AdFormat format);

    // Entries stored and not yet accepted, accepted ones not yet confirmed, or a report under way.
    bool HasUnsent() const;

    // The ad counts of the next legacy report.
    int32_t RewardedCount() const { return _rewardedCount; }
    int32_t InterstitialCount() const { return _interstitialCount; }
    int32_t BannerCount() const { return _bannerCount; }

private:
    KesLog _log{"KesGmSessionReporting", DebugLevels::Debug};
    bool _updateInProgress = false;
    int32_t _rewardedCount = 0;
    int32_t _interstitialCount = 0;
    int32_t _bannerCount = 0;
    Stopwatch _stopwatch;  // foreground time since the last report, in real time
    std::map<std::string, ImpressionData> _impressions;
    bool _subscribedToLifecycle = false;
    // A native dialog at start holds the stopwatch until the dialog is answered.
    bool _heldByDialog = false;
    int _notifyCount = 0;
    // Handed to delayed actions as a weak handle, so none runs after the reporter is gone.
    std::shared_ptr<KesGmSessionReporting*> _self;

    void OnControllerInitialized();
    void OnGmInitialized();
    void OnPauseStateChanged(bool paused);
    void OnFocusStateChanged(bool focused);
    void OnNativeUiAuthorizationInitiated(bool atStart, bool isInitial, int count);
    void OnAuthorizationStatusChanged(IDFAAuthorizationStatus status);
    void HandleTimer(bool shouldStop);

    void Report(int32_t duration, bool updateDuration);
    void ReportLegacy();
    void ReportForNewMarketing(bool updateDuration);
    Routine SendSessionData(std::string sessionData, std::vector<std::string> keys, int32_t duration);
    std::string NewEntryKey(int64_t& second);
    void ConfirmKeys();
    Routine NotifyServerRoutine(std::string keys);
    void Later(float seconds, const char* key, std::function<void(KesGmSessionReporting&)> action);
    Routine IntervalRoutine();
    void StartInterval();
    void StopInterval();
    void ClearImpressions();
    void StoreImpressions();
};
