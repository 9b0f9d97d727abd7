// The game settings the GM backend hands out with the init answer (read from JSON text whose keys
// are the field names), and the merge that lays a received set over the current one.
#pragma once

#include <optional>
#include <string>

#include "platform/core/json_record.h"

class KesGmGameSettings {
public:
    KesGmGameSettings() = default;
    KesGmGameSettings(std::string appStoreId, bool legacyMarketingEnabled, bool subscriptionEnabled,
                      bool persistentProgressEnabled);

    // Progress survives app restarts. Only the scene-set defaults carry it; CopyFrom leaves it.
    bool PersistentProgressEnabled = false;

    // Strings read "" while the backend never sent them.
    std::string AdjustFirstOpenEventToken() const { return adjustFirstOpenEvent.value_or(""); }
    std::string AdjustFirstLevelCompletedEvent() const { return adjustFirstLevelCompletedEvent.value_or(""); }
    std::string AdjustInterstitialAttemptEvent() const { return adjustInterstitialAttemptEvent.value_or(""); }
    std::string AdjustInterstitialShowEvent() const { return adjustInterstitialShowEvent.value_or(""); }
    std::string AdjustRewardedShowEvent() const { return adjustRewardedShowEvent.value_or(""); }
    std::string AdjustPaymentInitEventToken() const { return adjustPaymentInitEvent.value_or(""); }
    std::string AdjustGiftEventToken() const { return adjustGiftEvent.value_or(""); }
    float MinClientVersion() const { return minClientVersion; }
    std::string AppStoreId() const { return appStoreId.value_or(""); }
    bool TrackProgress() const { return trackProgress; }
    bool PushEnabled() const { return pushEnabled; }
    bool LiveTuneEnabled() const { return liveTuneEnabled; }
    bool SubscriptionEnabled() const { return subscriptionEnabled; }
    bool LeaderboardEnabled() const { return leaderboardEnabled; }
    bool LegacyMarketingEnabled() const { return legacyMarketingEnabled; }

    // Strings only when the other has them, the minimum version only when it is not 0, the six
    // flags always (so a flag missing from an answer turns off).
    void CopyFrom(const KesGmGameSettings& other);

private:
    std::optional<std::string> adjustFirstOpenEvent;
    std::optional<std::string> adjustFirstLevelCompletedEvent;
    std::optional<std::string> adjustInterstitialAttemptEvent;
    std::optional<std::string> adjustInterstitialShowEvent;
    std::optional<std::string> adjustRewardedShowEvent;
    std::optional<std::string> adjustPaymentInitEvent;
    std::optional<std::string> adjustGiftEvent;
    float minClientVersion = 0;
    std::optional<std::string> appStoreId;
    bool trackProgress = false;
    bool pushEnabled = false;
    bool liveTuneEnabled = false;
    bool subscriptionEnabled = false;
    bool leaderboardEnabled = false;
    bool legacyMarketingEnabled = false;

public:
    JSON_RECORD(KesGmGameSettings, adjustFirstOpenEvent, adjustFirstLevelCompletedEvent,
                adjustInterstitialAttemptEvent, adjustInterstitialShowEvent, adjustRewardedShowEvent,
                adjustPaymentInitEvent, adjustGiftEvent, minClientVersion, appStoreId, trackProgress,
                pushEnabled, liveTuneEnabled, subscriptionEnabled, leaderboardEnabled, legacyMarketingEnabled,
                PersistentProgressEnabled)
};
