// The value type of a stat as the stat store checks it: a runtime type with a short name
// ("Int32", "Boolean", "ObservableList<Int32>"), and the invalid-cast error of a wrong type.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "toolkit/utils/date_time.h"

// A value asked for or given as another type than the stat holds.
class InvalidCastError : public std::runtime_error {
public:
    InvalidCastError() : std::runtime_error("invalid cast") {}
    explicit InvalidCastError(const std::string& message) : std::runtime_error(message) {}
};

namespace stat_detail {
// The demangled name without namespaces, for types without a name of their own below.
std::string ShortNameOf(const std::type_info& type);
}  // namespace stat_detail

// The short name of a type; containers and models add their own specialisations.
template <typename T>
struct StatTypeName {
    static std::string Get() { return stat_detail::ShortNameOf(typeid(T)); }
};
template <>
struct StatTypeName<bool> {
    static std::string Get() { return "Boolean"; }
};
template <>
struct StatTypeName<int32_t> {
    static std::string Get() { return "Int32"; }
};
template <>
struct StatTypeName<int64_t> {
    static std::string Get() { return "Int64"; }
};
template <>
struct StatTypeName<float> {
    static std::string Get() { return "Single"; }
};
template <>
struct StatTypeName<double> {
    static std::string Get() { return "Double"; }
};
template <>
struct StatTypeName<std::string> {
    static std::string Get() { return "String"; }
};
template <>
struct StatTypeName<DateTime> {
    static std::string Get() { return "DateTime"; }
};

class StatType {
public:
    // One descriptor per type for the whole process, so comparing and naming cost nothing.
    template <typename T>
    static const StatType& Of() {
        static const StatType type(typeid(T), StatTypeName<T>::Get());
        return type;
    }

    const std::string& Name() const { return _name; }
    bool NameContains(const char* fragment) const { return _name.find(fragment) != std::string::npos; }
    bool operator==(const StatType& other) const { return this == &other || *_info == *other._info; }

private:
    StatType(const std::type_info& info, std::string name) : _info(&info), _name(std::move(name)) {}
    const std::type_info* _info;
    std::string _name;
};
