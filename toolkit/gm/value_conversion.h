// Conversions of received JSON values to plain types, as the GM client reads remote settings and
// answer fields: numbers, numeric texts and flags where the target type allows them.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/json.h"

namespace ValueConversion {

// Texts with optional surrounding blanks and a leading sign; nothing when they do not parse whole.
std::optional<int64_t> ParseInteger(std::string_view text);
std::optional<double> ParseNumber(std::string_view text);
// "True"/"False" in any letter case.
std::optional<bool> ParseBool(std::string_view text);

// The general conversion of one value to T (bools count as 1 and 0, doubles round half to
// even); nothing when it does not convert or does not fit.
template <typename T>
std::optional<T> Convert(const JsonValue& value) {
    if constexpr (std::same_as<T, std::string>) {
        if (value.IsNull()) return std::nullopt;
        return value.ToText();
    } else if constexpr (std::same_as<T, bool>) {
        if (auto b = value.TryBool()) return *b;
        if (auto d = value.TryDouble()) return *d != 0;
        if (auto s = value.TryString()) return ParseBool(*s);
        return std::nullopt;
    } else if constexpr (std::integral<T>) {
        std::optional<int64_t> whole;
        if (auto b = value.TryBool()) {
            whole = *b ? 1 : 0;
        } else if (auto i = value.TryInt()) {
            whole = *i;
        } else if (auto d = value.TryDouble()) {
            if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) whole = static_cast<int64_t>(std::nearbyint(*d));
        } else if (auto s = value.TryString()) {
            whole = ParseInteger(*s);
        }
        if (!whole || !std::in_range<T>(*whole)) return std::nullopt;
        return static_cast<T>(*whole);
    } else if constexpr (std::floating_point<T>) {
        if (auto b = value.TryBool()) return static_cast<T>(*b ? 1 : 0);
        if (auto d = value.TryDouble()) return static_cast<T>(*d);
        if (auto s = value.TryString())
            if (auto parsed = ParseNumber(*s)) return static_cast<T>(*parsed);
        return std::nullopt;
    } else {
        static_assert(sizeof(T) == 0, "converts to integers, floating point, bool and std::string");
    }
}

}  // namespace ValueConversion
