// Compact number texts for scores and coins: 12345 reads 12.3K, 1560000 reads 1.5M. Values are
// cut, never rounded up, to one decimal; below 10000 the whole number is grouped in threes.
// Every "," of the result becomes "." (the group separator here is ",", so 1234 reads 1.234).
#pragma once

#include <cstdint>
#include <string>

class KiloFormatter {
public:
    KiloFormatter() = delete;

    // K, M and B.
    static std::string KiloFormat(int32_t num);
    // K, M, B and T.
    static std::string KiloFormat(int64_t num);
};
