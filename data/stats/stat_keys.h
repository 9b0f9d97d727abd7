// The stat store's own catalogue of stat keys, for games that use them; this game registers
// none (its keys are in data/stat_keys.h).
#pragma once

namespace stat_store {

// Fixed texts that name stats in a StatDictionary, whose lookup matches the whole text, case
// included. The text, not the constant's name, identifies the stat, so a constant can be renamed
// freely, while a changed text no longer finds a stat added under the old one. Each text must stay
// unique, because StatDictionary::Add throws std::invalid_argument on a repeated key.
struct StatKeys {
    static constexpr const char* IsVip = "IsVip";
    // The text differs from the constant's name: a lookup of "IsFirstSession" raises
    // KeyNotFoundError when the stat was added through this constant.
    static constexpr const char* IsFirstSession = "FirstSession";
    static constexpr const char* IsAdsActive = "Ads";
    static constexpr const char* InitialLaunchTime = "InitialLaunchTime";
    static constexpr const char* SubscriptionEndDate = "SubsEndDate";
    static constexpr const char* LastActiveAt = "LastActiveAt";
    static constexpr const char* TotalPlayCount = "TotalPlayCount";
    static constexpr const char* TotalInterstitialCount = "TotalInterstitialCount";
    static constexpr const char* AdjustIdUpdated = "AdjustIdUpdated";
    static constexpr const char* GameStart = "GameStart";
    static constexpr const char* PushRegistered = "PushRegistered";
    static constexpr const char* PushSubscribed = "PushSubscribed";
    static constexpr const char* PushAsked = "PushAsked";
    static constexpr const char* PushToken = "PushToken";
    static constexpr const char* OneSignalId = "OneSignalId";
    static constexpr const char* PushTokenSent = "PushTokenSent";
    static constexpr const char* UnclaimedRewards = "UnclaimedRewards";
    static constexpr const char* ReceiptPrefKey = "Receipt";
    // No clash with "AdjustIdUpdated", since keys are compared whole, not by prefix.
    static constexpr const char* AdjustIdKey = "AdjustId";
    static constexpr const char* RateUsGiftExpireKey = "RateUsGift";
    static constexpr const char* AbTestId = "AbTestId";
    static constexpr const char* AbTestGroup = "AbTestGroup";
    static constexpr const char* RateUsShown = "RateUsShown";
    static constexpr const char* Vibration = "Vibration";
};

}  // namespace stat_store
