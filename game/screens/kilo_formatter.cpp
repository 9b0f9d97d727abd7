#include "game/screens/kilo_formatter.h"

#include <algorithm>
#include <array>

namespace {

struct Unit {
    uint64_t divisor;
    char letter;
};

// "N0": digits grouped in threes with ",".
std::string Grouped(int64_t num) {
    const bool negative = num < 0;
    std::string digits = std::to_string(negative ? -num : num);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return negative ? "-" + digits : digits;
}

// "{0:0.#}" of magnitude / divisor, cut to one decimal, then the unit letter.
std::string WithUnit(uint64_t magnitude, const Unit& unit) {
    const uint64_t tenths = magnitude / (unit.divisor / 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + unit.letter;
}

template <size_t N>
std::string Format(int64_t num, const std::array<Unit, N>& units) {
    if (num > -10000 && num < 10000) {
        std::string text = Grouped(num);
        std::replace(text.begin(), text.end(), ',', '.');
        return text;
    }
    // The magnitude of the smallest value does not fit the signed type.
    const uint64_t magnitude =
        num < 0 ? uint64_t{0} - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
    for (const Unit& unit : units)
        if (magnitude >= unit.divisor) return (num < 0 ? "-" : "") + WithUnit(magnitude, unit);
    return {};  // not reached: the last unit is K and the magnitude is at least 10000
}

constexpr std::array<Unit, 3> kIntUnits{{{1'000'000'000, 'B'}, {1'000'000, 'M'}, {1'000, 'K'}}};
constexpr std::array<Unit, 4> kLongUnits{
    {{1'000'000'000'000, 'T'}, {1'000'000'000, 'B'}, {1'000'000, 'M'}, {1'000, 'K'}}};

}  // namespace

std::string KiloFormatter::KiloFormat(int32_t num) { return Format(num, kIntUnits); }
std::string KiloFormatter::KiloFormat(int64_t num) { return Format(num, kLongUnits); }
