// Reports the player facts that the init request does not carry: payments, the push token, A/B
// test assignments and the advertising id when it becomes known later. Owns the session and
// impression reporter. Made by the KesGm constructor; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/json.h"
#include "platform/core/routine.h"
#include "toolkit/gm/ad_format.h"
#include "toolkit/gm/idfa_authorization_status.h"
#include "toolkit/gm/impression_data.h"
#include "toolkit/gm/kes_gm_session_reporting.h"
#include "toolkit/utils/kes_log.h"

class KesGmReporting {
public:
    static constexpr float RetryIntervalSeconds = 10.0f;

    using PaymentCallback = std::function<void(bool success, const std::optional<JsonDict>& result)>;
    using AbTestCallback = std::function<void(bool success)>;

    KesGmReporting();
    ~KesGmReporting();
    KesGmReporting(const KesGmReporting&) = delete;
    KesGmReporting& operator=(const KesGmReporting&) = delete;

    void SaveAdWatched(const ImpressionData& impression) { _sessionReporting.SaveAdWatched(impression); }
    void SaveAdWatched(AdFormat format) { _sessionReporting.SaveAdWatched(format); }
    KesGmSessionReporting& SessionReporting() { return _sessionReporting; }

    // Waits for GM initialization; not retried: the callback tells the caller how it went. A
    // stalled request fails after KesGm::ReportTimeoutSeconds().
    // `price` is written in its shortest form with a point ("4.99").
    void Payment(bool isSubscription, const std::string& receipt, bool userInitiated,
                 std::optional<double> price, const std::optional<std::string>& currency,
                 PaymentCallback callback = {});
    bool IsPaymentInProgress() const;

    // Sent once per install; retried every 10 s of real time until accepted.
    void UpdatePushToken(const std::string& pushToken, const std::string& oneSignalId);
    // Not retried; the callback gets whether the status was 200.
    void UpdateAbTestAttributes(int32_t abTestId, int32_t abTestGroup, AbTestCallback callback = {});
    void UpdatePlayerAttribution() {}

private:
    KesLog _log{"KesGm", DebugLevels::Debug};
    KesGmSessionReporting _sessionReporting;
    std::string _paymentKey;  // routine key of the last payment started
    int _routineCount = 0;
    bool _subscribedToAuthorization = false;
    std::shared_ptr<KesGmReporting*> _self;

    // Each report routine gets a key of its own, so two of a kind can run at once.
    std::string StartReport(Routine routine, const char* name);

    Routine PaymentRoutine(bool isSubscription, std::string receipt, bool userInitiated,
                           std::optional<double> price, std::optional<std::string> currency,
                           PaymentCallback callback);
    Routine UpdatePushTokenRoutine(std::string pushToken, std::string oneSignalId);
    Routine UpdateAbTestAttributesCoroutine(int32_t abTestId, int32_t abTestGroup, AbTestCallback callback);
    void OnAdvertisingIdReceived();
    void OnAuthorizationStatusChanged(IDFAAuthorizationStatus status);
    void ReportAdvertisingId(bool force);
    Routine ReportAdvertisingIdCoroutine(bool force);
    // Runs the action after GM initialization, unless the reporter is gone by then.
    void AfterInitialized(std::function<void(KesGmReporting&)> action);
    void Later(float seconds, std::function<void(KesGmReporting&)> action);
};
