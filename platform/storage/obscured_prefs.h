// The obscured, tamper-resistant preference store: values sealed with libsodium and kept in
// Prefs under hashed names; and in-memory value holders that keep the plain value out of memory.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/event.h"

// Each value is sealed with XChaCha20-Poly1305 under a key derived from the device id and the
// salt setting; the key name and the value's type are part of what is authenticated, so an
// edited, swapped or retyped entry reads as missing (and raises DataTampered), never as a value;
// it is moved aside in Prefs (Prefs::MoveAside, "unauthenticated"), so a later write keeps it.
class ObscuredPrefs {
public:
    // A missing key, a key holding another type or a tampered entry reads as the fallback.
    static void SetInt(std::string_view key, int32_t value);
    static int32_t GetInt(std::string_view key, int32_t fallback = 0);
    static void SetLong(std::string_view key, int64_t value);
    static int64_t GetLong(std::string_view key, int64_t fallback = 0);
    // The bit pattern is kept (NaN payloads, -0.0f).
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static void SetBool(std::string_view key, bool value);
    static bool GetBool(std::string_view key, bool fallback = false);
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view fallback = {});

    // True when an entry of any type is stored under the key and authenticates.
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void Save();

    // Raised with the key name each time an entry under it fails authentication.
    static inline Event<const std::string&> DataTampered;

    // The store key is derived from Application::DeviceUniqueIdentifier() and the setting
    // "prefs.obscuredSalt" (config/game.json holds it), read on each call. Entries written under
    // another device id are not seen; under another salt they read as tampered. A missing salt is
    // a PrefsError: a key made without one would turn every stored value into "tampered".
    static constexpr std::string_view SaltSetting = "prefs.obscuredSalt";

    // The name the entry of a key has in Prefs (a keyed hash of the key, in hex).
    static std::string StoredName(std::string_view key);

    // A plain Prefs entry beside the values: a keyed check value of the device id they are sealed
    // under. The first use in a data folder compares it with the current id and, when they
    // differ, logs one warning (the values stay, unreadable with this id) before taking the new one.
    static constexpr std::string_view SealCheckKey = "obscuredPrefsSealCheck";
};

namespace obscured_detail {
// Fresh random bytes for a holder's mask.
void RandomBytes(void* out, size_t size);
}  // namespace obscured_detail

// A plain value held XOR-ed with a random per-instance mask; converts to and from T bit-exactly.
template <typename T, typename Bits>
class ObscuredValue {
    static_assert(sizeof(T) == sizeof(Bits));

public:
    ObscuredValue(T value = T{}) {  // NOLINT: converts from the plain value like the plain type
        obscured_detail::RandomBytes(&_mask, sizeof _mask);
        SetValue(value);
    }
    ObscuredValue& operator=(T value) {
        SetValue(value);
        return *this;
    }
    operator T() const { return Value(); }  // NOLINT: reads as the plain value

    T Value() const { return std::bit_cast<T>(static_cast<Bits>(_stored ^ _mask)); }
    void SetValue(T value) { _stored = static_cast<Bits>(std::bit_cast<Bits>(value) ^ _mask); }

private:
    Bits _mask{};
    Bits _stored{};
};

using ObscuredInt = ObscuredValue<int32_t, uint32_t>;
using ObscuredLong = ObscuredValue<int64_t, uint64_t>;
using ObscuredFloat = ObscuredValue<float, uint32_t>;
using ObscuredBool = ObscuredValue<bool, uint8_t>;

// A string held XOR-ed with a random per-instance key stream.
class ObscuredString {
public:
    ObscuredString(std::string_view value = {});  // NOLINT: converts from the plain value
    ObscuredString(const char* value) : ObscuredString(std::string_view(value)) {}         // NOLINT
    ObscuredString(const std::string& value) : ObscuredString(std::string_view(value)) {}  // NOLINT
    ObscuredString& operator=(std::string_view value) {
        SetValue(value);
        return *this;
    }
    ObscuredString& operator=(const std::string& value) { return *this = std::string_view(value); }
    ObscuredString& operator=(const char* value) { return *this = std::string_view(value); }
    operator std::string() const { return Value(); }  // NOLINT: reads as the plain value

    std::string Value() const;
    void SetValue(std::string_view value);
    size_t Size() const { return _stored.size(); }

    friend bool operator==(const ObscuredString& a, const std::string& b) { return a.Value() == b; }
    friend bool operator==(const ObscuredString& a, const char* b) { return a.Value() == b; }
    friend bool operator==(const ObscuredString& a, const ObscuredString& b) {
        return a.Value() == b.Value();
    }

private:
    std::array<unsigned char, 16> _mask{};
    std::string _stored;
};
