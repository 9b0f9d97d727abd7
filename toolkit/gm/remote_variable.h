// A named value that components hold as a field: it starts at its default and takes the remote
// value from KesGm::RemoteSettings() each time the settings arrive.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "toolkit/utils/kes_log.h"

class RemoteVariable {
public:
    virtual ~RemoteVariable();
    RemoteVariable(const RemoteVariable&) = delete;
    RemoteVariable& operator=(const RemoteVariable&) = delete;

    // Raised each time the value is taken from the settings.
    Event<> ValueUpdated;
    bool IsUpdated = false;

    virtual std::string ConvertToString() const = 0;
    std::string ToString() const { return ConvertToString(); }
    operator std::string() const { return ConvertToString(); }

protected:
    explicit RemoteVariable(std::string key);
    // The typed constructors call it last: the first update needs the whole object.
    void Bind();
    // Takes the value from the provider's typed getter.
    virtual void UpdateValue() = 0;

    std::string RemoteKey;

private:
    KesLog _log{"RemoteVariable", DebugLevels::Info};
    bool _subscribed = false;

    void TryToUpdate(bool success);
};

// The value and default of one type.
template <typename T>
class RemoteValue : public RemoteVariable {
public:
    const T& Default() const { return DefaultValue; }
    const T& Get() const { return Value; }
    operator T() const { return Value; }

protected:
    RemoteValue(std::string key, T defaultValue)
        : RemoteVariable(std::move(key)), DefaultValue(defaultValue), Value(std::move(defaultValue)) {}

    T DefaultValue;
    T Value;
};

class RemoteInt final : public RemoteValue<int> {
public:
    RemoteInt(std::string key, int defaultValue);
    std::string ConvertToString() const override;

protected:
    void UpdateValue() override;
};

class RemoteBool final : public RemoteValue<bool> {
public:
    RemoteBool(std::string key, bool defaultValue);
    std::string ConvertToString() const override;  // "True" or "False"

protected:
    void UpdateValue() override;
};

class RemoteFloat final : public RemoteValue<float> {
public:
    RemoteFloat(std::string key, float defaultValue);
    std::string ConvertToString() const override;  // shortest text that reads back the same float

protected:
    void UpdateValue() override;
};

class RemoteString final : public RemoteValue<std::string> {
public:
    RemoteString(std::string key, std::string defaultValue);
    std::string ConvertToString() const override;

protected:
    void UpdateValue() override;
};
