// The engine component that boots the GM client with the app: starts the connectivity watcher,
// builds the game-settings defaults and the configuration (game id and secret key from the
// settings "gm.gameId" and "gm.secretKey"), starts the init, and relays the app's lifecycle.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/event.h"
#include "toolkit/gm/game_settings.h"
#include "toolkit/gm/remote_variable.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/singleton_behaviour.h"

class KesGmControllerBase : public SingletonBehaviour<KesGmControllerBase> {
public:
    struct Definition {
        GameSettings gameSettings = {};
    };

    KesGmControllerBase();
    explicit KesGmControllerBase(Definition definition);

    static inline Event<> Initialized;
    // Not raised during the first-frame window (one physics step after creation).
    static inline Event<bool> PauseStateChanged;
    static inline Event<bool> FocusStateChanged;
    static inline Event<> ApplicationQuit;
    // After initialization, when the client version is below the backend's minimum.
    static inline Event<> UpdateRequired;
    static inline Event<int, int> ResolutionChanged;

    // The remote settings are ready (from the backend or, offline, the stored copy).
    static bool IsInitialized() { return s_isInitialized; }
    static void DoAfterInitialized(std::function<void()> action);

    // Nothing while the GM client is not initialized; else whether the client is too old.
    std::optional<bool> IsUpdateRequired();
    const RemoteBool& IdfaAuthenticationOnInitialize() const { return _idfaAuthenticationOnInitialize; }
    const GameSettings& Settings() const { return _gameSettings; }

protected:
    void OnAwake() override;
    void OnDestroy() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    // Scales the initial resolution by (setting + 8) / 18 and applies it full screen.
    virtual void OnQualitySettingsApplied(int qualitySetting);

    KesLog _log{"KesGmControllerBase", DebugLevels::Debug};

private:
    static inline bool s_isInitialized = false;

    GameSettings _gameSettings;
    RemoteBool _idfaAuthenticationOnInitialize{"idfaAuthenticationOnInitialize", true};
    bool _isFirstFrame = false;
    bool _subscribedToLiveTune = false;

    static void SetIsInitialized(bool value);
    void AfterInitialization();
    std::string StoreId() const;
    std::string ClassName() const;
};
