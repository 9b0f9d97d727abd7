/*
 * Sends reports about the player to the tracker: payments, the push token, A/B test groups and the
 * advertising id. Each report is a coroutine that checks its preconditions, posts a form and reads
 * the answer after its co_yield. StartReport gives it a key under a common prefix, by which the
 * destructor finds and stops those still running. Push token and advertising id reports plan
 * another try when the answer is not accepted, while payment and A/B test reports pass the outcome
 * to a callback. Deferred actions reach the object through a weak pointer and do nothing once it
 * is gone.
 */
#include "toolkit/gm/kes_gm_reporting.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "platform/net/http.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_config.h"
#include "toolkit/gm/kes_gm_controller_base.h"
#include "toolkit/gm/kes_gm_helper.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"

namespace {

// The destructor stops every coroutine whose key starts with this text, so no routine from
// elsewhere may use a key that begins the same way.
constexpr const char* kRoutinePrefix = "KesGmReporting";
constexpr const char* kNotInitialized = "Kestro GM is NOT initialized yet!";

const char* BoolText(bool value) { return value ? "True" : "False"; }

// Accepted: status 200 and an envelope that reads as success. A 200 carrying a failure code must
// not mark a report as delivered, or it would never be sent again.
bool Accepted(const HttpRequest& request) {
    std::optional<JsonDict> result;
    return request.ResponseCode() == 200 && KesGmHelper::GetServerResult(request.Text(), result);
}

std::string FailureText(const char* what, const HttpRequest& request) {
    return fmt::format("{}\nresponseCode: {}\nerror: {}\ntext: {}", what, request.ResponseCode(),
                       request.Error(), request.Text());
}

// The endpoint brings its own leading slash, as it is joined to the tracker address unchanged. The
// routine keeps the returned pointer across its co_yield to read the answer from it.
std::shared_ptr<HttpRequest> Post(const std::string& endpoint, HttpForm form, int timeoutSeconds) {
    return HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + endpoint,
                              .form = std::move(form),
                              .timeoutSeconds = timeoutSeconds});
}

}  // namespace

KesGmReporting::KesGmReporting() : _self(std::make_shared<KesGmReporting*>(this)) {
    KesGmConfig::AdvertisingIdReceived.Subscribe(this, &KesGmReporting::OnAdvertisingIdReceived);
    // The event is needed only while the user has not decided yet. The flag records whether there
    // is a subscription to end.
    if (KesGmIDFAController::IDFAAuthorizationStatus() == IDFAAuthorizationStatus::NotDetermined) {
        KesGmIDFAController::AuthorizationStatusChanged.Subscribe(
            this, &KesGmReporting::OnAuthorizationStatusChanged);
        _subscribedToAuthorization = true;
    }
}

KesGmReporting::~KesGmReporting() {
    // Dropped before anything else, so actions queued by AfterInitialized or Later can no longer
    // reach the object.
    _self.reset();
    KesGmConfig::AdvertisingIdReceived.Unsubscribe(this, &KesGmReporting::OnAdvertisingIdReceived);
    if (_subscribedToAuthorization)
        KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
            this, &KesGmReporting::OnAuthorizationStatusChanged);
    // The report routines hold this object; none may step after it is gone.
    std::vector<std::string> running;
    // The keys are gathered first and stopped in a second loop, since stopping a coroutine can
    // change the collection being walked.
    for (const auto& [key, coroutine] : CoroutineController::Coroutines())
        if (key.rfind(kRoutinePrefix, 0) == 0) running.push_back(key);
    for (const auto& key : running) CoroutineController::StopCoroutine(key);
}

std::string KesGmReporting::StartReport(Routine routine, const char* name) {
    // One counter serves all kinds of report: when it reaches 3 for a payment, the key is
    // "KesGmReportingPayment3". Two reports of the same kind therefore never share a key and can
    // run side by side.
    std::string key = kRoutinePrefix + std::string(name) + std::to_string(++_routineCount);
    CoroutineController::StartCoroutine(std::move(routine), key);
    return key;
}

// The action receives the object as a parameter and should not capture this, so that the only way
// to it is through a lock that succeeded.
void KesGmReporting::AfterInitialized(std::function<void(KesGmReporting&)> action) {
    std::weak_ptr<KesGmReporting*> self = _self;
    KesGm::DoAfterInitialized([self, action = std::move(action)] {
        if (auto alive = self.lock()) action(**alive);
    });
}

// The delay is not started through StartReport, so it relies on the weak pointer and not on the
// destructor's search by prefix.
void KesGmReporting::Later(float seconds, std::function<void(KesGmReporting&)> action) {
    std::weak_ptr<KesGmReporting*> self = _self;
    CoroutineController::DoAfterGivenTime(seconds, [self, action = std::move(action)] {
        if (auto alive = self.lock()) action(**alive);
    });
}

// ---- payment -----------------------------------------------------------------------------------

void KesGmReporting::Payment(bool isSubscription, const std::string& receipt, bool userInitiated,
                             std::optional<double> price, const std::optional<std::string>& currency,
                             PaymentCallback callback) {
    // Everything is captured by value, because the action may run long after the caller's
    // arguments are gone. The receipt is checked when the action runs, so for an empty one the
    // callback also comes at that time.
    AfterInitialized([=](KesGmReporting& self) {
        if (receipt.empty()) {
            self._log.Error("Receipt is EMPTY!", "Payment");
            if (callback) callback(false, std::nullopt);
            return;
        }
        self._log.Debug("Payment is started", "Payment");
        self._paymentKey = self.StartReport(
            self.PaymentRoutine(isSubscription, receipt, userInitiated, price, currency, callback),
            "Payment");
    });
}

// Speaks for the payment started last, since a new one overwrites the key. A payment still waiting
// for initialization has no key of its own yet and does not count.
bool KesGmReporting::IsPaymentInProgress() const {
    return !_paymentKey.empty() && CoroutineController::IsCoroutineRunning(_paymentKey);
}

// The strings are taken by value because the coroutine goes on after the call that made it; a
// reference could point to a dead string after the co_yield.
Routine KesGmReporting::PaymentRoutine(bool isSubscription, std::string receipt, bool userInitiated,
                                       std::optional<double> price, std::optional<std::string> currency,
                                       PaymentCallback callback) {
    if (!KesGm::IsInitialized()) {
        _log.Error(kNotInitialized, "PaymentRoutine");
        co_return;
    }
    // fmt writes the shortest digits that read back as the same double, so 4.99 goes out as "4.99"
    // without a tail of rounding digits.
    const std::string priceText = price ? fmt::format("{}", *price) : std::string();
    // The receipt proves a purchase; the log gets its length only.
    _log.Debug(
        fmt::format(
            "Payment:\nIsSubscription: {}\nPrice: {}\nCurrency: {}\nIsNewPayment: {}\nReceipt: {} characters",
            BoolText(isSubscription), priceText, currency.value_or(""), BoolText(userInitiated),
            receipt.size()),
        "PaymentRoutine");
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("isSubscription", isSubscription).Add("receipt", receipt);
    // An unknown price or currency is left out of the form altogether; only the log line above
    // shows it as empty text.
    if (price) form.Add("price", priceText);
    if (currency) form.Add("currency", *currency);
    form.Add("userInitiated", userInitiated);
    _log.Debug("Sending PAYMENT request", "PaymentRoutine");
    // Generous, but a stalled connection must end as a failed attempt, not a payment in progress
    // for the life of the process.
    auto request = Post("/payment", std::move(form), KesGm::ReportTimeoutSeconds());
    co_yield request;

    if (request->ResponseCode() != 200) {
        _log.Error(fmt::format("Payment REJECTED! responseCode: {} errorCode: {}", request->ResponseCode(),
                               request->Text()),
                   "PaymentRoutine");
        // Any status but 200 counts as failure without looking into the body, so the callback gets
        // no result. No new try is planned here, and the caller decides whether to pay in the
        // receipt again.
        if (callback) callback(false, std::nullopt);
        co_return;
    }
    std::optional<JsonDict> result;
    if (KesGmHelper::GetServerResult(request->Text(), result)) {
        if (callback) callback(true, result);
        _log.Info("Payment APPROVED!", "PaymentRoutine");
    } else if (callback) {
        // A 200 whose envelope does not read as success still passes on what was parsed, so the
        // caller can look for the reason.
        callback(false, result);
    }
}

// ---- push token --------------------------------------------------------------------------------

void KesGmReporting::UpdatePushToken(const std::string& pushToken, const std::string& oneSignalId) {
    _log.Debug(fmt::format("Token: {}, OneSignalId: {}", pushToken, oneSignalId), "UpdatePushToken");
    // Retries come back through this method, so each one waits for initialization and passes the
    // routine's checks again.
    AfterInitialized([pushToken, oneSignalId](KesGmReporting& self) {
        self.StartReport(self.UpdatePushTokenRoutine(pushToken, oneSignalId), "PushToken");
    });
}

Routine KesGmReporting::UpdatePushTokenRoutine(std::string pushToken, std::string oneSignalId) {
    constexpr const char* tag = "UpdatePushTokenRoutine";
    if (pushToken.empty()) {
        _log.Error("Push token can NOT be empty", tag);
        co_return;
    }
    // The config is required too, since the sent flag is read from it here and written to it after
    // the answer.
    if (!KesGm::IsInitialized() || !KesGm::Config()) {
        _log.Error(kNotInitialized, tag);
        co_return;
    }
    // This also ends a planned retry that comes due after another report has already delivered a
    // token.
    if (KesGm::Config()->IsPushTokenSent()) {
        _log.Error("PushToken is ALREADY updated!", tag);
        co_return;
    }
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("pushToken", pushToken);
    _log.Debug("Token: " + pushToken, tag);
    auto request = Post("/updatePlayerPushAttributes", std::move(form), 10);
    co_yield request;

    if (Accepted(*request)) {
        _log.Debug("Push Token is updated successfully", tag);
        // Set only after an accepted answer; set any earlier, it would make the retry below end at
        // the check above.
        KesGm::Config()->SetIsPushTokenSent(true);
        co_return;
    }
    _log.Error(FailureText("Push Attributes Update FAILED!", *request), tag);
    // This routine ends here, and the retry runs as a new one with a new key. The number of tries
    // has no limit: they go on at this interval until an answer is accepted or the object is gone.
    Later(RetryIntervalSeconds,
          [pushToken, oneSignalId](KesGmReporting& self) { self.UpdatePushToken(pushToken, oneSignalId); });
}

// ---- A/B test attributes -----------------------------------------------------------------------

void KesGmReporting::UpdateAbTestAttributes(int32_t abTestId, int32_t abTestGroup, AbTestCallback callback) {
    // Not deferred until initialization as Payment is: a report started too early only logs and
    // ends, so call this afterwards.
    StartReport(UpdateAbTestAttributesCoroutine(abTestId, abTestGroup, std::move(callback)), "AbTest");
}

Routine KesGmReporting::UpdateAbTestAttributesCoroutine(int32_t abTestId, int32_t abTestGroup,
                                                        AbTestCallback callback) {
    constexpr const char* tag = "UpdateAbTestAttributesCoroutine";
    if (!KesGm::IsInitialized()) {
        _log.Error(kNotInitialized, tag);
        co_return;
    }
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("abTestId", abTestId).Add("abTestGroup", abTestGroup);
    auto request = Post("/updatePlayerAbTestAttributes", std::move(form), 10);
    _log.Debug("Sending updatePlayerAbTestAttributes request", tag);
    co_yield request;

    const bool success = Accepted(*request);
    if (success)
        _log.Debug("AB Test Attributes is updated successfully", tag);
    else
        _log.Error("AB Test update FAILED!", tag);
    // A failed update is not repeated here; the caller gets false and can start another.
    if (callback) callback(success);
}

// ---- advertising id ----------------------------------------------------------------------------

void KesGmReporting::OnAdvertisingIdReceived() {
    std::weak_ptr<KesGmReporting*> self = _self;
    KesGmControllerBase::DoAfterInitialized([self] {
        auto alive = self.lock();
        if (!alive) return;
        KesGmReporting& reporting = **alive;
        // The id is reported on this path in the first session only. In later sessions a newly
        // given authorization can still send it, through OnAuthorizationStatusChanged.
        if (KesGm::Config() && KesGm::Config()->IsFirstSession())
            reporting.ReportAdvertisingId(false);
        else
            reporting._log.Debug("Not First Session, Skip Advertiser Id Update", "OnAdvertisingIdReceived");
    });
}

void KesGmReporting::OnAuthorizationStatusChanged(IDFAAuthorizationStatus status) {
    // Only the first change is handled. Clearing the flag tells the destructor that no
    // subscription is left to end.
    KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
        this, &KesGmReporting::OnAuthorizationStatusChanged);
    _subscribedToAuthorization = false;
    // Forced past the check for an id already sent, since the id that can be read after the user's
    // consent may differ from the one reported before.
    if (status == IDFAAuthorizationStatus::Authorized) ReportAdvertisingId(true);
}

void KesGmReporting::ReportAdvertisingId(bool force) {
    StartReport(ReportAdvertisingIdCoroutine(force), "AdvertisingId");
}

Routine KesGmReporting::ReportAdvertisingIdCoroutine(bool force) {
    constexpr const char* tag = "ReportAdvertisingIdCoroutine";
    // The pointer is used again after the co_yield, so the config has to outlive the request.
    KesGmConfig* config = KesGm::Config();
    if (!config || !KesGm::IsInitialized()) {
        // The id may not be known yet either; it is read again once the client is ready.
        _log.Error(kNotInitialized, tag);
        AfterInitialized([force](KesGmReporting& self) { self.ReportAdvertisingId(force); });
        co_return;
    }
    const std::string advertisingId = config->AdvertisingId();
    // Without a usable id the report ends with no flag set and no retry planned, so a later event
    // can still start a new one.
    if (advertisingId.empty() || advertisingId == KesGmConfig::ZeroAdvertisingId) co_return;
    if (!force && config->IsAdvertisingIdUpdated()) {
        _log.Info("Advertising Id is ALREADY Sent!", tag);
        co_return;
    }
    HttpForm form = KesGm::CreateRequest();
    form.Add("playerId", KesGm::PlayerId()).Add("advertiserId", advertisingId);
    auto request = Post("/updatePlayerAdvertiserId", std::move(form), 10);
    _log.Debug("Sending updatePlayerAdvertiserId request", tag);
    co_yield request;

    if (Accepted(*request)) {
        _log.Debug("Player Advertising Id is updated successfully", tag);
        // From now on reports without force end at the check above.
        config->SetIsAdvertisingIdUpdated(true);
        co_return;
    }
    _log.Error("Player Advertising Id could NOT be updated! Retrying...", tag);
    // The force value goes along: a forced report skips the sent check on its retry as well, while
    // an unforced one ends there if another report has succeeded in the meantime.
    Later(RetryIntervalSeconds, [force](KesGmReporting& self) { self.ReportAdvertisingId(force); });
}
