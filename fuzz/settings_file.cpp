// The settings file reader on any bytes: a file is taken whole or refused with a SettingsError,
// and every typed read of a known key then answers or raises SettingsError, nothing else; the
// range check of every key answers with its problems.
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/core/settings.h"

namespace {

std::string FilePath() { return fuzz::ScratchFolder() + "/settings.json"; }

// Each typed getter of every known key: a value or a SettingsError.
void ReadEveryKnownKey() {
    for (const Settings::KnownKey& known : Settings::KnownKeys()) {
        const std::string& key = known.key;
        (void)Settings::Has(key);
        (void)Settings::GetString(key);
        (void)Settings::SourceOf(key);
        try {
            (void)Settings::GetInt(key);
        } catch (const SettingsError&) {
        }
        try {
            (void)Settings::GetInt64(key);
        } catch (const SettingsError&) {
        }
        try {
            (void)Settings::GetFloat(key);
        } catch (const SettingsError&) {
        }
        try {
            (void)Settings::GetDouble(key);
        } catch (const SettingsError&) {
        }
        try {
            (void)Settings::GetBool(key);
        } catch (const SettingsError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Settings::Reset();
    try {
        Settings::Load(FilePath());
    } catch (const SettingsError&) {
        return 0;
    }
    ReadEveryKnownKey();
    (void)Settings::UnknownKeyWarnings();
    (void)Settings::CheckValues();
    return 0;
}
