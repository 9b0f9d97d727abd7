// Stand-in for the social SDK: initialization with a completion and a game-visibility callback,
// the advertiser-tracking flag and the app activation. Callbacks are delivered in the input
// stage of the next frame, never from the call that caused them. Every call is recorded
// through ServiceEvents.
//
// Settings: "facebook.initFails" (default false) makes initialization complete without
// success, as a device without the SDK's configuration would.
#pragma once

#include <functional>
#include <optional>

class FacebookSdk {
public:
    static constexpr const char* ServiceName = "FacebookSdk";

    using InitCallback = std::function<void()>;
    // True when the game is shown again, false when the SDK's own interface covers it.
    using HideGameCallback = std::function<void(bool isGameShown)>;

    static bool IsInitialized();
    // The completion callback runs in the next frame, initialized or not.
    static void Init(InitCallback onInitComplete, HideGameCallback onHideGame);
    static void SetAdvertiserTrackingEnabled(bool enabled);
    static void ActivateApp();

    // What the SDK was told: the flag (nothing before it was set) and the activations.
    static std::optional<bool> AdvertiserTrackingEnabled();
    static int ActivationCount();

    // The SDK's own interface opens (covers the game) or closes; the visibility callback given
    // to Init hears of it in the next frame. False when Init was never called.
    static bool SimulateInterface(bool covering);

    // Forgets the state and pending callbacks (tests).
    static void Reset();
};
