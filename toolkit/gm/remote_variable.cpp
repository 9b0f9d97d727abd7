/*
 * Keeps a typed value in step with the remote settings. Each typed constructor calls Bind, which
 * tries an update at once and then subscribes TryToUpdate to later arrivals. TryToUpdate checks
 * that the key exists, lets the type's UpdateValue fetch the value, and then raises ValueUpdated.
 */
#include "toolkit/gm/remote_variable.h"

#include <fmt/format.h>

#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_remote_settings_provider.h"

RemoteVariable::RemoteVariable(std::string key) : RemoteKey(std::move(key)) {}

RemoteVariable::~RemoteVariable() {
    // The subscription points at this object, so it has to end before the object does. A variable
    // with an empty key never subscribed and skips this.
    if (_subscribed)
        KesGm::RemoteSettings().RemoteSettingsReceived.Unsubscribe(this, &RemoteVariable::TryToUpdate);
}

void RemoteVariable::Bind() {
    if (RemoteKey.empty()) return;
    // Covers a variable created after the settings arrived. If they have not, the call returns
    // early and the default stays until the event.
    TryToUpdate(true);
    KesGm::RemoteSettings().RemoteSettingsReceived.Subscribe(this, &RemoteVariable::TryToUpdate);
    _subscribed = true;
}

// The event's flag is ignored; the provider's IsRemoteSettingsReceived decides, and the provider
// sets it before raising the event.
void RemoteVariable::TryToUpdate(bool) {
    KesRemoteSettingsProvider& provider = KesGm::RemoteSettings();
    if (!provider.IsRemoteSettingsReceived) return;
    // A missing key leaves Value, IsUpdated and the listeners untouched, so an earlier value
    // survives.
    if (!provider.HasKey(RemoteKey)) {
        _log.Error("Key: '" + RemoteKey + "' does not exist in VeskRemoteSettings.");
        return;
    }
    UpdateValue();
    // Set before the event, so handlers see the new value and the flag together.
    IsUpdated = true;
    ValueUpdated.Raise();
}

RemoteInt::RemoteInt(std::string key, int defaultValue) : RemoteValue(std::move(key), defaultValue) {
    Bind();
}
std::string RemoteInt::ConvertToString() const { return std::to_string(Value); }
// The fallback passed is 0, not DefaultValue; TryToUpdate gets here only for a key the provider
// has.
void RemoteInt::UpdateValue() { Value = KesGm::RemoteSettings().GetInt(RemoteKey, 0); }

RemoteBool::RemoteBool(std::string key, bool defaultValue) : RemoteValue(std::move(key), defaultValue) {
    Bind();
}
std::string RemoteBool::ConvertToString() const { return Value ? "True" : "False"; }
void RemoteBool::UpdateValue() { Value = KesGm::RemoteSettings().GetBool(RemoteKey, false); }

RemoteFloat::RemoteFloat(std::string key, float defaultValue) : RemoteValue(std::move(key), defaultValue) {
    Bind();
}
std::string RemoteFloat::ConvertToString() const { return fmt::format("{}", Value); }
void RemoteFloat::UpdateValue() { Value = KesGm::RemoteSettings().GetFloat(RemoteKey, 0.0f); }

RemoteString::RemoteString(std::string key, std::string defaultValue)
    : RemoteValue(std::move(key), std::move(defaultValue)) {
    Bind();
}
std::string RemoteString::ConvertToString() const { return Value; }
void RemoteString::UpdateValue() { Value = KesGm::RemoteSettings().GetString(RemoteKey, ""); }
