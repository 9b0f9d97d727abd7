// The obscured store's decoder on any stored entry. The first byte picks the entry: even, the
// rest of the input is the stored text as it is; odd, a real sealed value of a type the second
// byte picks, then edited at the places the remaining (position, byte) pairs give. A stored text
// reads as its own value, or as missing (moved aside, the tamper event raised); never otherwise.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/core/settings.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"

namespace {

constexpr const char* kKey = "fuzzEntry";

// Seals a value of the type `kind` picks from `payload`; its plain form for the read back.
std::string Seal(uint8_t kind, std::string_view payload) {
    const auto bytes = [&](size_t n) {
        std::string raw(n, '\0');
        std::memcpy(raw.data(), payload.data(), std::min(n, payload.size()));
        return raw;
    };
    switch (kind % 5) {
        case 0: {
            int32_t v;
            std::memcpy(&v, bytes(4).data(), 4);
            ObscuredPrefs::SetInt(kKey, v);
            return "int " + std::to_string(v);
        }
        case 1: {
            int64_t v;
            std::memcpy(&v, bytes(8).data(), 8);
            ObscuredPrefs::SetLong(kKey, v);
            return "long " + std::to_string(v);
        }
        case 2: {
            uint32_t bits;
            std::memcpy(&bits, bytes(4).data(), 4);
            ObscuredPrefs::SetFloat(kKey, std::bit_cast<float>(bits));
            return "float " + std::to_string(bits);
        }
        case 3:
            ObscuredPrefs::SetBool(kKey, !payload.empty() && payload[0] % 2);
            return std::string("bool ") + (!payload.empty() && payload[0] % 2 ? "1" : "0");
        default:
            ObscuredPrefs::SetString(kKey, payload);
            return "string " + std::string(payload);
    }
}

// What the entry reads as, for each type; "missing" when it does not authenticate.
std::string ReadBack(uint8_t kind) {
    if (!ObscuredPrefs::HasKey(kKey)) return "missing";
    switch (kind % 5) {
        case 0:
            return "int " + std::to_string(ObscuredPrefs::GetInt(kKey, 0));
        case 1:
            return "long " + std::to_string(ObscuredPrefs::GetLong(kKey, 0));
        case 2:
            return "float " + std::to_string(std::bit_cast<uint32_t>(ObscuredPrefs::GetFloat(kKey, 0)));
        case 3:
            return std::string("bool ") + (ObscuredPrefs::GetBool(kKey, false) ? "1" : "0");
        default:
            return "string " + ObscuredPrefs::GetString(kKey, "");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    Settings::Set(ObscuredPrefs::SaltSetting, "fuzz-salt");
    Settings::Set("app.deviceId", "fuzz-device");
    Prefs::Open(fuzz::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string name = ObscuredPrefs::StoredName(kKey);
    const std::string_view rest = fuzz::AsText(data + 2, size - 2);
    int tampered = 0;
    auto subscription = ObscuredPrefs::DataTampered.Subscribe([&](const std::string&) { ++tampered; });

    if (data[0] % 2 == 0) {
        Prefs::SetString(name, fuzz::AsText(data + 1, size - 1));
        for (uint8_t kind = 0; kind < 5; ++kind) (void)ReadBack(kind);
        // A stored text authenticates, or its read reports it as tampered.
        FUZZ_CHECK(ObscuredPrefs::HasKey(kKey) || tampered > 0);
    } else {
        // A sealed value, then edits: (position, byte) pairs XOR-ed into the stored text.
        const uint8_t kind = data[1];
        const size_t editsAt = rest.empty() ? 0 : static_cast<uint8_t>(rest[0]) % (rest.size() + 1);
        const std::string written = Seal(kind, rest.substr(0, editsAt));
        std::string stored = Prefs::GetString(name);
        const std::string original = stored;
        for (size_t i = editsAt; i + 1 < rest.size(); i += 2) {
            if (stored.empty()) break;
            stored[static_cast<uint8_t>(rest[i]) % stored.size()] ^= rest[i + 1];
        }
        Prefs::SetString(name, stored);
        const std::string read = ReadBack(kind);
        if (stored == original)
            FUZZ_CHECK(read == written);
        else
            FUZZ_CHECK(read == written || read == "missing");  // base64 may carry spare bits
    }
    ObscuredPrefs::DataTampered.Unsubscribe(subscription);
    Prefs::DeleteAll();  // entries kept aside would pile up over the run
    return 0;
}
