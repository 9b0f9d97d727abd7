// A source of remote settings (named values the backend sends) with typed getters and a
// readiness protocol: the settings become known, then one physics step later the provider is ready.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/json.h"
#include "toolkit/gm/value_conversion.h"
#include "toolkit/utils/kes_log.h"

class KesRemoteSettingsProvider {
public:
    virtual ~KesRemoteSettingsProvider() = default;
    KesRemoteSettingsProvider(const KesRemoteSettingsProvider&) = delete;
    KesRemoteSettingsProvider& operator=(const KesRemoteSettingsProvider&) = delete;

    // Raised when the provider becomes ready (one physics step after the settings are known).
    Event<bool> Initialized;
    // Raised when the settings are known, received or not; remote variables update here.
    Event<bool> RemoteSettingsReceived;
    bool IsInitialized = false;
    // A set is available, from the backend or the stored copy.
    bool IsRemoteSettingsReceived = false;

    // Runs the action now when ready, otherwise once, when it becomes ready.
    void DoAfterInitialized(std::function<void()> action);

    virtual bool HasKey(std::string_view key) = 0;
    virtual int32_t GetInt(std::string_view key, int32_t defaultValue) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
    virtual JsonDict GetObject(std::string_view key, const JsonDict& defaultValue) = 0;
    // The elements that convert to T; a copy of the default when none does or the key holds no list.
    template <typename T>
    std::vector<T> GetArray(std::string_view key, const std::vector<T>& defaultValue);

protected:
    KesRemoteSettingsProvider() = default;
    // The list under the key, or null (having logged why) when the default should be used.
    virtual const JsonList* GetList(std::string_view key) = 0;
    // Completes the readiness protocol.
    void SetRemoteSettingsReceived(bool success);

    KesLog _log{"KesRemoteSettingsProvider", DebugLevels::Info};

private:
    static constexpr const char* ReadinessKey = "gmRemoteSettingsInitialization";
    std::vector<bool> _pendingReadiness;  // completions whose Initialized is still to come

    void RaiseReadiness();
};

template <typename T>
std::vector<T> KesRemoteSettingsProvider::GetArray(std::string_view key, const std::vector<T>& defaultValue) {
    const JsonList* list = GetList(key);
    if (!list) return defaultValue;
    std::vector<T> converted;
    for (const JsonValue& element : *list)
        if (std::optional<T> item = ValueConversion::Convert<T>(element))
            converted.push_back(std::move(*item));
    return converted.empty() ? defaultValue : converted;
}
