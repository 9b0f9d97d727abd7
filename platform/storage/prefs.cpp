// The preference store on SQLite: one table of (key, kind, value), WAL journal, one autocommit
// statement per write, and an flock on the data folder so only one process uses it. A damaged
// database is moved aside with its journal, and the store starts again on defaults.
#include "platform/storage/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/core/settings.h"
#include "platform/storage/data_folder_sync.h"

namespace {

constexpr const char* kDatabaseName = "prefs.sqlite";
constexpr const char* kLockName = "prefs.lock";
constexpr const char* kAppFolderName = "ragdoll-blast";
constexpr const char* kDataFolderSetting = "data.dir";

// The stored kind of a value; a read of another kind returns the caller's fallback.
enum class Kind : int { Int = 1, Float = 2, String = 3 };

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The database file cannot be used as it is (not a database, malformed pages): the store keeps it
// aside and starts again rather than failing at every start.
class DamagedDatabase : public PrefsError {
public:
    using PrefsError::PrefsError;
};

bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// `what` says what failed on which file; a damage carries only SQLite's reason.
[[noreturn]] void ThrowFailure(sqlite3* db, const std::string& what, const std::string& reason) {
    if (IsDamage(sqlite3_errcode(db))) throw DamagedDatabase(reason);
    throw PrefsError(what + ": " + reason);
}

// UTC time in names of what is kept aside ("20260117T093012Z"), so they sort by age.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// "<stem>-<why>-<time><ending>", with "-2", "-3"... before the ending when taken.
std::string FreeName(const std::function<bool(const std::string&)>& taken, std::string_view stem,
                     std::string_view why, std::string_view ending) {
    const std::string base = std::string(stem) + "-" + std::string(why) + "-" + UtcStamp();
    std::string name = base + std::string(ending);
    for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n) + std::string(ending);
    return name;
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::string& path) : _db(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_stmt, nullptr) != SQLITE_OK)
            ThrowFailure(db, "preferences: cannot use database " + Quoted(path), sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Text(int index, std::string_view text) {
        sqlite3_bind_text64(_stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Statement& Int(int index, int64_t value) {
        sqlite3_bind_int64(_stmt, index, value);
        return *this;
    }
    // Steps once; true when a row is ready. The statement is reset by Done().
    bool Step() {
        int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        std::string message = sqlite3_errmsg(_db);
        Done();
        throw PrefsError("preferences: statement failed on " + Quoted(sqlite3_db_filename(_db, "main")) +
                         ": " + message);
    }
    void Done() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    sqlite3_stmt* Get() const { return _stmt; }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

// Holds the folder lock for the lifetime of the open store. The lock goes with the descriptor,
// so a crashed process never leaves the folder locked.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        std::string path = (std::filesystem::path(folder) / kLockName).string();
        try {
            _fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0600);
        } catch (const FileReadError& e) {
            throw PrefsError("preferences: cannot create lock file " + Quoted(path) + ": " + e.Reason());
        }
        if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            std::string owner = ReadOwner();
            ::close(_fd);
            if (error == EWOULDBLOCK)
                throw PrefsFolderInUse("preferences: data folder " + Quoted(folder) +
                                       " is in use by another process" +
                                       (owner.empty() ? "" : " (pid " + owner + ")"));
            throw PrefsError("preferences: cannot lock data folder " + Quoted(folder) + ": " +
                             std::strerror(error));
        }
        WriteOwner();
    }
    ~FolderLock() { ::close(_fd); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int _fd = -1;

    std::string ReadOwner() const {
        char buffer[32] = {};
        ssize_t n = ::pread(_fd, buffer, sizeof buffer - 1, 0);
        std::string text = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
    void WriteOwner() const {
        std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(_fd, 0) == 0) (void)!::pwrite(_fd, pid.data(), pid.size(), 0);
    }
};

struct Store {
    std::string folder;
    std::string path;
    FolderLock lock;
    sqlite3* db = nullptr;
    std::unique_ptr<Statement> put, get, has, erase, eraseAll, rename;

    explicit Store(const std::string& dataFolder)
        : folder(dataFolder), path(Prefs::DatabasePath(dataFolder)), lock(dataFolder) {
        for (const std::string& file : {path, path + "-wal"})
            if (const FileKind kind = KindOfFile(file);
                kind != FileKind::Missing && kind != FileKind::Regular)
                throw PrefsError("preferences: cannot open database " + Quoted(file) + ": " +
                                 NotARegularFile(kind));
        // SQLite takes an empty file for a new database and ignores a journal beside it, so the
        // journal would be lost without a word.
        if (std::filesystem::exists(path) && FileSize(path) == 0) {
            if (FileSize(path + "-wal") > 0)
                KeepAside("is empty (0 bytes) beside its journal");
            else
                Log::Warning("preferences: the database " + Quoted(path) +
                             " is empty (0 bytes); the store starts on defaults");
        }
        try {
            Connect();
        } catch (const DamagedDatabase& damage) {
            Finalize();
            KeepAside("is damaged (" + std::string(damage.what()) + ")");
            Connect();
        }
    }
    ~Store() { Finalize(); }

    void Connect() {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            db = nullptr;
            throw PrefsError("preferences: cannot open database " + Quoted(path) + ": " + message);
        }
        try {
            // NORMAL with WAL: a commit is in the journal (safe from a killed process) without a sync
            // per write; the sync happens at checkpoints and on Save().
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=NORMAL");
            Exec("PRAGMA busy_timeout=2000");
            CheckIntegrity();
            Exec(
                "CREATE TABLE IF NOT EXISTS prefs("
                "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
            put = Prepare("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
            get = Prepare("SELECT kind, value FROM prefs WHERE key = ?1");
            has = Prepare("SELECT 1 FROM prefs WHERE key = ?1");
            erase = Prepare("DELETE FROM prefs WHERE key = ?1");
            eraseAll = Prepare("DELETE FROM prefs");
            rename = Prepare("UPDATE prefs SET key = ?2 WHERE key = ?1");
        } catch (...) {
            Finalize();
            throw;
        }
    }

    // A page damaged inside the file shows only when it is read; the store is small, so every
    // page is read once at the start.
    void CheckIntegrity() {
        std::string verdict;
        char* error = nullptr;
        int rc = sqlite3_exec(
            db, "PRAGMA quick_check(1)",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &verdict, &error);
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        if (rc != SQLITE_OK) ThrowFailure(db, "preferences: cannot use database " + Quoted(path), message);
        if (verdict != "ok") throw DamagedDatabase(verdict);
    }

    // Moves the database and its journal aside as a pair a SQLite tool can open, and says why in
    // one line ("the database ... is damaged (...); it was moved to ...").
    void KeepAside(const std::string& problem) {
        namespace fs = std::filesystem;
        const fs::path stem = fs::path(folder) / fs::path(path).stem();
        const std::string ending = fs::path(path).extension().string();
        const std::string aside =
            FreeName([](const std::string& name) { return fs::exists(name) || fs::exists(name + "-wal"); },
                     stem.string(), "damaged", ending);
        std::error_code error;
        fs::rename(path, aside, error);
        if (error)
            throw PrefsError("preferences: the database " + Quoted(path) + " " + problem +
                             " and cannot be moved aside: " + error.message());
        std::string journal;
        if (fs::exists(path + "-wal")) {
            fs::rename(path + "-wal", aside + "-wal", error);
            if (!error) journal = " with its journal " + Quoted(aside + "-wal");
        }
        fs::remove(path + "-shm", error);
        Log::Error("preferences: the database " + Quoted(path) + " " + problem + "; it was moved to " +
                   Quoted(aside) + journal + " and the store starts on defaults");
    }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(db);
            sqlite3_free(error);
            ThrowFailure(db, "preferences: cannot use database " + Quoted(path), message);
        }
    }
    std::unique_ptr<Statement> Prepare(const char* sql) { return std::make_unique<Statement>(db, sql, path); }

    void Finalize() {
        put.reset();
        get.reset();
        has.reset();
        erase.reset();
        eraseAll.reset();
        rename.reset();
        sqlite3_close(db);
        db = nullptr;
    }
};

std::unique_ptr<Store>& OpenStore() {
    static std::unique_ptr<Store> store;
    return store;
}

Store& Current() {
    auto& store = OpenStore();
    if (!store) Prefs::Open(Prefs::DataFolder());
    return *store;
}

void Put(std::string_view key, Kind kind, auto bindValue) {
    Statement& put = *Current().put;
    put.Text(1, key).Int(2, static_cast<int>(kind));
    bindValue(put);
    put.Step();
    put.Done();
}

// Runs the read when the key holds a value of the kind; otherwise returns the fallback.
template <typename T>
T Read(std::string_view key, Kind kind, T fallback, auto readValue) {
    Statement& get = *Current().get;
    get.Text(1, key);
    T result = fallback;
    if (get.Step() && sqlite3_column_int(get.Get(), 0) == static_cast<int>(kind))
        result = readValue(get.Get());
    get.Done();
    return result;
}

}  // namespace

void Prefs::SetInt(std::string_view key, int32_t value) {
    Put(key, Kind::Int, [&](Statement& s) { s.Int(3, value); });
}

int32_t Prefs::GetInt(std::string_view key, int32_t fallback) {
    return Read<int32_t>(key, Kind::Int, fallback,
                         [](sqlite3_stmt* s) { return static_cast<int32_t>(sqlite3_column_int64(s, 1)); });
}

void Prefs::SetFloat(std::string_view key, float value) {
    // SQLite turns a NaN REAL into NULL, so the float goes in as its bit pattern.
    Put(key, Kind::Float, [&](Statement& s) { s.Int(3, std::bit_cast<uint32_t>(value)); });
}

float Prefs::GetFloat(std::string_view key, float fallback) {
    return Read<float>(key, Kind::Float, fallback, [](sqlite3_stmt* s) {
        return std::bit_cast<float>(static_cast<uint32_t>(sqlite3_column_int64(s, 1)));
    });
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Put(key, Kind::String, [&](Statement& s) { s.Text(3, value); });
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    return Read<std::string>(key, Kind::String, std::string(fallback), [](sqlite3_stmt* s) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    });
}

bool Prefs::HasKey(std::string_view key) {
    Statement& has = *Current().has;
    bool found = has.Text(1, key).Step();
    has.Done();
    return found;
}

void Prefs::DeleteKey(std::string_view key) {
    Statement& erase = *Current().erase;
    erase.Text(1, key).Step();
    erase.Done();
}

void Prefs::DeleteAll() {
    Statement& eraseAll = *Current().eraseAll;
    eraseAll.Step();
    eraseAll.Done();
}

std::string Prefs::MoveAside(std::string_view key, std::string_view why) {
    if (!HasKey(key)) return {};
    const std::string aside = FreeName([](const std::string& name) { return HasKey(name); }, key, why, "");
    Statement& rename = *Current().rename;
    rename.Text(1, key).Text(2, aside).Step();
    rename.Done();
    return aside;
}

void Prefs::Save() {
    Store& store = Current();
    if (sqlite3_wal_checkpoint_v2(store.db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr) != SQLITE_OK)
        throw PrefsError("preferences: cannot save " + Quoted(store.path) + ": " + sqlite3_errmsg(store.db));
    PersistDataFolder();
}

void Prefs::Transaction(const std::function<void()>& writes) {
    Store& store = Current();
    if (!sqlite3_get_autocommit(store.db)) {
        writes();
        return;
    }
    store.Exec("BEGIN IMMEDIATE");
    try {
        writes();
        store.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    PersistDataFolder();
}

void Prefs::Open(const std::string& folder) {
    Close();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw PrefsError("preferences: cannot create data folder " + Quoted(folder) + ": " + error.message());
    OpenStore() = std::make_unique<Store>(folder);
}

void Prefs::Close() { OpenStore().reset(); }

bool Prefs::IsOpen() { return OpenStore() != nullptr; }

std::string Prefs::DataFolder() {
    if (OpenStore()) return OpenStore()->folder;
    std::string folder = Settings::GetString(kDataFolderSetting);
    return folder.empty() ? DefaultDataFolder() : folder;
}

std::string Prefs::DefaultDataFolder() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative path.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / kAppFolderName).string();
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : "/tmp";
    }
    fs::path base(home);
    return (base / ".local" / "share" / kAppFolderName).string();
}

std::string Prefs::DatabasePath(const std::string& folder) {
    return (std::filesystem::path(folder) / kDatabaseName).string();
}

int64_t Prefs::ChangeCount() { return OpenStore() ? sqlite3_total_changes64(OpenStore()->db) : 0; }
