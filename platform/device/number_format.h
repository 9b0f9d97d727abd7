// How the player's locale writes numbers: its decimal point and its group separator, read from
// the environment as the C library reads LC_NUMERIC (LC_ALL, else LC_NUMERIC, else LANG). A
// locale that names no separator (C, POSIX, or one that is not installed) reads as the invariant
// form, "." and ",", as the game's texts were written for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct NumberFormat {
    std::string decimalPoint = ".";
    std::string groupSeparator = ",";  // UTF-8: fr_FR's is U+202F, de_CH's U+2019

    // The numbers of an installed locale ("fr_FR.UTF-8"); nothing when it is not installed.
    static std::optional<NumberFormat> OfLocale(const std::string& name);
    // The player's, read once.
    static const NumberFormat& Current();

    // Whole digits grouped in threes from the right: "1234567" reads "1,234,567".
    std::string Grouped(std::string_view digits) const;
};
