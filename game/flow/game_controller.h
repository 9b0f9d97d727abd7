// The game's boot and its loop: loads the stats, shows the loading panel until the GM client is
// ready, then loads level after level behind the crossfade, reporting progress and raising the
// player level after each won game.
#pragma once

#include <functional>

#include "platform/core/event.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/singleton_behaviour.h"

class GameController final : public SingletonBehaviour<GameController> {
public:
    static inline Event<bool> Initialized;
    static inline Event<> InsufficientFundOccured;

    bool IsInitialized() const { return _isInitialized; }
    // Raises Initialized only when the value changes.
    void SetIsInitialized(bool value);
    // Now when booted; otherwise once, when the boot is done.
    void DoAfterInitialized(std::function<void()> action);
    void InsufficientFunds();

protected:
    // The boot: stats, single touch, the loading panel, then waiting for the GM client.
    void OnAwake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    KesLog _log{"GameController", DebugLevels::Info};
    bool _isInitialized = false;

    void InitializeGame();
    void LoadMiniGame();
    void OnGameStarted();
    void OnGameEnded(bool success);
    void SaveStats(const char* moment);
};
