/*
 * Parses setting texts strictly: blanks around the text are dropped, and what remains must be
 * consumed whole or the result is empty. The integer and floating-point parsers share ParseWhole,
 * while flags are compared as lower-case words.
 */
#include "toolkit/gm/value_conversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
    text = Trim(text);
    // std::from_chars accepts a leading minus but not a plus, so the plus is removed here.
    if (text.starts_with('+')) text.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects "12abc", where parsing stops after 12, and ec reports a number out of
    // range for T.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int64_t> ValueConversion::ParseInteger(std::string_view text) {
    return ParseWhole<int64_t>(text);
}
std::optional<double> ValueConversion::ParseNumber(std::string_view text) { return ParseWhole<double>(text); }

std::optional<bool> ValueConversion::ParseBool(std::string_view text) {
    std::string lower(Trim(text));
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}
