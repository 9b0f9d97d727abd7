// Compact number texts for scores and coins: 12345 reads 12.3K, 1560000 reads 1.5M. Values are
// cut, never rounded up, to one decimal; below 10000 the whole number is grouped in threes with
// the locale's group separator. Every "," of the result then becomes ".", so a locale grouping
// with "," reads 1.234, one grouping with a blank keeps it (fr_FR: 1 234), and a decimal comma
// reads as a point (12.3K).
#pragma once

#include <cstdint>
#include <string>

#include "platform/device/number_format.h"

class KiloFormatter {
public:
    KiloFormatter() = delete;

    // K, M and B, in the player's locale.
    static std::string KiloFormat(int32_t num);
    // K, M, B and T, in the player's locale.
    static std::string KiloFormat(int64_t num);
    // The same in a given locale's numbers.
    static std::string KiloFormat(int32_t num, const NumberFormat& format);
    static std::string KiloFormat(int64_t num, const NumberFormat& format);
};
