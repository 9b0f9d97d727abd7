// The scene-set defaults the GM controller builds the first game settings from.
#pragma once

#include <string>

struct GameSettings {
    std::string AppStoreId = "";  // the App Store id, used on iOS
    bool PersistentProgressEnabled = false;
    bool SubscriptionEnabled = false;
    bool LegacyMarketingEnabled = false;
};
