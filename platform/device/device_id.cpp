// The device id file: read, or made and written atomically; the two ways an id is derived.
#include "platform/device/device_id.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/storage/prefs.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// sodium_bin2hex ends its text with a NUL, so the buffer takes two digits per byte plus one, and
// the pop removes that terminator from the string.
std::string Hex(const unsigned char* bytes, size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// sodium_init returns 1 when the library is already up, so calling this before every new id does
// no harm; only a negative result is a failure.
void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("device id: libsodium cannot start");
}

// The caller passes the starting hash, so one text can yield two different 64-bit words. Bytes are
// read unsigned, since a sign-extended one would change the upper bits; the product wraps modulo
// 2^64.
uint64_t Fnv1a(std::string_view text, uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Fills both halves from their lowest hex digit leftwards: i = 0 writes out[15] and out[31], i =
// 15 writes out[0] and out[16]. Leading zeros stay, so the length is 32 for any input.
std::string HexWords(uint64_t high, uint64_t low) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[15 - i] = kDigits[(high >> (4 * i)) & 0xF];
        out[31 - i] = kDigits[(low >> (4 * i)) & 0xF];
    }
    return out;
}

// An id as a file holds it: one line of letters, digits, '-', '_' or '.'. Otherwise `why` says
// what the file holds or why it cannot be read.
std::optional<std::string> ReadId(const std::string& path, std::string& why) {
    std::string line;
    try {
        const std::string text = ReadRegularFile(path);
        // Without a newline find gives npos and the whole text is the line. Whatever follows the
        // first newline is ignored.
        line = text.substr(0, text.find('\n'));
    } catch (const FileReadError& e) {
        why = "cannot be read (" + e.Reason() + ")";
        return std::nullopt;
    }
    // Set ahead of both checks below; it means something only when nothing is returned.
    why = "does not hold an id";
    if (line.empty() || line.size() > 128) return std::nullopt;
    for (unsigned char c : line)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return std::nullopt;
    return line;
}

// True when the database or its "-wal" companion has bytes, as values may still sit in the log
// alone. A failing file_size returns a huge number, hence the check of the error code after it.
bool HasStoredValues(const std::string& folder) {
    const std::string database = Prefs::DatabasePath(folder);
    std::error_code error;
    for (const std::string& file : {database, database + "-wal"})
        if (fs::exists(file, error) && fs::file_size(file, error) > 0 && !error) return true;
    return false;
}

// The id survives a crash: the old file or the whole new one.
std::string WriteAtomically(const std::string& folder, const std::string& path, const std::string& text) {
    // An empty result means success. create_directories also returns false for a folder that
    // already exists, so the error code decides.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return error.message();
    return WriteFileAtomically(path, text, 0600);
}

}  // namespace

std::string DeviceIdFile::Path(const std::string& folder) { return (fs::path(folder) / FileName).string(); }

std::string DeviceIdFile::NewId(std::string_view machineId, std::string_view appKey) {
    EnsureSodium();
    std::array<unsigned char, 16> id{};
    if (machineId.empty()) {
        randombytes_buf(id.data(), id.size());
        return Hex(id.data(), id.size());
    }
    // The application key may have any length; hashing it first gives a key of the fixed size. The
    // same machine and application thus always get the same id.
    std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
    const std::string keyText = "device id key:" + std::string(appKey);
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(keyText.data()),
                       keyText.size(), nullptr, 0);
    crypto_generichash(id.data(), id.size(), reinterpret_cast<const unsigned char*>(machineId.data()),
                       machineId.size(), key.data(), key.size());
    return Hex(id.data(), id.size());
}

std::string DeviceIdFile::LegacyId(std::string_view machineId) {
    const std::string salted = "kestro-device-id:" + std::string(machineId);
    // The second seed is the first with its 32-bit halves swapped. Prefix, seeds and digit order
    // must stay as they are, or values sealed under this id no longer match it.
    return HexWords(Fnv1a(salted, 0xcbf29ce484222325ULL), Fnv1a(salted, 0x84222325cbf29ce4ULL));
}

// The choice of id depends on the store as found now, so this has to run before a new installation
// writes its first values.
std::string DeviceIdFile::Load(const std::string& folder, std::string_view machineId,
                               std::string_view appKey) {
    const std::string path = Path(folder);
    std::error_code error;
    if (fs::exists(path, error)) {
        std::string why;
        if (auto id = ReadId(path, why)) return *id;
        Log::Warning("device id: the file " + Quoted(path) + " " + why + "; a new one replaces it");
    }
    // Values already stored were sealed under the id this machine always derived; keep it.
    const bool existing = HasStoredValues(folder) && !machineId.empty();
    const std::string id = existing ? LegacyId(machineId) : NewId(machineId, appKey);
    if (std::string failure = WriteAtomically(folder, path, id + "\n"); !failure.empty())
        Log::Warning("device id: cannot write " + Quoted(path) + " (" + failure +
                     "); the id lasts only while this process runs");
    return id;
}
