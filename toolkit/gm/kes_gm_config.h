// The GM client's configuration and the device's identity towards the backend: game id and
// secret key (from settings), device facts, A/B assignment and the persisted GM values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "toolkit/utils/date_time.h"
#include "toolkit/utils/kes_log.h"

class KesGmConfig {
public:
    // Persisted keys of the preference store; flags are integers 1 and 0.
    static constexpr const char* InitialLaunchTimeKey = "gmInitialLaunchTime";
    static constexpr const char* IsFirstTimeKey = "gmIsFirstTime";
    static constexpr const char* LastActiveAtKey = "gmLastActiveAt";
    static constexpr const char* IsAttributionUpdatedKey = "gmIsAttributionUpdated";
    static constexpr const char* PushTokenKey = "gmPushToken";
    static constexpr const char* IsPushTokenSentKey = "gmIsPushTokenSent";
    static constexpr const char* DeviceIdKey = "gmDeviceId";
    static constexpr const char* AdvertisingIdUpdatedKey = "gmAdvertisingIdUpdated";
    static constexpr const char* AdvertisingIdKey = "gmAdvertisingId";

    // The id the platform reports when the user limits ad tracking.
    static constexpr const char* ZeroAdvertisingId = "00000000-0000-0000-0000-000000000000";

    KesGmConfig(int32_t gameId, std::string secretKey);

    // Raised when the platform delivers a usable advertising id.
    static inline Event<> AdvertisingIdReceived;

    int32_t GameId() const { return _gameId; }
    // Sent as "secretKey" with every request; never logged.
    const std::string& SecretKey() const { return _secretKey; }
    const std::string& DeviceId() const { return _deviceId; }
    const std::string& DeviceModel() const { return _deviceModel; }
    const std::string& DeviceOs() const { return _deviceOs; }
    const std::string& Language() const { return _language; }
    bool IsFirstSession() const { return _isFirstSession; }
    int32_t AbTestId() const { return _abTestId; }
    void SetAbTestId(int32_t id) { _abTestId = id; }
    int32_t AbTestGroup() const { return _abTestGroup; }
    void SetAbTestGroup(int32_t group) { _abTestGroup = group; }
    // 1 on iOS, 2 on Android, otherwise KesGm::SimulatePlatform().
    int32_t PlatformId() const;
    uint8_t Environment() const { return 3; }
    float ClientVersion() const { return _clientVersion; }
    // Whole days from the first launch (midnight of its UTC date) to now.
    int32_t UserAge() const;
    std::string GetNonEmptyRefSource() const { return "NotIntegrated"; }

    // True once the platform's advertising id answer arrived, with or without an id.
    bool IsAdvertisingIdReceived = false;
    // The platform's answer to the advertising id request; delivered on the main thread.
    void OnAdvertisingIdReceived(const std::string& advertisingId, bool trackingEnabled,
                                 const std::string& error);

    // Persisted values; setters write the store at once.
    DateTime LastActiveAt() const;
    void SetLastActiveAt(DateTime utc);
    bool IsAttributionUpdated() const;
    void SetIsAttributionUpdated(bool value);
    std::string PushToken() const;
    void SetPushToken(const std::string& token);
    bool IsPushTokenSent() const;
    void SetIsPushTokenSent(bool value);
    std::string SavedDeviceId() const;
    void SetSavedDeviceId(const std::string& id);
    bool IsAdvertisingIdUpdated() const;
    void SetIsAdvertisingIdUpdated(bool value);
    std::string AdvertisingId() const;
    void SetAdvertisingId(const std::string& id);

    // The stored date form: the en-GB long date, "05 March 2024" (the date only).
    static std::string FormatLongDate(DateTime date);
    // Midnight of a stored date ("05 March 2024", any letter case, one- or two-digit day), or
    // nothing when the text does not read as one.
    static std::optional<DateTime> ParseDate(std::string_view text);

private:
    KesLog _log;
    int32_t _gameId;
    std::string _secretKey;
    std::string _deviceId;
    std::string _deviceModel;
    std::string _deviceOs;
    std::string _language;
    bool _isFirstSession = false;
    int32_t _abTestId = 0;
    int32_t _abTestGroup = 0;
    float _clientVersion = 0;

    DateTime InitialLaunchTime() const;
    void SetInitialLaunchTime(DateTime time);
    static DateTime ReadDate(const char* key);
    float ReadClientVersion();
};
