#include "game/screens/kilo_formatter.h"

#include <algorithm>
#include <array>

namespace {

struct Unit {
    uint64_t divisor;
    char letter;
};

// The magnitude of the smallest value does not fit the signed type.
uint64_t Magnitude(int64_t num) {
    return num < 0 ? uint64_t{0} - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
}

// "{0:0.#}" of magnitude / divisor, cut to one decimal, then the unit letter.
std::string WithUnit(uint64_t magnitude, const Unit& unit, const NumberFormat& format) {
    const uint64_t tenths = magnitude / (unit.divisor / 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += format.decimalPoint + std::to_string(tenths % 10);
    return text + unit.letter;
}

// Only "," is the one the game's texts cannot have: it becomes "."; any other separator stays.
std::string CommasToPoints(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

template <size_t N>
std::string Format(int64_t num, const std::array<Unit, N>& units, const NumberFormat& format) {
    const std::string sign = num < 0 ? "-" : "";
    const uint64_t magnitude = Magnitude(num);
    // "N0": the digits grouped in threes with the locale's separator.
    if (magnitude < 10000) return sign + CommasToPoints(format.Grouped(std::to_string(magnitude)));
    for (const Unit& unit : units)
        if (magnitude >= unit.divisor) return sign + CommasToPoints(WithUnit(magnitude, unit, format));
    return {};  // not reached: the last unit is K and the magnitude is at least 10000
}

constexpr std::array<Unit, 3> kIntUnits{{{1'000'000'000, 'B'}, {1'000'000, 'M'}, {1'000, 'K'}}};
constexpr std::array<Unit, 4> kLongUnits{
    {{1'000'000'000'000, 'T'}, {1'000'000'000, 'B'}, {1'000'000, 'M'}, {1'000, 'K'}}};

}  // namespace

std::string KiloFormatter::KiloFormat(int32_t num) { return KiloFormat(num, NumberFormat::Current()); }
std::string KiloFormatter::KiloFormat(int64_t num) { return KiloFormat(num, NumberFormat::Current()); }
std::string KiloFormatter::KiloFormat(int32_t num, const NumberFormat& format) {
    return Format(num, kIntUnits, format);
}
std::string KiloFormatter::KiloFormat(int64_t num, const NumberFormat& format) {
    return Format(num, kLongUnits, format);
}
