/*
 * Finds the separators of the player's locale and groups digits with them. Current picks the
 * locale's name from the environment, has OfLocale read its conventions, and keeps the result for
 * the whole process. Grouped then works on whichever format it is called on.
 */
#include "platform/device/number_format.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>

#include "platform/core/log.h"

namespace {

// The locale LC_NUMERIC takes from the environment.
std::string NumericLocaleName() {
    // A variable set to an empty string counts as unset, and the next is tried.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "C";
}

}  // namespace

std::optional<NumberFormat> NumberFormat::OfLocale(const std::string& name) {
    const locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!locale) return std::nullopt;
    // localeconv answers for the thread's locale; borrowed for the read only.
    const locale_t previous = ::uselocale(locale);
    const lconv* conventions = std::localeconv();
    // The strings are copied here because the conventions may not outlive the locale, which is
    // freed below. An empty separator leaves the default in place.
    NumberFormat format;
    if (conventions->decimal_point && *conventions->decimal_point)
        format.decimalPoint = conventions->decimal_point;
    if (conventions->thousands_sep && *conventions->thousands_sep)
        format.groupSeparator = conventions->thousands_sep;
    ::uselocale(previous);
    ::freelocale(locale);
    return format;
}

const NumberFormat& NumberFormat::Current() {
    static const NumberFormat current = [] {
        const std::string name = NumericLocaleName();
        if (std::optional<NumberFormat> format = OfLocale(name)) return *format;
        Log::Plain("Numbers: the locale " + name + " is not installed; numbers are written as 1,234.5");
        return NumberFormat{};
    }();
    return current;
}

std::string NumberFormat::Grouped(std::string_view digits) const {
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: in "1234567" at i = 1
        // (six left) and i = 4 (three left). A sign would count as a digit, so pass digits only.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += groupSeparator;
        text += digits[i];
    }
    return text;
}
