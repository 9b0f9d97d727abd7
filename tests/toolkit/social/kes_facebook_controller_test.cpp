// The social SDK bootstrap: the advertiser-tracking flag from the tracking consent and the app
// activation (at once, or after the player's answer on a simulated iOS), the SDK's failure, and
// the time scale while its interface covers the game.
#include "toolkit/social/kes_facebook_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/device/att.h"
#include "platform/services/facebook_sdk.h"
#include "platform/services/service_events.h"
#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"

namespace {

// Runs the Facebook bootstrap against a simulated SDK and checks what the SDK was told and in
// which order. Each test puts the platform, consent or failure into Settings first, calls
// KesFacebookController::Initialize, steps the engine so that the SDK's answer arrives, then reads
// the activation count, the recorded calls and the log. The fixture gives each test its own
// preferences folder and resets the settings afterwards, so that one test's simulated iOS or
// consent does not reach the next. The parameterized classes derived from it repeat a test for
// several consent outcomes.
class FacebookControllerTest : public EngineTest {
protected:
    // As a member it exists before the constructor body opens Prefs in it, and it is destroyed
    // only after the destructor body has closed them.
    TempFolder data;

    FacebookControllerTest() {
        Prefs::Open(data.Path());
        // KesLog writes nothing while debug mode is off, and the tests below look for its lines.
        KesLog::SetDebugModeOn(true);
    }
    ~FacebookControllerTest() override {
        Prefs::Close();
        Settings::Reset();
    }

    // Flattens the recorded service events to short strings, so that one comparison checks the
    // calls, their order and that there are no others. An event with call "activateApp" stays as
    // it is; one with call "setAdvertiserTrackingEnabled" and enabled true becomes
    // "setAdvertiserTrackingEnabled true".
    static std::vector<std::string> SdkCalls() {
        std::vector<std::string> calls;
        for (const auto& e : ServiceEvents::ReadService(FacebookSdk::ServiceName)) {
            std::string call = e["call"];
            if (e.contains("enabled")) call += e["enabled"].get<bool>() ? " true" : " false";
            calls.push_back(call);
        }
        return calls;
    }
    // Where the first log line holding the text is; -1 when none does.
    long LogIndex(const std::string& text) const {
        const auto& entries = log.Entries();
        auto it = std::find_if(entries.begin(), entries.end(), [&](const LogCapture::Entry& e) {
            return e.text.find(text) != std::string::npos;
        });
        return it == entries.end() ? -1 : static_cast<long>(it - entries.begin());
    }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(FacebookControllerTest, OnADeviceThatNeedsNoConsentTrackingIsOnAndTheAppActivatesOnceInitialized) {
    KesFacebookController::Initialize();
    // The SDK's init completes on a later frame, so nothing may be activated before the first
    // step.
    EXPECT_EQ(FacebookSdk::ActivationCount(), 0);
    engine.Step(kFrame);
    // The tracking flag has to be set before the app is activated, and the order of this list
    // checks that.
    EXPECT_EQ(SdkCalls(),
              (Calls{"init", "initComplete", "setAdvertiserTrackingEnabled true", "activateApp"}));
    EXPECT_TRUE(
        log.Contains(LogType::Debug, "[KesFacebookController] [Initialize]: Initializing Facebook SDK"));
    EXPECT_TRUE(log.Contains(LogType::Debug, "Facebook initialize result: True"));
    EXPECT_TRUE(log.Contains(LogType::Log, "[KesFacebookController] : Facebook activated"));
    // Further frames must not activate the app a second time.
    engine.RunFrames(4, kFrame);
    EXPECT_EQ(FacebookSdk::ActivationCount(), 1);
}

TEST_F(FacebookControllerTest, AnSdkAlreadyInitializedActivatesBeforeSayingSo) {
    // Initializes the SDK directly with empty callbacks and steps once to complete it, so the
    // controller meets an SDK that is already up. It must then activate within Initialize itself,
    // with no frame in between.
    FacebookSdk::Init({}, {});
    engine.Step(kFrame);
    KesFacebookController::Initialize();
    EXPECT_EQ(FacebookSdk::ActivationCount(), 1);
    const long activated = LogIndex("Facebook activated");
    const long already = LogIndex("Facebook SDK is already INITIALIZED!");
    // LogIndex gives -1 for a missing line, and any line found would count as later than that.
    // This assertion keeps the comparison below meaningful.
    ASSERT_GE(activated, 0);
    EXPECT_GT(already, activated);
}

TEST_F(FacebookControllerTest, AFailedInitLogsAnErrorAndNeverActivates) {
    Settings::Set("facebook.initFails", true);
    KesFacebookController::Initialize();
    engine.RunFrames(3, kFrame);
    EXPECT_TRUE(log.Contains(LogType::Debug, "Facebook initialize result: False"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Failed to Initialize the Facebook SDK"));
    EXPECT_EQ(FacebookSdk::ActivationCount(), 0);
    // After a failed init the tracking flag stays untouched too, not only the activation.
    EXPECT_FALSE(FacebookSdk::AdvertiserTrackingEnabled());
}

TEST_F(FacebookControllerTest, TheGameStandsStillWhileTheSdkCoversIt) {
    KesFacebookController::Initialize();
    engine.Step(kFrame);
    ASSERT_TRUE(FacebookSdk::SimulateInterface(true));
    engine.Step(kFrame);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    // With the time scale at 0, game time must stay at exactly this value while the engine runs a
    // further second of frames.
    const double frozen = Time::TimeSinceStart();
    engine.RunFor(1.0, kFrame);
    EXPECT_EQ(Time::TimeSinceStart(), frozen);
    FacebookSdk::SimulateInterface(false);
    // The scale is read one frame after the interface changes, both when it appears and when it
    // goes.
    engine.Step(kFrame);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

// On a simulated iOS whose consent was never asked, activation waits for the player's answer.
class FacebookConsentAnswerTest : public FacebookControllerTest,
                                  public testing::WithParamInterface<std::pair<TrackingAnswer, bool>> {};

TEST_P(FacebookConsentAnswerTest, ActivationWaitsForTheAnswerAndTracksOnlyWhenAllowed) {
    const auto [answer, tracking] = GetParam();
    Settings::Set("app.platform", "ios");
    KesFacebookController::Initialize();
    // Several frames pass, enough for the SDK to finish its own init, which shows that it is the
    // missing answer that holds activation back.
    engine.RunFrames(3, kFrame);
    EXPECT_TRUE(log.Contains(LogType::Debug, "Wait for authorization!"));
    EXPECT_EQ(FacebookSdk::ActivationCount(), 0);

    // The request gets a frame before it is answered, and the test stops if the simulated prompt
    // does not accept the answer. Activation follows whatever the player chose; only the tracking
    // flag depends on it.
    KesGmIDFAController::RequestAuthorization(true, true);
    engine.Step(kFrame);
    ASSERT_TRUE(TrackingAuthorization::Answer(answer));
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(FacebookSdk::AdvertiserTrackingEnabled(), tracking);
    EXPECT_EQ(FacebookSdk::ActivationCount(), 1);
    EXPECT_TRUE(log.Contains(
        LogType::Debug, std::string("FacebookAdvertiserTrackingEnabled: ") + (tracking ? "True" : "False")));
    // The handler removed itself: a later change activates nothing more.
    KesGmIDFAController::AuthorizationStatusChanged.Raise(IDFAAuthorizationStatus::Authorized);
    EXPECT_EQ(FacebookSdk::ActivationCount(), 1);
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores.
// Restricted falls to the default branch, so a further answer added to the suite needs a case of
// its own or its name would clash.
std::string AnswerName(const testing::TestParamInfo<std::pair<TrackingAnswer, bool>>& info) {
    switch (info.param.first) {
        case TrackingAnswer::Allow:
            return "Allow";
        case TrackingAnswer::Deny:
            return "Deny";
        default:
            return "Restricted";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FacebookConsentAnswerTest,
                         testing::Values(std::pair{TrackingAnswer::Allow, true},
                                         std::pair{TrackingAnswer::Deny, false},
                                         std::pair{TrackingAnswer::Restricted, false}),
                         AnswerName);

// On a simulated iOS whose consent was decided in an earlier run, activation comes at once with
// tracking only when it was authorized.
class FacebookDecidedConsentTest : public FacebookControllerTest,
                                   public testing::WithParamInterface<std::pair<const char*, bool>> {};

// The status is stored before Initialize, so no request or answer is needed and one frame is
// enough. For "denied" the expected calls are init, initComplete, setAdvertiserTrackingEnabled
// false, activateApp: a refusal turns tracking off but does not prevent activation.
TEST_P(FacebookDecidedConsentTest, ActivationIsAtOnceWithTheDecidedFlag) {
    const auto [status, tracking] = GetParam();
    Settings::Set("app.platform", "ios");
    Settings::Set("att.status", status);
    KesFacebookController::Initialize();
    engine.Step(kFrame);
    EXPECT_EQ(SdkCalls(), (Calls{"init", "initComplete",
                                 std::string("setAdvertiserTrackingEnabled ") + (tracking ? "true" : "false"),
                                 "activateApp"}));
    EXPECT_TRUE(log.Contains(LogType::Debug,
                             std::string("AdvertiserTrackingEnabled: ") + (tracking ? "True" : "False")));
}

// The status text doubles as the test name, so a new status must be a valid name by itself.
std::string StatusName(const testing::TestParamInfo<std::pair<const char*, bool>>& info) {
    return info.param.first;
}

INSTANTIATE_TEST_SUITE_P(Statuses, FacebookDecidedConsentTest,
                         testing::Values(std::pair{"denied", false}, std::pair{"restricted", false},
                                         std::pair{"authorized", true}),
                         StatusName);
