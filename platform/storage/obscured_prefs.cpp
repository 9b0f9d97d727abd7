// Sealing and opening obscured entries. An entry is base64 of
// version | kind | nonce | XChaCha20-Poly1305(value), with "version | kind | key name" as the
// associated data; it is stored in Prefs as a string under StoredName(key).
#include "platform/storage/obscured_prefs.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/storage/prefs.h"

namespace {

constexpr unsigned char kVersion = 1;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Version byte, kind byte and the 24-byte nonce make 26 bytes; with the 16-byte tag, the shortest
// valid record, an empty string's, is 42 bytes.
constexpr size_t kHeaderSize = 2 + kNonceSize;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// These numbers are stored in the records and authenticated with them, so renumbering a kind would
// make existing entries read as another type.
enum class Kind : unsigned char { Int = 1, Long = 2, Float = 3, Bool = 4, String = 5 };

using Bytes = std::vector<unsigned char>;
using Key = std::array<unsigned char, 32>;

// sodium_init returns 0 on success and 1 when already started, so only a negative result is a
// failure. The static keeps the first result for later calls.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("obscured preferences: libsodium cannot start");
}

// `value` encrypts entries; `name` hashes key names into stored names and also produces the seal
// check.
struct Keys {
    Key value{};
    Key name{};
};

// The keys of the last (device id, salt) pair, so a changed setting takes effect at once.
struct Cache {
    std::string deviceId;
    std::string salt;
    std::optional<Keys> keys;
    std::string checkedFolder;  // the data folder whose sealing device was checked for these keys

    // The key bytes are wiped before the reset, which by itself would leave them in memory.
    // sodium_memzero is used because a compiler may drop a plain memset on memory that is not read
    // again.
    void Forget() {
        if (!keys) return;
        sodium_memzero(keys->value.data(), keys->value.size());
        sodium_memzero(keys->name.data(), keys->name.size());
        keys.reset();
    }
};

Cache& Cached() {
    static Cache cache;
    return cache;
}

void HashPart(crypto_generichash_state& h, std::string_view part) {
    // Length-prefixed, so ("ab", "c") and ("a", "bc") give different keys.
    uint64_t size = part.size();
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(&size), sizeof size);
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(part.data()), part.size());
}

// Hashes the purpose and then the parts into a 32-byte key. The purpose text separates keys made
// from the same inputs, so changing one of these strings makes existing entries unreadable or
// unfindable.
Key Derive(std::string_view purpose, std::initializer_list<std::string_view> parts) {
    crypto_generichash_state h;
    crypto_generichash_init(&h, nullptr, 0, 32);
    HashPart(h, purpose);
    for (std::string_view part : parts) HashPart(h, part);
    Key key;
    crypto_generichash_final(&h, key.data(), key.size());
    return key;
}

// A keyed check value of the device id the folder's values are sealed under; it does not give
// the id away.
std::string SealCheck(const Keys& keys) {
    // The name key depends on the device id but not on the salt, so a changed salt leaves this
    // value as it was and does not trigger the device warning.
    constexpr std::string_view kPurpose = "obscured-prefs seal check";
    std::array<unsigned char, 16> check{};
    crypto_generichash(check.data(), check.size(), reinterpret_cast<const unsigned char*>(kPurpose.data()),
                       kPurpose.size(), keys.name.data(), keys.name.size());
    // 16 bytes become 32 hex digits; the extra character is room for the terminator sodium writes,
    // removed again below.
    std::string hex(check.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), check.data(), check.size());
    hex.pop_back();
    return hex;
}

// Entries sealed under another device id are not even found (their names differ), so without
// this check a changed id would look like a first start. Said once; the check then follows the
// id that writes from now on.
void CheckSealingDevice(const Keys& keys) {
    const std::string check = SealCheck(keys);
    const std::string stored = Prefs::GetString(ObscuredPrefs::SealCheckKey);
    if (stored == check) return;
    // An empty stored check means nothing was recorded yet, as on a first start, so the value is
    // stored without a warning.
    if (!stored.empty())
        Log::Warning("obscured preferences: the values in " + Prefs::DatabasePath(Prefs::DataFolder()) +
                     " were sealed under another device id (the device id file was replaced or removed, "
                     "\"app.deviceId\" changed, or the machine changed); they cannot be read with this id, "
                     "so the defaults are used, and they stay in the file unchanged");
    Prefs::SetString(ObscuredPrefs::SealCheckKey, check);
}

// The name key leaves the salt out: with another salt the entries are still found, and so
// fail authentication loudly instead of silently disappearing.
const Keys& CurrentKeys() {
    EnsureSodium();
    // The id and salt are fetched on each call, since comparing them with the cached pair is how a
    // change is noticed. The returned reference points into the cache, so a later call that sees a
    // change replaces what it refers to.
    std::string deviceId = Application::DeviceUniqueIdentifier();
    std::string salt = Settings::GetString(ObscuredPrefs::SaltSetting);
    if (salt.empty())
        throw PrefsError("obscured preferences: the setting \"" + std::string(ObscuredPrefs::SaltSetting) +
                         "\" is not set (config/game.json holds it)");
    Cache& cache = Cached();
    if (!cache.keys || cache.deviceId != deviceId || cache.salt != salt) {
        cache.Forget();
        cache.keys = Keys{Derive("obscured-prefs value key", {deviceId, salt}),
                          Derive("obscured-prefs name key", {deviceId})};
        cache.deviceId = std::move(deviceId);
        cache.salt = std::move(salt);
        // New keys need their own device check even in a folder that was already checked, so the
        // remembered folder is cleared.
        cache.checkedFolder.clear();
    }
    // The check runs once per folder and key pair. It goes straight to Prefs and not through this
    // class's getters, which would call back into CurrentKeys.
    if (std::string folder = Prefs::DataFolder(); cache.checkedFolder != folder) {
        cache.checkedFolder = std::move(folder);
        CheckSealingDevice(*cache.keys);
    }
    return *cache.keys;
}

// Binds a record to its version, kind and key name: for Int under "hp" the bytes are 1, 1, 'h',
// 'p'. An entry copied to another key's stored name or given another kind byte then fails to
// decrypt. Seal and Open must build these bytes identically.
Bytes AssociatedData(Kind kind, std::string_view key) {
    Bytes ad(2 + key.size());
    ad[0] = kVersion;
    ad[1] = static_cast<unsigned char>(kind);
    if (!key.empty()) std::memcpy(ad.data() + 2, key.data(), key.size());
    return ad;
}

// Builds header, ciphertext and tag in one buffer and returns it as base64. An int32 takes 26 + 4
// + 16 = 46 bytes, which is 64 characters of text.
std::string Seal(std::string_view key, Kind kind, const Bytes& plain) {
    const Keys& keys = CurrentKeys();
    Bytes record(kHeaderSize + plain.size() + kTagSize);
    record[0] = kVersion;
    record[1] = static_cast<unsigned char>(kind);
    // A fresh random nonce per write is required, because reusing one with the same key breaks the
    // cipher's secrecy. It also makes the same value seal to different text each time.
    randombytes_buf(record.data() + 2, kNonceSize);
    Bytes ad = AssociatedData(kind, key);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(record.data() + kHeaderSize, &sealedSize, plain.data(),
                                               plain.size(), ad.data(), ad.size(), nullptr, record.data() + 2,
                                               keys.value.data());
    // The encoded length includes the terminator, so the string is cut back to its text below.
    std::string text(sodium_base64_ENCODED_LEN(record.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), record.data(), record.size(), kBase64);
    text.resize(std::strlen(text.c_str()));
    return text;
}

struct Opened {
    Kind kind;
    Bytes plain;
};

// The entry is moved aside, so the next write of the key does not destroy what was there.
void ReportTampered(std::string_view key, const std::string& storedName) {
    std::string name(key);
    std::string aside;
    // Moving the entry aside is a best effort: a PrefsError leaves `aside` empty, and the warning
    // then omits the kept name.
    try {
        aside = Prefs::MoveAside(storedName, "unauthenticated");
    } catch (const PrefsError&) {
        // Not kept then; it still reads as missing.
    }
    Log::Warning("obscured preferences: the entry of key \"" + name +
                 "\" failed authentication (edited, moved or from another salt); it reads as missing" +
                 (aside.empty() ? std::string() : " and was kept aside as \"" + aside + "\""));
    // Raised last, after the move and the warning, with the caller's key name and not the hashed
    // one.
    if (ObscuredPrefs::DataTampered.HasListeners()) ObscuredPrefs::DataTampered.Raise(name);
}

// The entry of the key when one is stored and authenticates; a stored entry that does not
// authenticate is reported and reads as missing.
std::optional<Opened> Open(std::string_view key) {
    std::string storedName = ObscuredPrefs::StoredName(key);
    if (!Prefs::HasKey(storedName)) return std::nullopt;
    std::string text = Prefs::GetString(storedName);
    // Base64 decodes to fewer bytes than it has characters, so the text's length is enough room;
    // the buffer is cut to the real size afterwards.
    Bytes record(text.size());
    size_t recordSize = 0;
    bool decoded = !text.empty() && sodium_base642bin(record.data(), record.size(), text.data(), text.size(),
                                                      nullptr, &recordSize, nullptr, kBase64) == 0;
    record.resize(recordSize);
    // The size test must come before the header is read and before the subtraction below, which
    // would wrap around for a record under 42 bytes.
    if (!decoded || record.size() < kHeaderSize + kTagSize || record[0] != kVersion) {
        ReportTampered(key, storedName);
        return std::nullopt;
    }
    // The kind byte is still unverified here. It goes into the associated data, so decryption
    // succeeds only if it is the kind the value was sealed with.
    Opened opened{static_cast<Kind>(record[1]), Bytes(record.size() - kHeaderSize - kTagSize)};
    Bytes ad = AssociatedData(opened.kind, key);
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.plain.data(), &plainSize, nullptr,
                                                   record.data() + kHeaderSize, record.size() - kHeaderSize,
                                                   ad.data(), ad.size(), record.data() + 2,
                                                   CurrentKeys().value.data()) != 0) {
        ReportTampered(key, storedName);
        return std::nullopt;
    }
    return opened;
}

// The value's bits are copied unchanged, so a float comes back exactly. An int32 of 1 becomes 01
// 00 00 00.
template <typename T>
Bytes ToBytes(T value) {
    // Little-endian, whatever the machine, so a store moves between machines intact.
    auto bits = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) std::reverse(bits.begin(), bits.end());
    return Bytes(bits.begin(), bits.end());
}

template <typename T>
void PutScalar(std::string_view key, Kind kind, T value) {
    Prefs::SetString(ObscuredPrefs::StoredName(key), Seal(key, kind, ToBytes(value)));
}

// Reads back what PutScalar stored. An authentic entry of another kind gives the fallback without
// a tamper report: after SetInt, GetLong on the same key returns its fallback.
template <typename T>
T GetScalar(std::string_view key, Kind kind, T fallback) {
    auto opened = Open(key);
    // The size must match exactly before the copy, because `bits` has room for sizeof(T) bytes and
    // no more.
    if (!opened || opened->kind != kind || opened->plain.size() != sizeof(T)) return fallback;
    std::array<unsigned char, sizeof(T)> bits;
    std::copy(opened->plain.begin(), opened->plain.end(), bits.begin());
    if constexpr (std::endian::native == std::endian::big) std::reverse(bits.begin(), bits.end());
    return std::bit_cast<T>(bits);
}

}  // namespace

void ObscuredPrefs::SetInt(std::string_view key, int32_t value) { PutScalar(key, Kind::Int, value); }
int32_t ObscuredPrefs::GetInt(std::string_view key, int32_t fallback) {
    return GetScalar(key, Kind::Int, fallback);
}

void ObscuredPrefs::SetLong(std::string_view key, int64_t value) { PutScalar(key, Kind::Long, value); }
int64_t ObscuredPrefs::GetLong(std::string_view key, int64_t fallback) {
    return GetScalar(key, Kind::Long, fallback);
}

void ObscuredPrefs::SetFloat(std::string_view key, float value) { PutScalar(key, Kind::Float, value); }
float ObscuredPrefs::GetFloat(std::string_view key, float fallback) {
    return GetScalar(key, Kind::Float, fallback);
}

// Stored as one byte, 0 or 1, which leaves 2 free for GetBool to use as its mark for "nothing
// stored".
void ObscuredPrefs::SetBool(std::string_view key, bool value) {
    PutScalar(key, Kind::Bool, static_cast<uint8_t>(value ? 1 : 0));
}
bool ObscuredPrefs::GetBool(std::string_view key, bool fallback) {
    // Passing 2 as the fallback separates a missing entry from a stored false, so the caller's
    // fallback is used just for the former.
    uint8_t none = 2;
    uint8_t stored = GetScalar(key, Kind::Bool, none);
    return stored == none ? fallback : stored != 0;
}

void ObscuredPrefs::SetString(std::string_view key, std::string_view value) {
    Prefs::SetString(StoredName(key), Seal(key, Kind::String, Bytes(value.begin(), value.end())));
}
// An empty stored string is returned as empty, not as the fallback, since the choice rests on the
// entry and its kind and not on its length.
std::string ObscuredPrefs::GetString(std::string_view key, std::string_view fallback) {
    auto opened = Open(key);
    if (!opened || opened->kind != Kind::String) return std::string(fallback);
    return std::string(opened->plain.begin(), opened->plain.end());
}

// Decrypts the entry rather than looking up its name, so an entry that fails authentication is
// moved aside, reported and answered with false. The kind is not compared, so true does not
// promise that a particular getter will find its type.
bool ObscuredPrefs::HasKey(std::string_view key) { return Open(key).has_value(); }

// Removes the entry without opening it, so a damaged one can be deleted without a tamper report.
void ObscuredPrefs::DeleteKey(std::string_view key) { Prefs::DeleteKey(StoredName(key)); }

void ObscuredPrefs::Save() { Prefs::Save(); }

// A keyed hash of the key name, as 64 hex digits. It has no random part: the same key and device
// id must give the same name, or stored entries could not be found. Getting the keys may throw
// PrefsError when the salt is not set, so this also applies to DeleteKey.
std::string ObscuredPrefs::StoredName(std::string_view key) {
    Key hash;
    const Key& nameKey = CurrentKeys().name;
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(key.data()),
                       key.size(), nameKey.data(), nameKey.size());
    std::string hex(hash.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
    hex.pop_back();
    return hex;
}

// Starts libsodium itself, since a masked value may be created before any preference is touched.
void obscured_detail::RandomBytes(void* out, size_t size) {
    EnsureSodium();
    randombytes_buf(out, size);
}

// The mask must be filled first, because SetValue combines the text with it; a mask changed
// afterwards would make the stored bytes decode to something else.
ObscuredString::ObscuredString(std::string_view value) {
    obscured_detail::RandomBytes(_mask.data(), _mask.size());
    SetValue(value);
}

// XOR with the same mask undoes itself: 'A' (0x41) under mask byte 0x0F is held as 0x4E, and 0x4E
// ^ 0x0F is 0x41 again. The mask repeats when the text is longer. The result is a plain copy, and
// the member stays masked.
std::string ObscuredString::Value() const {
    std::string plain(_stored);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(plain[i] ^ _mask[i % _mask.size()]);
    return plain;
}

// Keeps the existing mask and replaces the stored bytes; an empty value leaves them empty.
void ObscuredString::SetValue(std::string_view value) {
    _stored.assign(value);
    for (size_t i = 0; i < _stored.size(); ++i)
        _stored[i] = static_cast<char>(_stored[i] ^ _mask[i % _mask.size()]);
}
