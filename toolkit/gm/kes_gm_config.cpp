/*
 * Gathers the client's identity and small persistent state on top of the preference store. The
 * constructor settles the device id, the first-session mark and the client version once per
 * object, while the persisted getters read the store again on each call. Flags are stored as
 * integers and dates as day-month-year text, so the time of day is lost on saving. FormatLongDate
 * and ParseDate are the two halves of that date form and must change together, or dates already on
 * devices stop being readable.
 */
#include "toolkit/gm/kes_gm_config.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <charconv>

#include "platform/device/app.h"
#include "platform/storage/prefs.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/utils/device_utility.h"

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The whole text has to be a number: from_chars stops at the first character that does not fit, so
// "2024x" gives nothing, as do an empty text, a leading space and a value too large for int.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Any missing part gives nothing. A combination that DateTime rejects with out_of_range also gives
// nothing, so a damaged stored date never throws into the caller.
std::optional<DateTime> Date(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    if (!year || !month || !day) return std::nullopt;
    try {
        return DateTime(*year, *month, *day);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// A key that was never written reads as false, and so does any stored integer other than 1.
bool Flag(const char* key) { return Prefs::GetInt(key, 0) == 1; }
void SetFlag(const char* key, bool value) { Prefs::SetInt(key, value ? 1 : 0); }

}  // namespace

KesGmConfig::KesGmConfig(int32_t gameId, std::string secretKey)
    : _log("KesGmConfig", DebugLevels::Debug), _gameId(gameId), _secretKey(std::move(secretKey)) {
    _deviceId = SavedDeviceId();
    // The id is generated only when none is stored, then saved at once, so later runs keep the
    // same id whatever DeviceUtility would return then.
    if (_deviceId.empty()) {
        _deviceId = DeviceUtility::GetDeviceUniqueId();
        SetSavedDeviceId(_deviceId);
    }
    _language = std::string(SystemLanguageName(Application::SystemLanguage()));
    _deviceModel = DeviceUtility::GetDeviceModel();
    _deviceOs = DeviceUtility::GetDeviceOs();
    // The presence of the key is the mark, not its value. The launch date is written in the same
    // branch, so it is set once and later sessions leave it alone.
    if (Prefs::HasKey(IsFirstTimeKey)) {
        _isFirstSession = false;
    } else {
        _isFirstSession = true;
        Prefs::SetInt(IsFirstTimeKey, 0);
        SetInitialLaunchTime(DateTime::UtcNow());
    }
    _clientVersion = ReadClientVersion();
    // This platform has no advertising id service: the answer never comes unless the platform
    // glue calls OnAdvertisingIdReceived.
}

int32_t KesGmConfig::PlatformId() const {
    switch (Application::Platform()) {
        case RuntimePlatform::IPhonePlayer:
            return 1;
        case RuntimePlatform::Android:
            return 2;
        default:
            return KesGm::SimulatePlatform();
    }
}

float KesGmConfig::ReadClientVersion() {
    // The version compares as one number, so "1.9" > "1.12". A version with more parts reads as
    // its first two ("1.0.0" as 1.0), and text that is no number at all as 0.
    const std::string version = Application::Version();
    float value = 0;
    // Parsing stops at the first character that cannot belong to a number: "1.12.3" yields 1.12
    // with end at the second dot, which keeps the value but still logs the warning below.
    auto [end, ec] =
        std::from_chars(version.data(), version.data() + version.size(), value, std::chars_format::fixed);
    if (ec != std::errc()) value = 0;
    if (ec != std::errc() || end != version.data() + version.size())
        _log.Warning(fmt::format("The application version \"{}\" is not a plain number; it counts as {}",
                                 version, value),
                     "ClientVersion");
    return value;
}

int32_t KesGmConfig::UserAge() const {
    // The launch date reads back as midnight. A first launch on 5 March at 18:00 therefore counts
    // as 1 day old on 6 March at 01:00, since 25 hours divide to 1 whole day.
    const TimeSpan age = DateTime::UtcNow() - InitialLaunchTime();
    return static_cast<int32_t>(age.Ticks() / TimeSpan::TicksPerDay);
}

void KesGmConfig::OnAdvertisingIdReceived(const std::string& advertisingId, bool trackingEnabled,
                                          const std::string&) {
    _log.Debug(fmt::format("Advertising Id Received. Id: {}, TrackingEnabled: {}", advertisingId,
                           trackingEnabled ? "True" : "False"));
    // Set before the branches below, so it holds for both outcomes and AdvertisingIdReceived
    // handlers already see it.
    IsAdvertisingIdReceived = true;
    if (advertisingId == ZeroAdvertisingId) {
        SetAdvertisingId("");
        return;
    }
    // Stored before the event is raised, so a handler can read the new id through AdvertisingId().
    SetAdvertisingId(advertisingId);
    AdvertisingIdReceived.Raise();
}

// ---- Persisted values ------------------------------------------------------------------------

DateTime KesGmConfig::ReadDate(const char* key) {
    // A missing or unreadable date counts as now and is not written back, so each such read gives
    // a later moment.
    if (auto date = ParseDate(Prefs::GetString(key))) return *date;
    return DateTime::UtcNow();
}

DateTime KesGmConfig::InitialLaunchTime() const { return ReadDate(InitialLaunchTimeKey); }
// The device clock is already UTC, so the conversion before formatting is the identity.
void KesGmConfig::SetInitialLaunchTime(DateTime time) {
    Prefs::SetString(InitialLaunchTimeKey, FormatLongDate(time));
}
DateTime KesGmConfig::LastActiveAt() const { return ReadDate(LastActiveAtKey); }
void KesGmConfig::SetLastActiveAt(DateTime utc) { Prefs::SetString(LastActiveAtKey, FormatLongDate(utc)); }
bool KesGmConfig::IsAttributionUpdated() const { return Flag(IsAttributionUpdatedKey); }
void KesGmConfig::SetIsAttributionUpdated(bool value) { SetFlag(IsAttributionUpdatedKey, value); }
std::string KesGmConfig::PushToken() const { return Prefs::GetString(PushTokenKey); }
void KesGmConfig::SetPushToken(const std::string& token) { Prefs::SetString(PushTokenKey, token); }
bool KesGmConfig::IsPushTokenSent() const { return Flag(IsPushTokenSentKey); }
void KesGmConfig::SetIsPushTokenSent(bool value) { SetFlag(IsPushTokenSentKey, value); }
std::string KesGmConfig::SavedDeviceId() const { return Prefs::GetString(DeviceIdKey); }
void KesGmConfig::SetSavedDeviceId(const std::string& id) { Prefs::SetString(DeviceIdKey, id); }
bool KesGmConfig::IsAdvertisingIdUpdated() const { return Flag(AdvertisingIdUpdatedKey); }
void KesGmConfig::SetIsAdvertisingIdUpdated(bool value) { SetFlag(AdvertisingIdUpdatedKey, value); }
std::string KesGmConfig::AdvertisingId() const { return Prefs::GetString(AdvertisingIdKey); }
void KesGmConfig::SetAdvertisingId(const std::string& id) { Prefs::SetString(AdvertisingIdKey, id); }

// ---- Date form -------------------------------------------------------------------------------

std::string KesGmConfig::FormatLongDate(DateTime date) {
    return fmt::format("{:02} {} {:04}", date.Day(), kMonths[static_cast<size_t>(date.Month() - 1)],
                       date.Year());
}

std::optional<DateTime> KesGmConfig::ParseDate(std::string_view text) {
    // The text is cut at its first and last space: "05 March 2024" splits at 2 and 8, leaving
    // "March" between them. Fewer than two spaces give nothing, and extra spaces end up in the
    // month name, which then matches no month.
    const size_t first = text.find(' '), second = text.rfind(' ');
    if (first == std::string_view::npos || second == first) return std::nullopt;
    const std::string_view monthName = text.substr(first + 1, second - first - 1);
    for (size_t m = 0; m < kMonths.size(); ++m)
        if (EqualsIgnoreCase(monthName, kMonths[m]))
            return Date(Number(text.substr(second + 1)), static_cast<int>(m + 1),
                        Number(text.substr(0, first)));
    return std::nullopt;
}
