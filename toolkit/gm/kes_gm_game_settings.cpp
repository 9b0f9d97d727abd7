/*
 * Builds the scene's default settings and merges another set over the current one, field by field,
 * with a different rule for texts, the minimum version and flags.
 */
#include "toolkit/gm/kes_gm_game_settings.h"

#include <cmath>
#include <limits>

// The store id counts as present even when empty, while the event texts stay unset and the minimum
// version stays 0.
KesGmGameSettings::KesGmGameSettings(std::string storeId, bool legacyMarketing, bool subscription,
                                     bool persistentProgressEnabled)
    : PersistentProgressEnabled(persistentProgressEnabled),
      appStoreId(std::move(storeId)),
      subscriptionEnabled(subscription),
      legacyMarketingEnabled(legacyMarketing) {}

void KesGmGameSettings::CopyFrom(const KesGmGameSettings& other) {
    // Presence decides, not content: over "abc", an absent text keeps "abc", but a present empty
    // one replaces it.
    auto copyText = [](std::optional<std::string>& into, const std::optional<std::string>& from) {
        if (from) into = from;
    };
    copyText(adjustFirstOpenEvent, other.adjustFirstOpenEvent);
    copyText(adjustFirstLevelCompletedEvent, other.adjustFirstLevelCompletedEvent);
    copyText(adjustInterstitialAttemptEvent, other.adjustInterstitialAttemptEvent);
    copyText(adjustInterstitialShowEvent, other.adjustInterstitialShowEvent);
    copyText(adjustRewardedShowEvent, other.adjustRewardedShowEvent);
    copyText(adjustPaymentInitEvent, other.adjustPaymentInitEvent);
    copyText(adjustGiftEvent, other.adjustGiftEvent);
    copyText(appStoreId, other.appStoreId);
    // A minimum of 0 means the answer had none, so the one known before stays.
    if (std::fabs(other.minClientVersion) > std::numeric_limits<float>::denorm_min())
        minClientVersion = other.minClientVersion;
    // Plain bools cannot tell "absent" from "false", so they are copied without a test.
    trackProgress = other.trackProgress;
    pushEnabled = other.pushEnabled;
    liveTuneEnabled = other.liveTuneEnabled;
    subscriptionEnabled = other.subscriptionEnabled;
    leaderboardEnabled = other.leaderboardEnabled;
    legacyMarketingEnabled = other.legacyMarketingEnabled;
}
