/*
 * Ties the GM client's start to the life of one scene component. OnAwake builds the client object
 * and subscribes to the live-tune event, then Start creates the configuration and launches the
 * initialization. When the remote settings are ready, a static flag flips and Initialized is
 * raised, which releases the actions queued through DoAfterInitialized, among them the version
 * check. Pause and focus changes are passed on only once the first-frame window has closed.
 */
#include "toolkit/gm/kes_gm_controller_base.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/screen.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"
#include "toolkit/gm/kes_remote_settings_provider.h"
#include "toolkit/utils/internet_connection_controller.h"

KesGmControllerBase::KesGmControllerBase() = default;
KesGmControllerBase::KesGmControllerBase(Definition definition)
    : _gameSettings(std::move(definition.gameSettings)) {}

std::string KesGmControllerBase::ClassName() const {
    int status = 0;
    // typeid of *this names the dynamic type, so a derived controller logs under its own name. The
    // demangled buffer is allocated with malloc and must go back through free, which accepts null
    // when demangling failed.
    char* raw = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : typeid(*this).name();
    std::free(raw);
    return name;
}

void KesGmControllerBase::OnAwake() {
    Engine::Current().DontDestroyOnLoad(gameObject());
    _isFirstFrame = true;
    // Rebuilt here because the derived type is not yet visible to typeid while the base
    // constructor runs.
    _log = KesLog(ClassName(), DebugLevels::Debug);
    // The step may run after the component is gone, so the callback holds an ObjectPtr and tests
    // it before touching any member.
    ObjectPtr<KesGmControllerBase> self(this);
    CoroutineController::DoAfterFixedUpdate([self] {
        if (!self) return;
        self->_isFirstFrame = false;
        self->_log.Debug("First frame finished!");
    });
    InternetConnectionController::Initialize();
    // Server certificates: the HTTP client always verifies peer and host against the CA bundle
    // (platform/net/http.h), which is the whole check; nothing is relaxed here.
    KesGm gm(KesGmGameSettings(StoreId(), _gameSettings.LegacyMarketingEnabled,
                               _gameSettings.SubscriptionEnabled, _gameSettings.PersistentProgressEnabled));
    // The handler is virtual, so the member pointer reaches a derived override. OnDestroy must
    // pass the same pair to unsubscribe.
    KesGm::LiveTune()->QualitySettingsApplied.Subscribe(this, &KesGmControllerBase::OnQualitySettingsApplied);
    _subscribedToLiveTune = true;
}

std::string KesGmControllerBase::StoreId() const {
    switch (Application::Platform()) {
        case RuntimePlatform::Android:
            return Application::Identifier();
        case RuntimePlatform::IPhonePlayer:
            return _gameSettings.AppStoreId;
        default:
            return "";
    }
}

void KesGmControllerBase::OnDestroy() {
    if (_subscribedToLiveTune && KesGm::LiveTune())
        KesGm::LiveTune()->QualitySettingsApplied.Unsubscribe(this,
                                                              &KesGmControllerBase::OnQualitySettingsApplied);
}

void KesGmControllerBase::Start() {
    _log.Debug("Initializing", "Start");
    auto config = std::make_shared<KesGmConfig>(::Settings::GetInt("gm.gameId", 0),
                                                ::Settings::GetString("gm.secretKey"));
    // Registered before Initialize starts the work, so the flag setter is in place whenever the
    // settings become ready.
    KesGm::RemoteSettings().DoAfterInitialized([] { SetIsInitialized(true); });
    KesGm::Initialize(std::move(config));
    ObjectPtr<KesGmControllerBase> self(this);
    DoAfterInitialized([self] {
        if (self) self->AfterInitialization();
    });
}

void KesGmControllerBase::SetIsInitialized(bool value) {
    // Only a change raises the event, and the flag is updated first, so handlers that ask
    // IsInitialized() see the new value.
    if (value == s_isInitialized) return;
    s_isInitialized = value;
    Initialized.Raise();
}

// Runs the action immediately when initialization is already done, otherwise once, on the first
// Initialized event that finds the flag true.
void KesGmControllerBase::DoAfterInitialized(std::function<void()> action) {
    if (s_isInitialized) {
        action();
        return;
    }
    // The handler needs its own subscription to remove itself, but that exists only after
    // Subscribe returns. The shared holder is captured empty and filled afterwards.
    auto subscription = std::make_shared<EventSubscription>();
    *subscription = Initialized.Subscribe([subscription, action = std::move(action)] {
        // Initialized also fires when the flag drops to false; such an event leaves the action
        // waiting.
        if (!s_isInitialized) return;
        Initialized.Unsubscribe(*subscription);
        action();
    });
}

void KesGmControllerBase::AfterInitialization() {
    if (_idfaAuthenticationOnInitialize) KesGmIDFAController::TryToInitiateAuthorization(true, true);
    // Compared with an explicit true because the answer has three states: an empty optional means
    // the version could not be checked and must not demand an update.
    if (IsUpdateRequired() == std::optional<bool>(true)) {
        _log.Error("Min Client Version requirement does NOT satisfied!", "AfterInitialization");
        UpdateRequired.Raise();
    }
}

std::optional<bool> KesGmControllerBase::IsUpdateRequired() {
    if (!KesGm::IsInitialized()) {
        _log.Error(std::string(KesGm::DisplayName) + " is not initialized yet!", "IsUpdateRequired");
        return std::nullopt;
    }
    const float clientVersion = KesGm::Config()->ClientVersion();
    const float minClientVersion = KesGm::GameSettings().MinClientVersion();
    _log.Debug(fmt::format("ClientVersion: {} MinClientVersion: {}", clientVersion, minClientVersion),
               "IsUpdateRequired");
    // Strictly below, so a client exactly at the minimum passes. While no minimum has been
    // received it is 0, which no version from 0 upwards falls under.
    return clientVersion < minClientVersion;
}

// ---- Lifecycle -------------------------------------------------------------------------------

void KesGmControllerBase::OnApplicationPause(bool paused) {
    _log.Debug(std::string("Pause state: ") + (paused ? "True" : "False"), "OnApplicationPause");
    // Saved on entering the pause, not on resuming. The configuration is tested because a pause
    // can arrive before Start has created it.
    if (paused && !_isFirstFrame && KesGm::Config()) KesGm::Config()->SetLastActiveAt(DateTime::UtcNow());
    if (_isFirstFrame) {
        _log.Debug("On first frame. Will not fire Pause event.", "OnApplicationPause");
        return;
    }
    PauseStateChanged.Raise(paused);
}

void KesGmControllerBase::OnApplicationFocus(bool focused) {
    _log.Debug(std::string("Focus state: ") + (focused ? "True" : "False"), "OnApplicationFocus");
    if (_isFirstFrame) {
        _log.Debug("On first frame. Will not fire Focus event.", "OnApplicationFocus");
        return;
    }
    FocusStateChanged.Raise(focused);
}

void KesGmControllerBase::OnApplicationQuit() {
    // Saved before the event and without a first-frame test, so even a very short run records its
    // last activity.
    if (KesGm::Config()) KesGm::Config()->SetLastActiveAt(DateTime::UtcNow());
    ApplicationQuit.Raise();
}

void KesGmControllerBase::OnQualitySettingsApplied(int qualitySetting) {
    // Setting 10 gives 18 / 18, the full initial size, and setting 1 gives 9 / 18: 1920 x 1080
    // becomes 960 x 540. An initial side of 1125 would give 562.5, which rounds to 562.
    const float multiplier = static_cast<float>(qualitySetting + 8) / 18.0f;
    _log.Debug(fmt::format("QualitySetting: {} Multiplier: {}", qualitySetting, multiplier),
               "ApplyQualitySettings");
    const KesGmLiveTune& liveTune = *KesGm::LiveTune();
    // Halves go to the even integer, as the engine's round-to-int does.
    const int width =
        static_cast<int>(std::nearbyint(multiplier * static_cast<float>(liveTune.InitialWidth())));
    const int height =
        static_cast<int>(std::nearbyint(multiplier * static_cast<float>(liveTune.InitialHeight())));
    Screen::SetResolution(width, height, true);
    _log.Debug(fmt::format("Resolution is set. W: {}, H: {}", width, height), "ApplyQualitySettings");
    if (width == liveTune.InitialWidth() && height == liveTune.InitialHeight()) return;
    _log.Debug("Resolution is changed!", "ApplyQualitySettings");
    ResolutionChanged.Raise(width, height);
}
