// The remote settings getters over any received settings text, from the init answer (first byte
// even) or the stored copy read offline (odd): every typed read of every key answers a value.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_remote_settings.h"

namespace {

void ReadEveryKey(KesGmRemoteSettings& provider) {
    std::vector<std::string> keys{"missing"};
    for (const auto& [key, value] : KesGmRemoteSettings::Settings()) keys.push_back(key);
    for (const std::string& key : keys) {
        (void)provider.HasKey(key);
        (void)provider.GetInt(key, 7);
        (void)provider.GetFloat(key, 7.5f);
        (void)provider.GetBool(key, true);
        (void)provider.GetString(key, "default");
        (void)provider.GetObject(key, JsonDict{});
        (void)provider.GetArray<int32_t>(key, {1});
        (void)provider.GetArray<int64_t>(key, {1});
        (void)provider.GetArray<float>(key, {1.5f});
        (void)provider.GetArray<bool>(key, {true});
        (void)provider.GetArray<std::string>(key, {"a"});
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    Engine::Current();  // the readiness step runs on its manual clock
    Prefs::Open(fuzz::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(fuzz::AsText(data + 1, size - 1));
    {
        KesGmRemoteSettings provider;
        // Offline first, as a device without a connection starts; the settings are shared by
        // every provider, so each input starts from the same stored copy.
        const bool fromAnswer = data[0] % 2 == 0;
        Prefs::SetString(KesGmRemoteSettings::SettingsKey, fromAnswer ? "{}" : text);
        KesGm::StatusChanged.Raise(KesGm::InitializationStatus::WaitingToConnectInternet);
        if (fromAnswer) {
            JsonDict parameters;
            parameters.Set("settings", text);
            KesGm::Initialized.Raise(parameters, KesGm::GameSettings());
        }
        ReadEveryKey(provider);
        // The readiness step holds the provider: it must run before the provider goes.
        for (int frame = 0; frame < 10 && !provider.IsInitialized; ++frame) Engine::Current().Step(0.02);
        FUZZ_CHECK(provider.IsInitialized);
    }
    return 0;
}
