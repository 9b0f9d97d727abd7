/*
 * Keeps the remote settings as one JSON object shared by all instances and answers typed lookups
 * from it. The init answer supplies the object, which is then stored for later runs; when the
 * status reports no internet or a failure, the stored copy is read instead. Both paths end in
 * SetRemoteSettingsReceived, and while IsRemoteSettingsReceived is false the lookups log an error
 * and return their fallback.
 */
#include "toolkit/gm/kes_gm_remote_settings.h"

#include "platform/storage/prefs.h"
#include "toolkit/gm/kes_gm_helper.h"

using ValueConversion::ParseBool;
using ValueConversion::ParseInteger;
using ValueConversion::ParseNumber;

KesGmRemoteSettings::KesGmRemoteSettings() {
    KesGm::Initialized.Subscribe(this, &KesGmRemoteSettings::OnGmInitialized);
    KesGm::StatusChanged.Subscribe(this, &KesGmRemoteSettings::OnGmStatusChanged);
}

KesGmRemoteSettings::~KesGmRemoteSettings() {
    KesGm::Initialized.Unsubscribe(this, &KesGmRemoteSettings::OnGmInitialized);
    KesGm::StatusChanged.Unsubscribe(this, &KesGmRemoteSettings::OnGmStatusChanged);
}

void KesGmRemoteSettings::OnGmInitialized(const JsonDict& parameters, const KesGmGameSettings&) {
    // The init answer is final: with both subscriptions ended, a later status change cannot put
    // the stored copy over it.
    KesGm::Initialized.Unsubscribe(this, &KesGmRemoteSettings::OnGmInitialized);
    KesGm::StatusChanged.Unsubscribe(this, &KesGmRemoteSettings::OnGmStatusChanged);
    const JsonValue* settings = parameters.Find("settings");
    if (!settings) {
        _log.Debug("Server did NOT return any RemoteSettings", "OnGmInitialized");
        SetRemoteSettingsReceived(false);
        return;
    }
    // The object travels as JSON text inside the envelope.
    const std::string text = settings->ToText();
    // Read before it is stored, so an answer that is not an object leaves the earlier stored text
    // in place.
    if (!ReadSettings(text)) {
        _log.Error("RemoteSettings are not a JSON object: " + text, "OnGmInitialized");
        SetRemoteSettingsReceived(false);
        return;
    }
    Prefs::SetString(SettingsKey, text);
    SetRemoteSettingsReceived(true);
}

void KesGmRemoteSettings::OnGmStatusChanged(KesGm::InitializationStatus status) {
    using Status = KesGm::InitializationStatus;
    // Other states leave the subscription in place, so offline mode can still start later. The
    // first match ends it, so Failed after WaitingToConnectInternet does not read the store twice.
    if (status != Status::WaitingToConnectInternet && status != Status::Failed) return;
    // The init subscription stays, so a later success replaces the stored set.
    KesGm::StatusChanged.Unsubscribe(this, &KesGmRemoteSettings::OnGmStatusChanged);
    StartOfflineMode();
}

void KesGmRemoteSettings::StartOfflineMode() {
    // Without a stored copy nothing is read and false is reported; a copy that exists still has to
    // parse.
    bool success = Prefs::HasKey(SettingsKey);
    if (success && !ReadSettings(Prefs::GetString(SettingsKey, ""))) {
        // Kept for a look, and out of the way of the next answer's copy.
        KesGmHelper::KeepUnreadable(_log, SettingsKey, "the stored RemoteSettings are not a JSON object",
                                    "StartOfflineMode");
        success = false;
    }
    SetRemoteSettingsReceived(success);
}

bool KesGmRemoteSettings::ReadSettings(std::string_view text) {
    std::optional<JsonValue> value = ReadJson(text);
    if (!value || !value->IsDict()) return false;
    // Pointers from Value and GetList lead into this object, so they must not be kept across a
    // call that replaces it.
    s_settings = *value->TryDict();
    return true;
}

const JsonValue* KesGmRemoteSettings::Value(std::string_view key) {
    if (!IsRemoteSettingsReceived) {
        _log.Error("VeskRemoteSettings did NOT received!");
        return nullptr;
    }
    const JsonValue* value = s_settings.Find(key);
    // JSON null counts as absent here, so the getters return the caller's default, whereas HasKey
    // only asks whether the key is there.
    return value && !value->IsNull() ? value : nullptr;
}

bool KesGmRemoteSettings::HasKey(std::string_view key) {
    if (!IsRemoteSettingsReceived) {
        _log.Error("VeskRemoteSettings did NOT received!");
        return false;
    }
    return s_settings.Contains(key);
}

// Present values are read from their text; one that does not parse gives 0 or false, not the default.
int32_t KesGmRemoteSettings::GetInt(std::string_view key, int32_t defaultValue) {
    const JsonValue* value = Value(key);
    if (!value) return defaultValue;
    std::optional<int64_t> parsed = ParseInteger(value->ToText());
    // "12" gives 12. "3000000000" parses as a 64-bit number but lies above 2147483647, so it gives
    // 0 and is not cut down to a wrong value.
    return parsed && std::in_range<int32_t>(*parsed) ? static_cast<int32_t>(*parsed) : 0;
}

float KesGmRemoteSettings::GetFloat(std::string_view key, float defaultValue) {
    const JsonValue* value = Value(key);
    if (!value) return defaultValue;
    // Narrowing to float keeps about seven digits: 16777217 comes back as 16777216.
    return static_cast<float>(ParseNumber(value->ToText()).value_or(0.0));
}

bool KesGmRemoteSettings::GetBool(std::string_view key, bool defaultValue) {
    const JsonValue* value = Value(key);
    if (!value) return defaultValue;
    return ParseBool(value->ToText()).value_or(false);
}

std::string KesGmRemoteSettings::GetString(std::string_view key, std::string_view defaultValue) {
    const JsonValue* value = Value(key);
    // A value that is not a string is returned as its text, not replaced by the default.
    return value ? value->ToText() : std::string(defaultValue);
}

JsonDict KesGmRemoteSettings::GetObject(std::string_view key, const JsonDict& defaultValue) {
    const JsonValue* value = Value(key);
    // Unlike the number getters, a value of the wrong kind gives the default. The result is a
    // copy, which later settings do not change.
    if (value && value->IsDict()) return *value->TryDict();
    return defaultValue;
}

const JsonList* KesGmRemoteSettings::GetList(std::string_view key) {
    const JsonValue* value = Value(key);
    if (!value) return nullptr;
    // Null stands for both a missing value and one of another kind; only the log tells them apart.
    if (!value->IsList()) {
        _log.Error("Incoming object is NOT list!!!!", "GetArray");
        return nullptr;
    }
    return value->TryList();
}
