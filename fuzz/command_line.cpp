// The settings' command-line reader on any arguments (the input cut at NUL bytes): it takes what
// it knows, hands back the rest in order, or raises SettingsError; the settings it took then read
// as a value or a SettingsError.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = fuzz::Pieces(fuzz::AsText(data, size), '\0');
    args.insert(args.begin(), "game");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());

    Settings::Reset();
    std::vector<std::string> rest;
    try {
        rest = Settings::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const SettingsError&) {
        return 0;
    }
    FUZZ_CHECK(!rest.empty() && rest.front() == "game");
    FUZZ_CHECK(rest.size() <= args.size());
    for (const Settings::KnownKey& known : Settings::KnownKeys()) {
        (void)Settings::GetString(known.key);
        try {
            (void)Settings::GetInt(known.key);
        } catch (const SettingsError&) {
        }
        try {
            (void)Settings::GetDouble(known.key);
        } catch (const SettingsError&) {
        }
        try {
            (void)Settings::GetBool(known.key);
        } catch (const SettingsError&) {
        }
    }
    (void)Settings::UnknownKeyWarnings();
    (void)Settings::CheckValues();
    return 0;
}
