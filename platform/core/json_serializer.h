// The record serializer: records (json_record.h) to and from text (ToJson, FromJson), keys in the
// order listed, strictly typed; and JsonValue as an nlohmann tree and back. Built on
// nlohmann-json, so only the files that read or write records include it.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/json.h"
#include "platform/core/json_record.h"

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

// A type declared with JSON_RECORD (or JSON_RECORD_OUTSIDE). The visitor is a named type: clang
// 14 takes a lambda inside a requires-expression as satisfied for any type.
struct AnyFieldVisitor {
    template <typename Field>
    void operator()(const char*, const Field&) const {}
};
template <typename T>
concept Record = requires(const T& record) {
    VisitJsonFields(record, AnyFieldVisitor{});
};

}  // namespace json_detail

// Records are objects keyed by their field names: written in the listed order, read strictly, a
// missing key or null leaving its field as it was.
namespace nlohmann {
template <typename T>
requires ::json_detail::Record<T>
struct adl_serializer<T, void> {
    template <typename J>
    static void to_json(J& j, const T& record) {
        j = J::object();
        VisitJsonFields(record, [&j](const char* key, const auto& field) {
            j[key] = ::json_detail::WriteValue<J>(field);
        });
    }
    template <typename J>
    static void from_json(const J& j, T& record) {
        ::json_detail::RequireObject(j);
        VisitJsonFields(record,
                        [&j](const char* key, auto& field) { ::json_detail::ReadField(j, key, field); });
    }
};
}  // namespace nlohmann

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
