// The connectivity watcher: changes of the platform's reachability become connection events
// within a second of real time, and a wait for the connection runs once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/settings.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"
#include "toolkit/utils/device_reachability.h"
#include "toolkit/utils/internet_connection_controller.h"

using Reach = NetworkReachability;

TEST(DeviceReachability, TheOfflineSettingWinsOverTheInterfaces) {
    Settings::Set("net.forceOffline", true);
    EXPECT_EQ(DeviceReachability::Probe(), Reach::NotReachable);
    DeviceReachability::Install();
    EXPECT_EQ(Application::InternetReachability(), Reach::NotReachable);
}

TEST(DeviceReachability, AnOfflineFlagFileMakesNoNetworkWhileItExists) {
    TempFolder folder;
    const std::string flag = folder / "offline";
    Settings::Reset();
    const Reach own = DeviceReachability::Probe();  // whatever this machine's network is
    Settings::Set("net.offlineWhileExists", flag);
    EXPECT_EQ(DeviceReachability::Probe(), own) << "no file yet";
    std::ofstream(flag) << "";
    EXPECT_EQ(DeviceReachability::Probe(), Reach::NotReachable);
    std::filesystem::remove(flag);
    EXPECT_EQ(DeviceReachability::Probe(), own);
    Settings::Reset();
}

TEST_F(EngineTest, ReachabilityChangesBecomeConnectionEventsAndAWaitForTheConnectionRunsOnce) {
    Settings::Set("net.forceOffline", true);  // the machine's own network must not matter
    std::vector<bool> events;
    InternetConnectionController::StatusChanged.Subscribe(
        [&](bool connected) { events.push_back(connected); });
    InternetConnectionController::Initialize();
    InternetConnectionController::Initialize();  // no second poll, no event
    EXPECT_FALSE(InternetConnectionController::HasConnection());
    int ran = 0;
    InternetConnectionController::DoAfterConnectionAvailable([&] { ++ran; });

    struct Step {
        Reach reachability;
        std::vector<bool> events;  // all so far, one second later
    };
    const Step steps[] = {
        {Reach::ReachableViaLocalAreaNetwork, {true}},
        {Reach::ReachableViaCarrierDataNetwork, {true}},  // still connected: no event
        {Reach::NotReachable, {true, false}},
        {Reach::ReachableViaLocalAreaNetwork, {true, false, true}},
    };
    for (const Step& step : steps) {
        Application::SetInternetReachability(step.reachability);
        engine.RunFor(1.125, 0.125);
        EXPECT_EQ(events, step.events);
        EXPECT_EQ(InternetConnectionController::InternetReachability(), step.reachability);
    }
    EXPECT_EQ(ran, 1);
    int now = 0;
    InternetConnectionController::DoAfterConnectionAvailable([&] { ++now; });
    EXPECT_EQ(now, 1);
}
