// Payments, the push token, A/B attributes and the advertising id, end to end against gm-server:
// the fields sent, the callbacks, retries where they apply and the once-per-install flags.
#include "toolkit/gm/kes_gm_reporting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/device/att.h"
#include "toolkit/gm/gm_report_fixture.h"
#include "toolkit/gm/kes_gm_config.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"

namespace {

using json = nlohmann::json;

// Runs one-shot and retried reports through the client and checks both ends: callbacks, log and
// Prefs on one side, the rows the server stored on the other. A test starts the server, then the
// client, sets faults for chosen endpoints before the call they should meet, and pumps until a
// callback, flag, log line or row shows the outcome. A refused payment or A/B update ends in its
// callback. A refused push token or advertising id is tried again until accepted, and a stored
// flag then blocks further sends.
KesGmReporting& Reporting() { return *KesGm::Reporting(); }

// Keeps called apart from success, so that a refused payment can be told from one still waiting
// for its answer.
struct PaymentAnswer {
    bool called = false;
    bool success = false;
    std::optional<JsonDict> result;
};

// The callback holds a reference, so the answer must stay alive and at the same address until the
// payment has ended.
KesGmReporting::PaymentCallback Into(PaymentAnswer& answer) {
    return [&answer](bool success, const std::optional<JsonDict>& result) {
        answer = {true, success, result};
    };
}

constexpr const char* kAdvertisingId = "6D92078A-8246-4BA4-AE5B-76104861E7DC";

}  // namespace

TEST_F(GmReportTest, PaymentsWaitForInitializationSendOnlyTheFieldsTheyHaveAndRunSideBySide) {
    StartServer();
    // Initialization is still pending after this call. WaitGm completes it once the payments below
    // have been made.
    CreateGm();
    struct Case {
        const char* receipt;
        std::optional<double> price;
        std::optional<std::string> currency;
    };
    // The four combinations of price and currency being present or absent.
    const std::vector<Case> cases = {{"receipt-1", 4.99, "USD"},
                                     {"receipt-2", std::nullopt, "EUR"},
                                     {"receipt-3", 1.5, std::nullopt},
                                     {"receipt-4", std::nullopt, std::nullopt}};
    // Sized up front because each callback refers to its element; growing the vector later could
    // move the elements away.
    std::vector<PaymentAnswer> answers(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)  // all before initialization, all at once
        Reporting().Payment(i % 2 == 0, cases[i].receipt, true, cases[i].price, cases[i].currency,
                            Into(answers[i]));
    WaitGm();
    // The flag covers the whole batch: set while payments are pending, clear once the last
    // callback has run.
    EXPECT_TRUE(Reporting().IsPaymentInProgress());
    ASSERT_TRUE(Pump([&] {
        for (auto& a : answers)
            if (!a.called) return false;
        return true;
    }));
    EXPECT_FALSE(Reporting().IsPaymentInProgress());

    json rows = Rows("payments");  // in the order they finished
    ASSERT_EQ(rows.size(), cases.size());
    // Payments finish in no fixed order, so row i need not belong to case i and is looked up by
    // receipt. Without a match row stays null, and the assertion stops the test before its fields
    // are read.
    for (size_t i = 0; i < cases.size(); ++i) {
        json row;
        for (const auto& r : rows)
            if (r["receipt"] == cases[i].receipt) row = r;
        ASSERT_FALSE(row.is_null()) << cases[i].receipt;
        EXPECT_TRUE(answers[i].success) << cases[i].receipt;
        ASSERT_TRUE(answers[i].result) << cases[i].receipt;
        EXPECT_TRUE(answers[i].result->Contains("ServerReturnCode"));
        // Receipts 1 and 3 (i = 0 and 2) went out as subscriptions; the flag arrives as 1 or 0.
        EXPECT_EQ(row["is_subscription"], i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(row["user_initiated"], 1);
        // A missing value must arrive as null, not as 0 or an empty text: receipt-2 has a null
        // price beside "EUR".
        EXPECT_EQ(row["price"].is_null(), !cases[i].price) << cases[i].receipt;
        if (cases[i].price) {
            EXPECT_DOUBLE_EQ(row["price"].get<double>(), *cases[i].price);
        }
        EXPECT_EQ(row["currency"].is_null(), !cases[i].currency) << cases[i].receipt;
    }
    EXPECT_TRUE(log.Contains(LogType::Log, "Payment APPROVED!"));
}

TEST_F(GmReportTest, APaymentWithoutReceiptOrRefusedCallsBackFalseAndIsNotRetried) {
    StartServer();
    StartGm();
    PaymentAnswer empty;
    Reporting().Payment(false, "", true, 1.0, "USD", Into(empty));
    // Checked without pumping: an empty receipt is answered inside the Payment call itself.
    EXPECT_TRUE(empty.called);
    EXPECT_FALSE(empty.success);
    EXPECT_TRUE(log.Contains(LogType::Error, "Receipt is EMPTY!"));

    // Only one request is refused, so a retry would be accepted and leave a row. The empty table
    // after 25 more seconds shows that none was made.
    SetFaults({{"httpStatus", 500}, {"remaining", 1}, {"endpoints", {"/payment"}}});
    PaymentAnswer refused;
    Reporting().Payment(false, "receipt-x", true, 1.0, "USD", Into(refused));
    ASSERT_TRUE(Pump([&] { return refused.called; }));
    EXPECT_FALSE(refused.success);
    EXPECT_FALSE(refused.result);
    EXPECT_TRUE(log.Contains(LogType::Error, "Payment REJECTED! responseCode: 500"));
    PumpFor(25);
    EXPECT_TRUE(Rows("payments").empty());
}

TEST_F(GmReportTest, AStalledPaymentOrPerformanceReportEndsAsAFailedAttemptAtItsTimeOut) {
    // The default is checked first, because the next line replaces it.
    EXPECT_EQ(KesGm::ReportTimeoutSeconds(), 60);
    Settings::Set("gm.reportTimeoutSeconds", 1);  // a test cannot wait a minute
    StartServer();
    StartGm();
    // With no "remaining" the delay is not limited to a number of requests. At 30 s it far exceeds
    // the 1 s limit, so the client has to give up first.
    SetFaults({{"delayMs", 30000}, {"endpoints", {"/payment", "/performance"}}});  // a stalled backend

    PaymentAnswer stalled;
    const auto start = std::chrono::steady_clock::now();
    Reporting().Payment(false, "receipt-stalled", true, 1.0, "USD", Into(stalled));
    KesGm::LiveTune()->ReportPerformance(6, 30, 41);
    EXPECT_TRUE(Reporting().IsPaymentInProgress());
    ASSERT_TRUE(Pump([&] {
        return stalled.called && log.Contains(LogType::Error, "Performance report REJECTED! responseCode: 0");
    }));
    // The lower bound shows that the payment ended by waiting, not by failing at once; 0.9 leaves
    // a little room below the 1 s limit.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.9);
    EXPECT_FALSE(stalled.success);
    EXPECT_FALSE(stalled.result);
    EXPECT_FALSE(Reporting().IsPaymentInProgress());
    // Code 0 means that no HTTP answer came, unlike the 500 of a refusal.
    EXPECT_TRUE(log.Contains(LogType::Error, "Payment REJECTED! responseCode: 0"));
}

TEST_F(GmReportTest, ThePushTokenIsRetriedEveryTenSecondsUntilAcceptedAndThenNeverSentAgain) {
    StartServer();
    StartGm();
    // With attempts at about 0, 10 and 20 s, the third is the first that can be accepted.
    SetFaults({{"httpStatus", 500}, {"remaining", 2}, {"endpoints", {"/updatePlayerPushAttributes"}}});
    const double start = Time::RealtimeSinceStartup();
    Reporting().UpdatePushToken("token-1", "onesignal-1");
    ASSERT_TRUE(Pump([&] { return KesGm::Config()->IsPushTokenSent(); }, 400));
    EXPECT_GE(Time::RealtimeSinceStartup() - start, 20.0);  // two refusals, ten seconds apart
    EXPECT_TRUE(log.Contains(LogType::Error, "Push Attributes Update FAILED!\nresponseCode: 500"));
    EXPECT_TRUE(KesGm::Config()->IsPushTokenSent());
    // The flag is also in Prefs, so it outlasts this run.
    EXPECT_EQ(Prefs::GetInt("gmIsPushTokenSent"), 1);

    // Once a token is accepted, even a different one is stopped on the client. The empty one is
    // still reported as empty although the flag is set.
    Reporting().UpdatePushToken("token-2", "onesignal-1");
    Reporting().UpdatePushToken("", "onesignal-1");
    PumpFor(2);
    EXPECT_TRUE(log.Contains(LogType::Error, "PushToken is ALREADY updated!"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Push token can NOT be empty"));
    EXPECT_EQ(Rows("push_attributes")[0]["push_token"], "token-1");
}

TEST_F(GmReportTest, AbTestAttributesCallBackWithTheOutcomeAndAreNotRetried) {
    StartServer();
    StartGm();
    std::vector<bool> outcomes;
    Reporting().UpdateAbTestAttributes(5, 2, [&](bool success) { outcomes.push_back(success); });
    ASSERT_TRUE(Pump([&] { return outcomes.size() == 1; }));
    // One refusal again: a retry within the 25 s below would succeed and add a row for test 6.
    SetFaults({{"httpStatus", 500}, {"remaining", 1}, {"endpoints", {"/updatePlayerAbTestAttributes"}}});
    Reporting().UpdateAbTestAttributes(6, 1, [&](bool success) { outcomes.push_back(success); });
    ASSERT_TRUE(Pump([&] { return outcomes.size() == 2; }));
    PumpFor(25);

    // Comparing the whole list also catches a callback that ran twice.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.Contains(LogType::Error, "AB Test update FAILED!"));
    json rows = Rows("ab_test_attributes");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["ab_test_id"], 5);
    EXPECT_EQ(rows[0]["ab_test_group"], 2);
}

TEST_F(GmReportTest, AnAdvertisingIdArrivingInTheFirstSessionIsSentRetriedAndMarkedButTheZeroIdNever) {
    StartServer();
    StartGm();
    // The zero id sends nothing and does not use up the flag, since the real id below still goes
    // out.
    KesGm::Config()->OnAdvertisingIdReceived(KesGmConfig::ZeroAdvertisingId, false, "");
    PumpFor(2);
    EXPECT_TRUE(Rows("advertiser_ids").empty());

    SetFaults({{"httpStatus", 500}, {"remaining", 1}, {"endpoints", {"/updatePlayerAdvertiserId"}}});
    KesGm::Config()->OnAdvertisingIdReceived(kAdvertisingId, true, "");
    ASSERT_TRUE(Pump([&] { return KesGm::Config()->IsAdvertisingIdUpdated(); }, 200));
    EXPECT_TRUE(log.Contains(LogType::Error, "Player Advertising Id could NOT be updated! Retrying..."));
    EXPECT_EQ(Rows("advertiser_ids")[0]["advertiser_id"], kAdvertisingId);
    EXPECT_TRUE(KesGm::Config()->IsAdvertisingIdUpdated());

    KesGm::Config()->OnAdvertisingIdReceived(kAdvertisingId, true, "");
    PumpFor(2);
    EXPECT_TRUE(log.Contains(LogType::Log, "Advertising Id is ALREADY Sent!"));
}

TEST_F(GmReportTest, InALaterSessionTheAdvertisingIdGoesOnlyOnceTrackingIsAuthorized) {
    Settings::Set("app.platform", "ios");
    Prefs::SetInt("gmIsFirstTime", 0);  // an earlier run
    Prefs::SetInt("gmAdvertisingIdUpdated", 1);
    Prefs::Close();
    StartServer();
    StartGm();
    KesGm::Config()->OnAdvertisingIdReceived(kAdvertisingId, true, "");
    PumpFor(2);
    EXPECT_TRUE(log.Contains(LogType::Debug, "Not First Session, Skip Advertiser Id Update"));
    EXPECT_TRUE(Rows("advertiser_ids").empty());

    KesGmIDFAController::TryToInitiateAuthorization(true, false);
    ASSERT_TRUE(TrackingAuthorization::Answer(TrackingAnswer::Allow));
    ASSERT_TRUE(Pump([&] { return Rows("advertiser_ids").size() == 1; }, 80));
    EXPECT_EQ(Rows("advertiser_ids")[0]["advertiser_id"], kAdvertisingId);
}
