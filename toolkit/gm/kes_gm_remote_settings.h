// Remote settings from the GM init answer: kept in the preference store under "settings" and
// read back from there when the device is offline or the backend cannot be reached.
#pragma once

#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_remote_settings_provider.h"

class KesGmRemoteSettings final : public KesRemoteSettingsProvider {
public:
    static constexpr const char* SettingsKey = "settings";

    // Subscribes to KesGm's init and status events; made by KesGm::RemoteSettings().
    KesGmRemoteSettings();
    ~KesGmRemoteSettings() override;

    bool HasKey(std::string_view key) override;
    int32_t GetInt(std::string_view key, int32_t defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    bool GetBool(std::string_view key, bool defaultValue) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) override;
    JsonDict GetObject(std::string_view key, const JsonDict& defaultValue) override;

    // The settings now held (shared by every instance).
    static const JsonDict& Settings() { return s_settings; }

protected:
    const JsonList* GetList(std::string_view key) override;

private:
    static inline JsonDict s_settings;

    void OnGmInitialized(const JsonDict& parameters, const KesGmGameSettings& gameSettings);
    void OnGmStatusChanged(KesGm::InitializationStatus status);
    void StartOfflineMode();
    // False (and nothing replaced) when the text is not a JSON object.
    bool ReadSettings(std::string_view text);
    // The value under the key for a getter; null when the settings are unknown (logged) or the
    // key is absent or holds JSON null.
    const JsonValue* Value(std::string_view key);
};
