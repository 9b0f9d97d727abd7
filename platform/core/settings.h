// Settings every program and piece reads: JSON settings files, overridden by GAME_* environment
// variables, overridden in turn by the command line. This facility never prints a value.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A settings file that cannot be read, or a value that does not parse as the type asked for. The
// message names the source (file path, environment variable or "command line") and the key.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a key's value must be, the one check of a value whichever way it came (file,
// environment, command line, or a program option that sets the key): a whole number or a
// number in a range, a bool, or any text. A required key must have a value for a program to
// start.
struct SettingRule {
    enum class Kind { Text, Bool, Whole, Number };
    Kind kind = Kind::Text;
    double min = 0, max = 0;  // Whole and Number: the accepted range, both ends included
    bool required = false;

    static SettingRule Text() { return {}; }
    static SettingRule RequiredText() { return {.required = true}; }
    static SettingRule Flag() { return {.kind = Kind::Bool}; }
    static SettingRule Whole(int64_t min, int64_t max, bool required = false) {
        return {Kind::Whole, static_cast<double>(min), static_cast<double>(max), required};
    }
    static SettingRule Number(double min, double max) { return {Kind::Number, min, max}; }
    // "a whole number from 1 to 8192": the words an error and the help use.
    std::string Expected() const;
};

class Settings {
public:
    // Merges the file's keys over those of files loaded before. Nested objects become dotted keys
    // ({"gm":{"secretKey":"x"}} gives "gm.secretKey"); nulls are skipped; arrays stay JSON text.
    // Throws SettingsError when the file is missing, unreadable, not JSON or not an object.
    static void Load(const std::string& path);
    // As Load, but false (and nothing loaded) when no file is at the path.
    static bool LoadIfExists(const std::string& path);

    // Consumes `--set key=value`, `--set=key=value` and `--key=value` where the key has a dot
    // (settings keys are "section.name"; flags without a dot are left for the program). Stops at
    // "--". Returns argv[0] and the arguments not consumed, in order.
    static std::vector<std::string> ParseCommandLine(int argc, const char* const* argv);

    // Command line (and Set) > environment > files > the fallback. A present value that does not
    // parse throws SettingsError; an empty environment variable counts as unset.
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static int GetInt(std::string_view key, int fallback = 0);
    static int64_t GetInt64(std::string_view key, int64_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static double GetDouble(std::string_view key, double fallback = 0.0);
    // Accepts true/false, 1/0, yes/no, on/off in any letter case.
    static bool GetBool(std::string_view key, bool fallback = false);
    static bool Has(std::string_view key);

    // Ranks with the command line: whichever of the two was set last wins.
    static void Set(std::string_view key, std::string_view value);
    static void Set(std::string_view key, const char* value) { Set(key, std::string_view(value)); }
    static void Set(std::string_view key, bool value) { Set(key, value ? "true" : "false"); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) static void Set(std::string_view key, T value) {
        Set(key, std::string_view(std::to_string(value)));
    }
    static void Set(std::string_view key, double value) { Set(key, std::string_view(NumberText(value))); }
    static void Set(std::string_view key, float value) { Set(key, std::string_view(NumberText(value))); }

    // Forgets files, command line and Set values (the process environment and the declared keys
    // stay as they are).
    static void Reset();

    // "gm.secretKey" -> "GAME_GM_SECRETKEY": upper case, every character other than a letter or
    // digit becomes '_'.
    static std::string EnvironmentName(std::string_view key);
    // Where the winning value of the key comes from: a file path, "environment variable GAME_X",
    // "command line"; empty when the key is unset.
    static std::string SourceOf(std::string_view key);
    // Throws the SettingsError for a present value that is not what a reader of the key expects,
    // e.g. `config/game.json: key "app.platform": expected a platform name, got "amiga"`.
    [[noreturn]] static void ThrowMalformed(std::string_view key, std::string_view expected);
    using Rule = SettingRule;
    // Known keys: those some code reads. A key a settings file, the command line or a GAME_*
    // environment variable gives that is not known draws a warning, since a misspelt key would
    // otherwise be silently unused. The shipped keys of every layer are listed in
    // settings_keys.cpp; code with keys of its own declares them before the program checks
    // (DeclareKey), and "section.*" declares a section.
    struct KnownKey {
        std::string key;
        std::string about;  // one line: what it sets, its values and default
        Rule rule = {};
    };
    static void DeclareKey(std::string_view key, std::string_view about = {}, Rule rule = {});
    static bool IsKnownKey(std::string_view key);
    static std::vector<KnownKey> KnownKeys();  // in key order
    // The rule of a known key (any text for one that is not known).
    static SettingRule RuleOf(std::string_view key);
    // One warning per file, command-line or environment key that is not known (the files'
    // first, then the command line's, each in key order, then the environment's in name order):
    // where it came from, the key and, when one is close, the known key it probably meant, e.g.
    // `config/game.json: unknown setting "screen.widht" (did you mean "screen.width"?)` or
    // `environment variable GAME_SCREEN_WIDHT: unknown setting (did you mean GAME_SCREEN_WIDTH?)`.
    static std::vector<std::string> UnknownKeyWarnings();
    // One problem per known key whose value breaks its rule, in key order, each naming where the
    // value came from, the key, the accepted values and the value (as ThrowMalformed's message),
    // and one per required key without a value. Empty when a program may start.
    static std::vector<std::string> CheckValues();

    // Keys whose values an error message hides ("secret", "password", "token", "salt", or a last
    // segment ending in "key").
    static bool IsSecretKey(std::string_view key);

private:
    struct Declaration {
        std::string about;
        Rule rule;
    };
    using KeyTable = std::map<std::string, Declaration, std::less<>>;
    static KeyTable& Declared();  // starts as the shipped keys
    static const std::vector<KnownKey>& ShippedKeys();
    static std::vector<std::string> UnknownEnvironmentVariables();
    static std::string NumberText(double value);
    static std::string NumberText(float value);
};
