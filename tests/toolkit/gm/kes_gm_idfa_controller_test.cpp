// The tracking authorization gate: released at once off iOS; on a simulated iOS the start-up
// dialog, the overlay first with its threshold and interval, the once-per-install request, and
// the session time a dialog at start does not count.
#include "toolkit/gm/kes_gm_idfa_controller.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/device/att.h"
#include "toolkit/gm/gm_report_fixture.h"

namespace {

using json = nlohmann::json;

// Runs the gate with only the engine fixture, with no server and no GM client, so what the test
// sees off iOS depends on the platform setting alone.
class IdfaOffIosTest : public EngineTest {
protected:
    void SetUp() override {
        Settings::Set("app.platform", "android");
        // The test looks for a Debug line in the captured log, so debug logging is on before the
        // gate is called.
        KesLog::SetDebugModeOn(true);
    }
    void TearDown() override {
        KesLog::SetDebugModeOn(false);
        Settings::Reset();
    }
};

// Records each event the gate raises, in order, so a test can compare whole sequences. A native
// entry holds the at-start flag, the initial-prompt flag and the running count of prompts.
class IdfaIosTest : public GmReportTest {
protected:
    std::vector<std::tuple<bool, bool, int>> native;
    std::vector<std::pair<bool, bool>> custom;
    std::vector<IDFAAuthorizationStatus> changes;
    int released = 0;

    void SetUp() override {
        // The base set-up resets all settings, so it has to come before the platform is set; the
        // other way round "ios" would be wiped.
        GmReportTest::SetUp();
        Settings::Set("app.platform", "ios");
        // Subscribed before any test starts the client, so a dialog raised during start-up is
        // recorded too.
        KesGmIDFAController::IDFANativeUiAuthorizationInitiated.Subscribe(
            [this](bool atStart, bool isInitial, int count) {
                native.emplace_back(atStart, isInitial, count);
            });
        KesGmIDFAController::AuthorizationStatusChanged.Subscribe(
            [this](IDFAAuthorizationStatus status) { changes.push_back(status); });
    }
    // Kept out of SetUp because having a listener changes the path: with the overlay flag on, the
    // gate raises the overlay event when someone listens and opens the system dialog when nobody
    // does.
    void ListenAsOverlay() {
        KesGmIDFAController::IDFACustomUiAuthorizationInitiated.Subscribe(
            [this](bool atStart, bool isInitial) { custom.emplace_back(atStart, isInitial); });
    }
    void Try() {
        KesGmIDFAController::TryToInitiateAuthorization(false, false, [this] { ++released; });
    }
};

}  // namespace

TEST_F(IdfaOffIosTest, NoPromptIsNeededAndTheCallbackRunsBeforeTryReturns) {
    int released = 0;
    bool raised = false;
    KesGmIDFAController::IDFACustomUiAuthorizationInitiated.Subscribe([&](bool, bool) { raised = true; });
    KesGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++released; });
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(log.Contains(LogType::Debug, "Request Authorization is ONLY avaliable in iOS"));
    EXPECT_FALSE(KesGmIDFAController::IsAuthorizationNeeded());
    EXPECT_EQ(KesGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::NotNecessary);
    // A few frames pass so that a prompt put off to a later frame would show up as well.
    engine.RunFrames(4, kFrame);
    EXPECT_FALSE(raised);
    EXPECT_FALSE(TrackingAuthorization::IsDialogShown());
}

TEST_F(IdfaIosTest, TheStartUpDialogHoldsTheCallbackAndItsTimeIsNoSessionTime) {
    StartServer(json::object(), {{"idfaAuthenticationOnInitialize", true}});
    StartGm();
    ASSERT_TRUE(Pump([] { return TrackingAuthorization::IsDialogShown(); }, 8));
    EXPECT_EQ(native, (std::vector<std::tuple<bool, bool, int>>{{true, false, 1}}));
    // While the dialog is open the status is still undetermined, yet the request already counts as
    // made.
    EXPECT_EQ(KesGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::NotDetermined);
    EXPECT_TRUE(KesGmIDFAController::IDFAAuthorizationRequested());

    // A caller during the open prompt is released at once and does not take the first one's place.
    Try();
    EXPECT_EQ(released, 1);

    PumpFor(20);  // the player reads the dialog
    ASSERT_TRUE(TrackingAuthorization::Answer(TrackingAnswer::Allow));
    // The answer reaches the status event and the callback by the next engine step, so the checks
    // come after one frame.
    engine.Step(kFrame);
    EXPECT_EQ(changes, std::vector<IDFAAuthorizationStatus>{IDFAAuthorizationStatus::Authorized});
    EXPECT_EQ(KesGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::Authorized);
    EXPECT_FALSE(KesGmIDFAController::IsAuthorizationNeeded());

    PumpFor(6);
    engine.SetPaused(true);
    // The session row arrives after the pause. Its duration is 6: the 6 seconds after the answer
    // count, the 20 seconds with the dialog open do not, otherwise it would be about 26.
    ASSERT_TRUE(Pump([&] { return Rows("session_data").size() == 1; }, 16));
    EXPECT_EQ(Rows("session_data")[0]["duration"], 6);
}

TEST_F(IdfaIosTest, TheOverlayComesFirstAtTheThresholdThenEveryIntervalUntilTheDialogIsAnswered) {
    // With threshold 2 and interval 3 the prompts fall on chances 2, 5 and 8.
    StartServer(json::object(), {{"idfaAuthenticationOnInitialize", false},
                                 {"idfaAuthorizationWithCustomUi", true},
                                 {"idfaAuthorizationInitialThreshold", 2},
                                 {"idfaAuthorizationInterval", 3}});
    StartGm();
    ListenAsOverlay();
    // Chances 1..5: the initial prompt at the second, the next at the fifth; "Later" each time.
    std::vector<int> promptedAt;
    for (int chance = 1; chance <= 5; ++chance) {
        // The overlay event is raised inside the call, so a grown list right after it means this
        // chance prompted.
        size_t before = custom.size();
        Try();
        if (custom.size() > before) {
            promptedAt.push_back(chance);
            KesGmIDFAController::ExecuteCallback();  // the overlay's "Later"
            KesGmIDFAController::ExecuteCallback();  // a second release calls nothing
        }
    }
    EXPECT_EQ(promptedAt, (std::vector<int>{2, 5}));
    EXPECT_EQ(custom, (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
    // Chances 1, 3 and 4 release at once, 2 and 5 through the first ExecuteCallback; had the
    // second one called again, this would be 7.
    EXPECT_EQ(released, 5);
    EXPECT_TRUE(KesGmIDFAController::IDFAAuthorizationInGameInitialShown());
    EXPECT_FALSE(TrackingAuthorization::IsDialogShown());

    // The third prompt: "Allow" asks for the system dialog; the callback waits for its answer.
    Try();
    // These three calls are chances 6, 7 and 8, and only the last prompts.
    Try();
    Try();
    ASSERT_EQ(custom.size(), 3u);
    KesGmIDFAController::RequestAuthorization(false, false);
    EXPECT_TRUE(TrackingAuthorization::IsDialogShown());
    // The count is 3 although this is the first system dialog, because the two overlay prompts put
    // off with "Later" are counted too.
    EXPECT_EQ(native, (std::vector<std::tuple<bool, bool, int>>{{false, false, 3}}));
    // Five from before plus chances 6 and 7; the callback of chance 8 is held until the dialog is
    // answered.
    EXPECT_EQ(released, 7);
    TrackingAuthorization::Answer(TrackingAnswer::Deny);
    engine.Step(kFrame);
    EXPECT_EQ(released, 8);
    EXPECT_EQ(changes, std::vector<IDFAAuthorizationStatus>{IDFAAuthorizationStatus::Denied});

    // Once per install: no further prompt, request or dialog.
    KesGmIDFAController::RequestAuthorization(false, false);
    // Chances 9 to 12 take in 11, where the interval would bring the next prompt; all four release
    // at once, which takes the total from 8 to 12.
    for (int i = 0; i < 4; ++i) Try();
    EXPECT_EQ(released, 12);
    EXPECT_EQ(custom.size(), 3u);
    EXPECT_EQ(TrackingAuthorization::DialogCount(), 1);
    EXPECT_EQ(Prefs::GetInt(KesGmIDFAController::TotalTryCountKey), 3);
}

TEST_F(IdfaIosTest, ADeterminedPlatformStatusNeedsNoPrompt) {
    StartServer();
    // Set before the client starts, so the status is already determined when the gate is first
    // asked.
    Settings::Set("att.status", "restricted");
    StartGm();
    EXPECT_EQ(KesGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::Restricted);
    EXPECT_FALSE(KesGmIDFAController::IsAuthorizationNeeded());
    KesGmIDFAController::TryToInitiateAuthorization(true, false, [this] { ++released; });
    EXPECT_EQ(released, 1);
    EXPECT_EQ(TrackingAuthorization::DialogCount(), 0);
}

TEST_F(IdfaIosTest, WithTheOverlayFlagButNoOverlayListeningTheDialogComesDirectly) {
    StartServer(json::object(),
                {{"idfaAuthenticationOnInitialize", false}, {"idfaAuthorizationWithCustomUi", true}});
    // The answer is given in advance, so the test never calls Answer; it still arrives only with
    // the next step, which is why nothing is released right after Try.
    Settings::Set("att.answer", "allow");
    StartGm();
    Try();
    EXPECT_EQ(native, (std::vector<std::tuple<bool, bool, int>>{{false, true, 1}}));
    EXPECT_EQ(released, 0);
    engine.Step(kFrame);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(changes, std::vector<IDFAAuthorizationStatus>{IDFAAuthorizationStatus::Authorized});
}
