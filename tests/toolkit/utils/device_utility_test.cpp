// Device identity: the engine's facts, simulated devices included, and a stable id.
#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "support/temp_folder.h"
#include "toolkit/utils/device_utility.h"

// Checks that device facts are present and that the id stays the same between calls, then that
// configured values replace the real ones. The data folder is set first because the id is stored
// there.
TEST(DeviceUtility, ReportsTheSystemFactsAndAStableId) {
    TempFolder data;  // the id is kept there
    Settings::Set("data.dir", data.Path());
    EXPECT_FALSE(DeviceUtility::GetDeviceOs().empty());
    EXPECT_FALSE(DeviceUtility::GetDeviceModel().empty());
    const std::string id = DeviceUtility::GetDeviceUniqueId();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(DeviceUtility::GetDeviceUniqueId(), id);
}

TEST(DeviceUtility, ASimulatedDeviceReportsItsSettings) {
    Settings::Set("app.operatingSystem", "Android OS 13 / API-33");
    Settings::Set("app.deviceModel", "Pixel 7");
    // A configured id is returned exactly as given.
    Settings::Set("app.deviceId", "a1b2c3");
    EXPECT_EQ(DeviceUtility::GetDeviceOs(), "Android OS 13 / API-33");
    EXPECT_EQ(DeviceUtility::GetDeviceModel(), "Pixel 7");
    EXPECT_EQ(DeviceUtility::GetDeviceUniqueId(), "a1b2c3");
}
