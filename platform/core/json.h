// JSON for the whole project: a reader into plain values (bad text reads as nothing, never throws)
// and a record serializer that maps struct fields to keys in declaration order. Built on nlohmann-json.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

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

// The same value as an nlohmann tree and back (back is total: every tree has a JsonValue).
nlohmann::ordered_json ToOrderedJson(const JsonValue& value);
JsonValue FromOrderedJson(const nlohmann::ordered_json& tree);

// Parses text into an nlohmann tree with the reader's rules on depth; nothing on bad text.
std::optional<nlohmann::ordered_json> ReadOrderedJson(std::string_view text, std::string* error = nullptr);

// ---- Record serializer -------------------------------------------------------------------------

// Thrown inside the serializer when a key holds the wrong type; the public functions below catch
// it. The message names the key path, e.g. `key "items[2].count": expected an integer, got a string`.
class JsonRecordError : public std::runtime_error {
public:
    JsonRecordError(std::string path, std::string problem);
    const std::string& Path() const { return _path; }
    const std::string& Problem() const { return _problem; }
    // The same problem one level further out: "count" under "items[2]" becomes "items[2].count".
    JsonRecordError Under(std::string_view segment) const;

private:
    std::string _path;
    std::string _problem;
};

namespace json_detail {

template <typename J>
std::string TypeName(const J& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a bool";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a number with a fraction";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

template <typename J>
[[noreturn]] void Mismatch(const J& j, std::string_view expected) {
    throw JsonRecordError({}, "expected " + std::string(expected) + ", got " + TypeName(j));
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct IsStringMap : std::false_type {};
template <typename T, typename C, typename A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
concept PlainInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// The double whose shortest decimal form equals the float's (0.1f becomes 0.1).
double FloatAsDouble(float v);

// Reads strictly: an integer field takes only an integer that fits, a bool only a bool, a string
// only a string; anything else throws JsonRecordError.
template <typename J, typename T>
void ReadValue(const J& j, T& out) {
    if constexpr (std::same_as<T, bool>) {
        if (!j.is_boolean()) Mismatch(j, "a bool");
        out = j.template get<bool>();
    } else if constexpr (PlainInteger<T>) {
        if (!j.is_number_integer()) Mismatch(j, "an integer");
        bool fits = j.is_number_unsigned() ? std::in_range<T>(j.template get<uint64_t>())
                                           : std::in_range<T>(j.template get<int64_t>());
        if (!fits) throw JsonRecordError({}, "integer " + j.dump() + " is out of range");
        out = j.template get<T>();
    } else if constexpr (std::floating_point<T>) {
        if (!j.is_number()) Mismatch(j, "a number");
        out = j.template get<T>();
    } else if constexpr (std::same_as<T, std::string>) {
        if (!j.is_string()) Mismatch(j, "a string");
        out = j.template get_ref<const std::string&>();
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            ReadValue(j, inner);
            out = std::move(inner);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Mismatch(j, "an array");
        T items;
        items.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            try {
                ReadValue(j[i], item);
            } catch (const JsonRecordError& e) {
                throw e.Under("[" + std::to_string(i) + "]");
            }
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) Mismatch(j, "an object");
        T items;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type item{};
            try {
                ReadValue(it.value(), item);
            } catch (const JsonRecordError& e) {
                throw e.Under(it.key());
            }
            items[it.key()] = std::move(item);
        }
        out = std::move(items);
    } else {
        // Records (their from_json below), enums and anything with its own nlohmann adapter.
        j.get_to(out);
    }
}

template <typename J, typename T>
J WriteValue(const T& v) {
    if constexpr (std::same_as<T, float>) {
        // A float written through double would print its binary noise (0.1f as 0.100000001...).
        return J(FloatAsDouble(v));
    } else if constexpr (IsOptional<T>::value) {
        return v ? WriteValue<J>(*v) : J(nullptr);
    } else if constexpr (IsVector<T>::value) {
        J items = J::array();
        for (const auto& item : v) items.push_back(WriteValue<J>(item));
        return items;
    } else if constexpr (IsStringMap<T>::value) {
        J items = J::object();
        for (const auto& [key, item] : v) items[key] = WriteValue<J>(item);
        return items;
    } else {
        return J(v);
    }
}

template <typename J>
void RequireObject(const J& j) {
    if (!j.is_object()) Mismatch(j, "an object");
}

// A missing key, or one holding null, leaves the field as it was.
template <typename J, typename T>
void ReadField(const J& j, const char* key, T& field) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    try {
        ReadValue(*it, field);
    } catch (const JsonRecordError& e) {
        throw e.Under(key);
    } catch (const nlohmann::json::exception& e) {
        throw JsonRecordError(key, e.what());
    }
}

template <typename J>
using EnableIfJson = std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int>;

}  // namespace json_detail

#define JSON_RECORD_WRITE_FIELD(field) j[#field] = ::json_detail::WriteValue<BasicJsonType>(v.field);
#define JSON_RECORD_READ_FIELD(field) ::json_detail::ReadField(j, #field, v.field);

// Inside a struct: JSON_RECORD(Type, field1, field2, ...) makes it convertible to and from
// nlohmann json (plain or ordered); keys are the field names, written in the order listed.
#define JSON_RECORD(Type, ...)                                                          \
    template <typename BasicJsonType, ::json_detail::EnableIfJson<BasicJsonType> = 0>   \
    friend void to_json(BasicJsonType& j, const Type& v) {                              \
        j = BasicJsonType::object();                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(JSON_RECORD_WRITE_FIELD, __VA_ARGS__)) \
    }                                                                                   \
    template <typename BasicJsonType, ::json_detail::EnableIfJson<BasicJsonType> = 0>   \
    friend void from_json(const BasicJsonType& j, Type& v) {                            \
        ::json_detail::RequireObject(j);                                                \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(JSON_RECORD_READ_FIELD, __VA_ARGS__))  \
    }

// The same for a struct one cannot edit; place it at namespace scope, in the type's namespace.
#define JSON_RECORD_OUTSIDE(Type, ...)                                                  \
    template <typename BasicJsonType, ::json_detail::EnableIfJson<BasicJsonType> = 0>   \
    inline void to_json(BasicJsonType& j, const Type& v) {                              \
        j = BasicJsonType::object();                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(JSON_RECORD_WRITE_FIELD, __VA_ARGS__)) \
    }                                                                                   \
    template <typename BasicJsonType, ::json_detail::EnableIfJson<BasicJsonType> = 0>   \
    inline void from_json(const BasicJsonType& j, Type& v) {                            \
        ::json_detail::RequireObject(j);                                                \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(JSON_RECORD_READ_FIELD, __VA_ARGS__))  \
    }

namespace json_detail {
std::string Dump(const nlohmann::ordered_json& j, bool pretty);
}

// JSON text of a record (or a vector/map of them); pretty text is indented by four spaces.
template <typename T>
std::string ToJson(const T& value, bool pretty = false) {
    return json_detail::Dump(json_detail::WriteValue<nlohmann::ordered_json>(value), pretty);
}

// Reads text over `into`: keys present replace fields, missing keys keep what `into` holds. On
// malformed text or a wrong-typed key it returns false, leaves `into` unchanged and, when `error`
// is given, stores the reason (naming the key).
template <typename T>
bool FromJsonOverwrite(std::string_view text, T& into, std::string* error = nullptr) {
    auto tree = ReadOrderedJson(text, error);
    if (!tree) return false;
    try {
        T copy = into;
        json_detail::ReadValue(*tree, copy);
        into = std::move(copy);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// A fresh record from text, starting from the type's defaults; nothing on failure.
template <typename T>
std::optional<T> FromJson(std::string_view text, std::string* error = nullptr) {
    T value{};
    if (!FromJsonOverwrite(text, value, error)) return std::nullopt;
    return value;
}
