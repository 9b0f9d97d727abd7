// The social SDK stand-in: initialization completes in the next frame, the failure setting, the
// visibility callback, and the calls in the events file.
#include "platform/services/facebook_sdk.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/settings.h"
#include "platform/services/service_events.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

class FacebookSdkTest : public EngineTest {
protected:
    TempFolder data;
    FacebookSdkTest() { Settings::Set("data.dir", data.Path()); }
    ~FacebookSdkTest() override { Settings::Reset(); }
};

}  // namespace

TEST_F(FacebookSdkTest, InitCompletesInTheNextFrameAndTheVisibilityCallbackHearsTheInterface) {
    int completions = 0;
    std::vector<bool> shown;
    // Refused before `Init`, and the refused call leaves no event: the recorded list below starts
    // with "init".
    EXPECT_FALSE(FacebookSdk::SimulateInterface(true));
    FacebookSdk::Init([&] { ++completions; }, [&](bool isGameShown) { shown.push_back(isGameShown); });
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(FacebookSdk::IsInitialized());
    engine.Step(kFrame);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(FacebookSdk::IsInitialized());

    ASSERT_TRUE(FacebookSdk::SimulateInterface(true));
    // The callback waits for the next step too. It receives whether the game is shown, the
    // opposite of whether the interface is, so opening it gives false and closing it true.
    EXPECT_TRUE(shown.empty());
    engine.Step(kFrame);
    FacebookSdk::SimulateInterface(false);
    engine.Step(kFrame);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));

    FacebookSdk::SetAdvertiserTrackingEnabled(false);
    FacebookSdk::ActivateApp();
    EXPECT_EQ(FacebookSdk::AdvertiserTrackingEnabled(), false);
    EXPECT_EQ(FacebookSdk::ActivationCount(), 1);
    std::vector<std::string> calls;
    for (const auto& event : ServiceEvents::ReadService(FacebookSdk::ServiceName))
        calls.push_back(event["call"]);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "initComplete", "interfaceShown", "interfaceClosed",
                                               "setAdvertiserTrackingEnabled", "activateApp"}));
    EXPECT_EQ(ServiceEvents::ReadService(FacebookSdk::ServiceName).back()["advertiserTrackingEnabled"],
              false);
}

TEST_F(FacebookSdkTest, AFailingInitCompletesWithoutBeingInitialized) {
    // Must be set before `Init`. The completion callback runs even on failure, so a caller has to
    // ask `IsInitialized` rather than take the callback as success.
    Settings::Set("facebook.initFails", true);
    int completions = 0;
    FacebookSdk::Init([&] { ++completions; }, {});
    engine.Step(kFrame);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(FacebookSdk::IsInitialized());
    EXPECT_EQ(ServiceEvents::ReadService(FacebookSdk::ServiceName).back()["initialized"], false);
}
