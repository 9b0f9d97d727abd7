// Compact score texts: cut (never rounded up) to one decimal, the decimal dropped when it is 0,
// grouped below 10000 with the locale's separator, every "," turned into a point, both widths
// down to their smallest; in real installed locales, and in the player's one from the
// environment.
#include "game/screens/kilo_formatter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The invariant form, as the C locale gives it: "." and ",".
const NumberFormat kInvariant{};

TEST(KiloFormatter, IntsReadAsGroupedDigitsThenThousandsMillionsAndBillions) {
    struct Case {
        int32_t num;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {1234, "1.234"},
        {9999, "9.999"},
        {10000, "10K"},
        {10050, "10K"},
        {10099, "10K"},
        {10100, "10.1K"},
        {12345, "12.3K"},
        {999999, "999.9K"},
        {1000000, "1M"},
        {1560000, "1.5M"},
        {1999999, "1.9M"},
        {999999999, "999.9M"},
        {1000000000, "1B"},
        {INT32_MAX, "2.1B"},
        {-1, "-1"},
        {-1234, "-1.234"},
        {-9999, "-9.999"},
        {-10000, "-10K"},
        {-12345, "-12.3K"},
        {-1560000, "-1.5M"},
        {INT32_MIN, "-2.1B"},
    };
    for (const Case& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.num, kInvariant), c.text) << c.num;
}

TEST(KiloFormatter, LongsAddTrillions) {
    struct Case {
        int64_t num;
        const char* text;
    };
    const Case cases[] = {
        {int64_t{1450}, "1.450"},          {int64_t{12345}, "12.3K"},      {int64_t{2147483647}, "2.1B"},
        {int64_t{999999999999}, "999.9B"}, {int64_t{1000000000000}, "1T"}, {int64_t{1999999999999}, "1.9T"},
        {INT64_MAX, "9223372T"},           {int64_t{-9999}, "-9.999"},     {int64_t{-10000}, "-10K"},
        {INT64_MIN, "-9223372T"},
    };
    for (const Case& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.num, kInvariant), c.text) << c.num;
}

// Each locale's own group separator, with only "," turned into a point; a decimal comma reads
// as a point too. scripts/install-deps generates these locales; where one is missing its case
// is skipped, saying so.
struct LocaleCase {
    const char* locale;
    const char* grouped;    // 1234
    const char* negative;   // -1234
    const char* thousands;  // 12345
    const char* millions;   // 1560000
};

// Test names carry the locale, not the bytes of the case.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.locale; }

class KiloFormatterLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(KiloFormatterLocale, GroupsWithTheLocalesSeparatorAndTurnsOnlyCommasIntoPoints) {
    const LocaleCase& c = GetParam();
    const std::optional<NumberFormat> format = NumberFormat::OfLocale(c.locale);
    if (!format)
        GTEST_SKIP() << "the locale " << c.locale << " is not installed (scripts/install-deps makes it)";
    EXPECT_EQ(KiloFormatter::KiloFormat(int32_t{1234}, *format), c.grouped);
    EXPECT_EQ(KiloFormatter::KiloFormat(int32_t{-1234}, *format), c.negative);
    EXPECT_EQ(KiloFormatter::KiloFormat(int64_t{1234}, *format), c.grouped);
    EXPECT_EQ(KiloFormatter::KiloFormat(int32_t{12345}, *format), c.thousands);
    EXPECT_EQ(KiloFormatter::KiloFormat(int32_t{1560000}, *format), c.millions);
    EXPECT_EQ(KiloFormatter::KiloFormat(int32_t{999}, *format), "999");
}

// fr_FR groups with a narrow no-break space (U+202F) and writes a decimal comma; de_CH groups
// with an apostrophe (U+2019); de_DE with "."; en_US and C with ",".
INSTANTIATE_TEST_SUITE_P(
    InstalledLocales, KiloFormatterLocale,
    ::testing::Values(LocaleCase{"C", "1.234", "-1.234", "12.3K", "1.5M"},
                      LocaleCase{"en_US.UTF-8", "1.234", "-1.234", "12.3K", "1.5M"},
                      LocaleCase{"de_DE.UTF-8", "1.234", "-1.234", "12.3K", "1.5M"},
                      LocaleCase{"fr_FR.UTF-8", "1\u202f234", "-1\u202f234", "12.3K", "1.5M"},
                      LocaleCase{"de_CH.UTF-8", "1\u2019234", "-1\u2019234", "12.3K", "1.5M"}),
    [](const ::testing::TestParamInfo<LocaleCase>& param) {
        std::string name = param.param.locale;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The player's locale is LC_NUMERIC's: LC_ALL, else LC_NUMERIC, else LANG.
TEST(KiloFormatter, ThePlayersFormatComesFromTheEnvironmentAsLcNumericDoes) {
    if (!NumberFormat::OfLocale("fr_FR.UTF-8") || !NumberFormat::OfLocale("de_CH.UTF-8"))
        GTEST_SKIP() << "fr_FR.UTF-8 or de_CH.UTF-8 is not installed (scripts/install-deps makes them)";
    ::unsetenv("LC_ALL");
    ::setenv("LC_NUMERIC", "fr_FR.UTF-8", 1);
    ::setenv("LANG", "de_CH.UTF-8", 1);
    EXPECT_EQ(KiloFormatter::KiloFormat(int32_t{1234}), "1\u202f234");
    EXPECT_EQ(KiloFormatter::KiloFormat(int64_t{-1234}), "-1\u202f234");
}

TEST(NumberFormat, ALocaleThatIsNotInstalledIsNothingAndTheCLocaleIsTheInvariantForm) {
    EXPECT_FALSE(NumberFormat::OfLocale("xx_NOWHERE.UTF-8"));
    const std::optional<NumberFormat> c = NumberFormat::OfLocale("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->decimalPoint, ".");
    EXPECT_EQ(c->groupSeparator, ",");
    EXPECT_EQ(c->Grouped("1234567"), "1,234,567");
    EXPECT_EQ(c->Grouped("123"), "123");
}

}  // namespace
