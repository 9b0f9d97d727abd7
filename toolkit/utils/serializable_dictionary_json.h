// The record serializer's adapter for serializable dictionaries: the content as it is now is
// written as {"m_keys": [...], "m_values": [...]} and read back through OnAfterDeserialize.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/core/json_serializer.h"
#include "toolkit/utils/serializable_dictionary.h"

namespace nlohmann {
// A serializer of its own, as the dictionary would otherwise be written as a list of pairs.
template <typename T>
struct adl_serializer<T, std::enable_if_t<std::is_base_of_v<SerializableDictionaryRoot, T>>> {
    template <typename J>
    static void to_json(J& j, const T& dictionary) {
        const auto stored = dictionary.Export();
        j = J::object();
        j["m_keys"] = ::json_detail::WriteValue<J>(stored.m_keys);
        j["m_values"] = ::json_detail::WriteValue<J>(stored.m_values);
    }
    template <typename J>
    static void from_json(const J& j, T& dictionary) {
        ::json_detail::RequireObject(j);
        decltype(dictionary.m_keys) keys;
        decltype(dictionary.m_values) values;
        ::json_detail::ReadField(j, "m_keys", keys);
        ::json_detail::ReadField(j, "m_values", values);
        dictionary.m_keys = std::move(keys);
        dictionary.m_values = std::move(values);
        dictionary.OnAfterDeserialize();
    }
};
}  // namespace nlohmann
