// Settings layers and typed parsing. Values are kept as text and parsed on every read, so an
// override in any layer is seen at once and a malformed one is reported where it was read; a read
// of a number or a bool allocates nothing, so code may read its settings every frame.
#include "platform/core/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

#include "platform/core/json_serializer.h"
#include "platform/core/regular_file.h"

// POSIX leaves this declaration to the program. It is a list of "NAME=value" strings ended by a
// null pointer, needed because getenv can only answer for a name already known.
extern char** environ;

namespace {

// The source travels with the text, so that a parse error at a much later read can still name the
// file or the command line.
struct Entry {
    std::string text;
    std::string source;
};

using Layer = std::map<std::string, Entry, std::less<>>;

// The two stored layers. The environment is a third one between them, read live and not copied
// here. The maps compare with std::less<>, which lets them be searched by a string_view without
// building a string.
struct State {
    Layer overrides;  // command line and Set
    // All loaded files merged: a later file replaces the keys it names and leaves the others
    // alone.
    Layer files;
};

// Built on first use, so settings can be read while other static objects are still being set up.
State& Current() {
    static State state;
    return state;
}

// Also compared in UnknownKeyWarnings to tell what was typed from what Set stored, so the two
// names must stay different.
constexpr std::string_view kCommandLine = "command line";
constexpr std::string_view kSetByProgram = "set by the program";

// The cast to unsigned char is needed here and in the functions below: a plain char may be
// negative, for which the cctype functions are undefined.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// "GAME_" and the key in upper case, every character other than a letter or digit as '_'.
void WriteEnvironmentName(std::string_view key, char* out) {
    // The buffer must hold key.size() + 6 characters: five for the prefix and one for the
    // terminator. "assets.dir" has 10 and becomes GAME_ASSETS_DIR, 15 and the terminator. Keys
    // that differ only in case or punctuation, such as "a.b" and "a_b", share one variable.
    std::memcpy(out, "GAME_", 5);
    out += 5;
    for (char c : key)
        *out++ = std::isalnum(static_cast<unsigned char>(c))
                     ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                     : '_';
    *out = '\0';
}

// The process environment's value of the key, or null. Keys of ordinary length are named on the
// stack: settings are read every frame, and a read must not allocate.
const char* FromEnvironment(std::string_view key) {
    constexpr size_t kOnStack = 128;
    const char* value = nullptr;
    // Keys of up to 122 characters fit, since the prefix and the terminator take 6 of the 128.
    if (key.size() + 6 <= kOnStack) {
        char name[kOnStack];
        WriteEnvironmentName(key, name);
        value = std::getenv(name);
    } else {
        value = std::getenv(Settings::EnvironmentName(key).c_str());
    }
    // A variable set to empty text counts as not set, so Find goes on to the files.
    return value && *value ? value : nullptr;
}

// The winning value, not copied: overrides, then the environment, then files. It stays valid
// until the settings or the environment change; its source is named only for an error.
struct Found {
    std::string_view text;
    const Entry* entry = nullptr;  // null when the value is the environment's
};

// The order of the tests is the precedence: a key in a file gives way to its environment variable,
// and both give way to --set. An override or file entry with empty text still counts as found,
// unlike an empty variable.
std::optional<Found> Find(std::string_view key) {
    State& s = Current();
    if (auto it = s.overrides.find(key); it != s.overrides.end()) return Found{it->second.text, &it->second};
    if (const char* value = FromEnvironment(key)) return Found{value};
    if (auto it = s.files.find(key); it != s.files.end()) return Found{it->second.text, &it->second};
    return std::nullopt;
}

// The variable's name is built here, when a source is asked for, and not in Find, which has to
// stay free of allocation.
std::string SourceName(std::string_view key, const Found& found) {
    return found.entry ? found.entry->source : "environment variable " + Settings::EnvironmentName(key);
}

// Gives all getters one wording, such as: command line: key "a.b": expected a number, got "abc".
// For a secret key the value's text is left out.
[[noreturn]] void Malformed(std::string_view key, const Found& found, std::string_view expected) {
    std::string got = Settings::IsSecretKey(key) ? "a value that is hidden because the key is secret"
                                                 : "\"" + std::string(found.text) + "\"";
    throw SettingsError(SourceName(key, found) + ": key \"" + std::string(key) + "\": expected " +
                        std::string(expected) + ", got " + got);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal does not check where b ends.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The whole text must be used up: "12" and " +12 " give 12, while "12px", "1.5", empty text and a
// number too large for T give nothing. The plus sign is removed by hand because from_chars does
// not accept one.
template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Exponents are allowed, so "1e3" is 1000, and the decimal mark is a point whatever the locale.
// from_chars also reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Anything outside the eight words, "2" and empty text included, is nothing rather than false, so
// the caller can report it.
std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    for (std::string_view yes : {"true", "1", "yes", "on"})
        if (EqualsIgnoringCase(text, yes)) return true;
    for (std::string_view no : {"false", "0", "no", "off"})
        if (EqualsIgnoringCase(text, no)) return false;
    return std::nullopt;
}

constexpr std::string_view kBoolExpected = "a bool (true/false, 1/0, yes/no, on/off)";

// Turns nested objects into dotted keys: {"a": {"b": 1}} becomes the key "a.b" with the text 1. An
// empty object leaves no entry.
void Flatten(const nlohmann::ordered_json& node, const std::string& prefix, const std::string& path,
             Layer& into) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        const auto& value = it.value();
        if (value.is_object()) {
            Flatten(value, key, path, into);
        } else if (value.is_string()) {
            // Stored without the JSON quotes, so the string "5" and the number 5 read the same.
            into[key] = Entry{value.get<std::string>(), path};
        } else if (!value.is_null()) {
            // An array stays one value and is not split into keys. A null is skipped, so the key
            // keeps what an earlier file gave it.
            into[key] = Entry{json_detail::Dump(value, false), path};
        }
    }
}

// nlohmann's message quotes the text it last read, which may be part of a secret: keep only the
// position.
std::string ParsePosition(const std::string& error) {
    auto at = error.find("at line ");
    if (at == std::string::npos) return {};
    auto end = error.find(':', at);
    return " (" + error.substr(at, end == std::string::npos ? std::string::npos : end - at) + ")";
}

void LoadText(const std::string& path, const std::string& text) {
    std::string error;
    auto tree = ReadOrderedJson(text, &error);
    if (!tree) throw SettingsError(path + ": not valid JSON" + ParsePosition(error));
    if (!tree->is_object()) throw SettingsError(path + ": expected a JSON object at the top level");
    // Collected apart first, so that an exception while flattening leaves the settings in force as
    // they were.
    Layer loaded;
    Flatten(*tree, {}, path, loaded);
    for (auto& [key, entry] : loaded) Current().files[key] = std::move(entry);
}

// Nothing when the file is missing and that is allowed.
std::optional<std::string> ReadSettingsFile(const std::string& path, bool mayBeMissing) {
    try {
        return ReadRegularFile(path);
    } catch (const FileReadError& e) {
        // Only absence is forgiven. A folder in the file's place or a refused permission is an
        // error even when the file is optional.
        if (mayBeMissing && e.Error() == ENOENT) return std::nullopt;
        throw SettingsError(path + ": cannot read the settings file (" + e.Reason() + ")");
    }
}

// Replaces an earlier override together with its source, so the last of --set and Set wins.
void SetOverride(std::string_view key, std::string_view value, std::string_view source) {
    Current().overrides[std::string(key)] = Entry{std::string(value), std::string(source)};
}

// Counts the letters to insert, drop or replace to get from a to b, with letter case free. "asets"
// to "assets" is 1; two swapped neighbours cost 2. One row is enough: after round i, row[j] is the
// distance from the first i letters of a to the first j of b.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's value for j - 1, which the row itself has already
        // overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // In order: drop a letter of a, insert a letter of b, or keep or replace the current
            // one.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The name closest to a misspelt one: a slip of a letter or two, or of letter case.
std::optional<std::string> Nearest(std::string_view name, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    // One slip for every three letters and two at most: a name of five letters may be off by 1,
    // and one of two letters only by case.
    size_t bestDistance = std::min<size_t>(2, name.size() / 3);
    for (const std::string& candidate : names) {
        const size_t d = EditDistance(name, candidate);
        // The limit tightens with each match, so a later candidate must be at least as close; on a
        // tie the later one wins.
        if (d <= bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

std::string ShortestText(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

// Whether the value keeps the rule.
bool Keeps(const Settings::Rule& rule, std::string_view text) {
    using Kind = Settings::Rule::Kind;
    switch (rule.kind) {
        case Kind::Bool:
            return ParseBool(text).has_value();
        case Kind::Whole: {
            auto value = ParseInteger<int64_t>(text);
            // Both ends belong to the range, and text that does not parse breaks the rule just as
            // a number outside it does. The bounds are doubles, hence the casts.
            return value && static_cast<double>(*value) >= rule.min &&
                   static_cast<double>(*value) <= rule.max;
        }
        case Kind::Number: {
            auto value = ParseNumber(text);
            return value && *value >= rule.min && *value <= rule.max;
        }
        // Any text will do here; CheckValues itself looks for an empty value where one is
        // required.
        case Kind::Text:
            break;
    }
    return true;
}

}  // namespace

// The dereference relies on ReadSettingsFile throwing, and not returning nothing, when the file
// may not be missing.
void Settings::Load(const std::string& path) { LoadText(path, *ReadSettingsFile(path, false)); }

// False means only that no file was there; one that is present but malformed still throws.
bool Settings::LoadIfExists(const std::string& path) {
    const std::optional<std::string> text = ReadSettingsFile(path, true);
    if (text) LoadText(path, *text);
    return text.has_value();
}

// Takes the settings out and returns the other arguments in order, the program's name first.
// "--set a.b=1", "--set=a.b=1" and "--a.b=1" do the same. Settings are stored as they are met, so
// those before a faulty argument remain after the throw.
std::vector<std::string> Settings::ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> rest;
    if (argc > 0 && argv[0]) rest.emplace_back(argv[0]);
    auto assign = [](std::string_view pair) {
        // The first '=' splits the pair, so "a=b=c" sets a to "b=c". An empty value is accepted
        // and hides the lower layers; an empty key is not.
        auto eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0)
            throw SettingsError(std::string(kCommandLine) + ": --set expects key=value, got \"" +
                                std::string(pair.substr(0, eq)) + "\"");
        SetOverride(pair.substr(0, eq), pair.substr(eq + 1), kCommandLine);
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--") {
            // The "--" is passed on too, so whoever reads the rest can still tell where the
            // options ended. Nothing after it is taken as a setting.
            for (; i < argc; ++i) rest.emplace_back(argv[i] ? argv[i] : "");
            break;
        }
        if (arg == "--set") {
            if (i + 1 >= argc || !argv[i + 1])
                throw SettingsError(std::string(kCommandLine) + ": --set needs key=value after it");
            // The next argument is taken as the pair whatever it looks like, and the loop then
            // steps past it.
            assign(argv[++i]);
            continue;
        }
        if (arg.starts_with("--set=")) {
            assign(arg.substr(6));
            continue;
        }
        if (arg.starts_with("--")) {
            std::string_view body = arg.substr(2);
            auto eq = body.find('=');
            std::string_view name = body.substr(0, eq);
            // A dot in the name marks a setting. "--a.b=1" is taken, while "--port=1",
            // "--file=x.json" and "--a.b" without a value are left for the program.
            if (eq != std::string_view::npos && name.find('.') != std::string_view::npos) {
                SetOverride(name, body.substr(eq + 1), kCommandLine);
                continue;
            }
        }
        rest.emplace_back(arg);
    }
    return rest;
}

// The text is returned untrimmed, and an empty value from a file or an override wins over the
// fallback.
std::string Settings::GetString(std::string_view key, std::string_view fallback) {
    auto found = Find(key);
    return std::string(found ? found->text : fallback);
}

// The fallback stands in for an absent key only. A value that is there but does not parse, or does
// not fit, such as 3000000000, throws; the other typed getters work the same way.
int Settings::GetInt(std::string_view key, int fallback) {
    auto found = Find(key);
    if (!found) return fallback;
    auto value = ParseInteger<int>(found->text);
    if (!value) Malformed(key, *found, "a 32-bit integer");
    return *value;
}

int64_t Settings::GetInt64(std::string_view key, int64_t fallback) {
    auto found = Find(key);
    if (!found) return fallback;
    auto value = ParseInteger<int64_t>(found->text);
    if (!value) Malformed(key, *found, "a 64-bit integer");
    return *value;
}

float Settings::GetFloat(std::string_view key, float fallback) {
    auto found = Find(key);
    if (!found) return fallback;
    auto value = ParseNumber(found->text);
    // Checked before narrowing: 1e39 is a valid double but lies beyond the largest float, about
    // 3.4e38.
    if (!value || std::abs(*value) > std::numeric_limits<float>::max()) Malformed(key, *found, "a number");
    return static_cast<float>(*value);
}

double Settings::GetDouble(std::string_view key, double fallback) {
    auto found = Find(key);
    if (!found) return fallback;
    auto value = ParseNumber(found->text);
    if (!value) Malformed(key, *found, "a number");
    return *value;
}

bool Settings::GetBool(std::string_view key, bool fallback) {
    auto found = Find(key);
    if (!found) return fallback;
    if (auto value = ParseBool(found->text)) return *value;
    // Malformed does not return, so no value is needed after it.
    Malformed(key, *found, kBoolExpected);
}

bool Settings::Has(std::string_view key) { return Find(key).has_value(); }

void Settings::Set(std::string_view key, std::string_view value) { SetOverride(key, value, kSetByProgram); }

// Empties the files and the overrides. The environment still applies, and declared keys stay
// declared.
void Settings::Reset() { Current() = State{}; }

// Known keys by name; "section.*" entries accept the whole section.
Settings::KeyTable& Settings::Declared() {
    // Filled from ShippedKeys once, on first use. DeclareKey writes to the same table, so
    // declaring a shipped key again replaces its description and rule.
    static KeyTable table = [] {
        KeyTable t;
        for (const auto& k : ShippedKeys()) t[k.key] = {k.about, k.rule};
        return t;
    }();
    return table;
}

void Settings::DeclareKey(std::string_view key, std::string_view about, Rule rule) {
    Declared()[std::string(key)] = {std::string(about), rule};
}

bool Settings::IsKnownKey(std::string_view key) {
    const KeyTable& known = Declared();
    if (known.contains(key)) return true;
    // Tries each dotted prefix as a section: "a.b.c" looks for "a.*" and then "a.b.*".
    for (size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', dot + 1))
        if (known.contains(std::string(key.substr(0, dot)) + ".*")) return true;
    return false;
}

std::vector<Settings::KnownKey> Settings::KnownKeys() {
    std::vector<KnownKey> out;
    for (const auto& [key, declared] : Declared()) out.push_back({key, declared.about, declared.rule});
    return out;
}

// Looks for the exact name only, so a key known just through its section gets the default rule.
Settings::Rule Settings::RuleOf(std::string_view key) {
    auto it = Declared().find(key);
    return it == Declared().end() ? Rule{} : it->second.rule;
}

std::string SettingRule::Expected() const {
    switch (kind) {
        case Kind::Bool:
            return std::string(kBoolExpected);
        case Kind::Whole:
            // The cast drops the fraction that to_string would print for a double: 65535 and not
            // 65535.000000.
            return "a whole number from " + std::to_string(static_cast<int64_t>(min)) + " to " +
                   std::to_string(static_cast<int64_t>(max));
        case Kind::Number:
            return "a number from " + ShortestText(min) + " to " + ShortestText(max);
        case Kind::Text:
            break;
    }
    return "text";
}

std::vector<std::string> Settings::UnknownKeyWarnings() {
    std::vector<std::string> warnings;
    std::vector<std::string> keys, variables;
    for (const auto& [name, declared] : Declared()) {
        // A section entry is no name a user could set, so it is not offered as a suggestion.
        if (name.ends_with(".*")) continue;
        keys.push_back(name);
        variables.push_back(EnvironmentName(name));
    }
    auto check = [&](const Layer& layer, bool commandLineOnly) {
        for (const auto& [key, entry] : layer) {
            // Of the overrides only those typed on the command line are judged; keys stored
            // through Set are passed over.
            if ((commandLineOnly && entry.source != kCommandLine) || IsKnownKey(key)) continue;
            std::string warning = entry.source + ": unknown setting \"" + key + "\"";
            if (auto near = Nearest(key, keys)) warning += " (did you mean \"" + *near + "\"?)";
            warnings.push_back(std::move(warning));
        }
    };
    check(Current().files, false);
    check(Current().overrides, true);
    for (const std::string& variable : UnknownEnvironmentVariables()) {
        std::string warning = "environment variable " + variable + ": unknown setting";
        // Compared with variable names and not with keys, so GAME_ASETS_DIR leads to
        // GAME_ASSETS_DIR.
        if (auto near = Nearest(variable, variables)) warning += " (did you mean " + *near + "?)";
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

// GAME_* variables with a value that no known key or section is named by, in name order.
std::vector<std::string> Settings::UnknownEnvironmentVariables() {
    std::vector<std::string> unknown;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        const size_t eq = text.find('=');
        // Variables with empty text are skipped, in step with FromEnvironment, which treats them
        // as not set.
        if (!text.starts_with("GAME_") || eq == std::string_view::npos || eq + 1 == text.size()) continue;
        const std::string_view name = text.substr(0, eq);
        // The known keys are turned into variable names, because the other way is ambiguous: a '_'
        // may stand for a dot or for another character.
        const bool known = std::any_of(Declared().begin(), Declared().end(), [&](const auto& declared) {
            const std::string& key = declared.first;
            if (!key.ends_with(".*")) return EnvironmentName(key) == name;
            // Only the '*' is cut. The dot left at the end becomes the closing '_', which keeps a
            // longer section name that starts with the same letters from matching.
            return name.starts_with(EnvironmentName(key.substr(0, key.size() - 1)));  // "GAME_SECTION_"
        });
        if (!known) unknown.emplace_back(name);
    }
    // The environment has no set order; sorting keeps the warnings the same from run to run.
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

// Gathers all the problems rather than stopping at the first, so they can be shown together.
std::vector<std::string> Settings::CheckValues() {
    std::vector<std::string> problems;
    for (const auto& [key, declared] : Declared()) {
        const Rule& rule = declared.rule;
        auto found = Find(key);
        // Blank text counts as no value for a required key. An optional key may be absent, but
        // blank text from a file or an override goes on to its rule, where a number or a bool
        // fails.
        if (!found || (rule.required && Trim(found->text).empty())) {
            if (rule.required)
                problems.push_back("the setting \"" + key + "\" (" + declared.about +
                                   ") has no value: no settings file, " + EnvironmentName(key) +
                                   " or command line gives it");
            continue;
        }
        if (Keeps(rule, found->text)) continue;
        try {
            // Thrown and caught at once to reuse its wording, with the source named and a secret
            // value hidden.
            Malformed(key, *found, rule.Expected());
        } catch (const SettingsError& e) {
            problems.emplace_back(e.what());
        }
    }
    return problems;
}

std::string Settings::EnvironmentName(std::string_view key) {
    std::string name(key.size() + 5, '\0');
    WriteEnvironmentName(key, name.data());  // its terminator lands on the string's own
    return name;
}

// Empty text means that no layer has the key, so a getter would use its fallback.
std::string Settings::SourceOf(std::string_view key) {
    auto found = Find(key);
    return found ? SourceName(key, *found) : std::string();
}

// Looks the key up again to name the source now in force. Without a value there is no source, and
// the message is shorter.
void Settings::ThrowMalformed(std::string_view key, std::string_view expected) {
    auto found = Find(key);
    if (!found) throw SettingsError("key \"" + std::string(key) + "\": expected " + std::string(expected));
    Malformed(key, *found, expected);
}

// The five words count anywhere in the key, but "key" only at the end of the last dotted part:
// "a.apiKey" is secret, "keys.left" and "a.keyboard" are not. Letter case is ignored.
bool Settings::IsSecretKey(std::string_view key) {
    std::string lower = Lower(key);
    for (std::string_view word : {"secret", "password", "passwd", "token", "salt"})
        if (lower.find(word) != std::string::npos) return true;
    std::string_view last = lower;
    if (auto dot = last.rfind('.'); dot != std::string_view::npos) last.remove_prefix(dot + 1);
    return last.ends_with("key");
}

std::string Settings::NumberText(double value) { return ShortestText(value); }

// Not passed on to the double version: widened, 0.1f would print as 0.10000000149011612 and not as
// 0.1.
std::string Settings::NumberText(float value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}
