// JSON values for the whole project: a reader into plain values (bad text reads as nothing, never
// throws) and the writer back to text. The record serializer is json_record.h, so the many files
// that only read and write values compile without the JSON library's headers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class JsonValue;

enum class JsonKind { Null, Bool, Int, Double, String, List, Dict };

using JsonList = std::vector<JsonValue>;

// A string-keyed map that keeps insertion order. Setting an existing key replaces its value in place.
class JsonDict {
public:
    using Entry = std::pair<std::string, JsonValue>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Null when the key is absent; a key holding JSON null is present and points at a null value.
    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    bool Contains(std::string_view key) const;
    void Set(std::string key, JsonValue value);
    bool Remove(std::string_view key);

    size_t Size() const;
    bool Empty() const;
    const_iterator begin() const;
    const_iterator end() const;

    // Order-sensitive: the same entries in another order compare unequal.
    bool operator==(const JsonDict& other) const;

private:
    std::vector<Entry> _entries;
    std::map<std::string, size_t, std::less<>> _index;
};

// One JSON value: null (absent), bool, 64-bit integer, double, string, list or dict.
class JsonValue {
public:
    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool v) : _value(v) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonValue(T v) {
        // An unsigned value beyond int64 keeps its magnitude as a double, as the reader does.
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
            if (v > static_cast<T>(std::numeric_limits<int64_t>::max())) {
                _value = static_cast<double>(v);
                return;
            }
        }
        _value = static_cast<int64_t>(v);
    }
    template <std::floating_point T>
    JsonValue(T v) : _value(static_cast<double>(v)) {}
    JsonValue(const char* v) : _value(std::string(v)) {}
    JsonValue(std::string_view v) : _value(std::string(v)) {}
    JsonValue(std::string v) : _value(std::move(v)) {}
    JsonValue(JsonList v) : _value(std::move(v)) {}
    JsonValue(JsonDict v) : _value(std::move(v)) {}

    JsonKind Kind() const { return static_cast<JsonKind>(_value.index()); }
    bool IsNull() const { return Kind() == JsonKind::Null; }
    bool IsBool() const { return Kind() == JsonKind::Bool; }
    bool IsInt() const { return Kind() == JsonKind::Int; }
    bool IsDouble() const { return Kind() == JsonKind::Double; }
    bool IsNumber() const { return IsInt() || IsDouble(); }
    bool IsString() const { return Kind() == JsonKind::String; }
    bool IsList() const { return Kind() == JsonKind::List; }
    bool IsDict() const { return Kind() == JsonKind::Dict; }

    // Exact-kind reads: nothing when the value is of another kind. TryDouble also takes an integer.
    std::optional<bool> TryBool() const;
    std::optional<int64_t> TryInt() const;
    std::optional<double> TryDouble() const;
    const std::string* TryString() const;
    const JsonList* TryList() const;
    const JsonDict* TryDict() const;

    bool AsBool(bool fallback = false) const { return TryBool().value_or(fallback); }
    int64_t AsInt(int64_t fallback = 0) const { return TryInt().value_or(fallback); }
    double AsDouble(double fallback = 0.0) const { return TryDouble().value_or(fallback); }
    std::string AsString(std::string_view fallback = {}) const;

    // A dict's value for the key, a list's element; a shared null value when there is none.
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](size_t index) const;

    // The value as log text: integers in decimal digits, doubles in the shortest form that reads
    // back to the same double ("0.1", "5", "1e+20"), bools as "true"/"false" (JSON spelling, not
    // capitalised), strings as they are, null as "", lists and dicts as compact JSON.
    std::string ToText() const;

    bool operator==(const JsonValue& other) const = default;

private:
    // The alternatives' order matches JsonKind.
    std::variant<std::monostate, bool, int64_t, double, std::string, JsonList, JsonDict> _value;
};

// Defined here: the entries' element type must be complete.
inline size_t JsonDict::Size() const { return _entries.size(); }
inline bool JsonDict::Empty() const { return _entries.empty(); }
inline JsonDict::const_iterator JsonDict::begin() const { return _entries.begin(); }
inline JsonDict::const_iterator JsonDict::end() const { return _entries.end(); }

// Nesting deeper than this reads as nothing, so hostile text cannot exhaust the stack.
inline constexpr int kJsonMaxDepth = 512;

// Reads one JSON value. A number without '.', 'e' or 'E' becomes an int64 when it fits and a
// double otherwise; any other number a double. Text that is not exactly one JSON value (empty,
// truncated, trailing garbage, a NUL byte anywhere, invalid UTF-8, too deep) reads as nothing;
// `error`, when given, then receives the reason. Never throws.
std::optional<JsonValue> ReadJson(std::string_view text, std::string* error = nullptr);

// JSON text of the value; dict keys in their order. A non-finite double is written as null.
std::string WriteJson(const JsonValue& value, bool pretty = false);
