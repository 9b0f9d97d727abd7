// The preference store on SQLite: one table of (key, kind, value), WAL journal, one autocommit
// statement per write, and an flock on the data folder so only one process uses it. A damaged
// database is moved aside with its journal, and the store starts again on defaults. A write that
// fails (a full disk) is kept in memory, where reads find it, until Flush writes it.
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
#include <map>
#include <memory>
#include <optional>
#include <vector>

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

// One stored value: a number (Int, and Float as its bit pattern) or a text.
struct Value {
    Kind kind = Kind::Int;
    int64_t number = 0;
    std::string text = {};
};

// A write as the store takes it: a value for a key, a key's deletion (no value), or every key's.
struct Write {
    bool everyKey = false;
    std::string key = {};
    std::optional<Value> value = {};
};

// Writes the database has not taken yet, newest for each key; reads look here first.
struct PendingWrites {
    bool everyKeyDeleted = false;
    std::map<std::string, std::optional<Value>, std::less<>> values;

    bool Empty() const { return !everyKeyDeleted && values.empty(); }
    void Take(const Write& write) {
        if (write.everyKey) {
            values.clear();
            everyKeyDeleted = true;
        } else {
            values[write.key] = write.value;
        }
    }
    // The value a read finds here: a value, a deletion (nullopt inside), or nothing to say.
    std::optional<std::optional<Value>> Find(std::string_view key) const {
        if (auto it = values.find(key); it != values.end()) return it->second;
        if (everyKeyDeleted) return std::optional<Value>();
        return std::nullopt;
    }
};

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
    PendingWrites pending;
    bool failureLogged = false;  // since the last write that went through
    // The open transaction: its writes, and whether one failed (they then all go to `pending`).
    int transactionDepth = 0;
    std::vector<Write> transactionWrites;
    bool transactionFailed = false;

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

// One error line for a run of failed writes; the next one that goes through ends the run.
void NoteWriteFailure(Store& store, const PrefsError& failure,
                      const char* consequence =
                          "the values are kept in memory and written at the next save "
                          "pass, and play goes on") {
    if (store.failureLogged) return;
    store.failureLogged = true;
    Log::Error(std::string(failure.what()) + "; " + consequence);
}

void ApplyToDatabase(Store& store, const Write& write) {
    if (write.everyKey) {
        store.eraseAll->Step();
        store.eraseAll->Done();
    } else if (!write.value) {
        store.erase->Text(1, write.key).Step();
        store.erase->Done();
    } else {
        Statement& put = *store.put;
        put.Text(1, write.key).Int(2, static_cast<int>(write.value->kind));
        if (write.value->kind == Kind::String)
            put.Text(3, write.value->text);
        else
            put.Int(3, write.value->number);
        put.Step();
        put.Done();
    }
}

// A write goes to the database at once, unless earlier ones wait in memory (it joins them, so
// the order holds) or it fails (it stays in memory). In a transaction a failure moves the
// transaction's writes so far to memory, and the rest follow them there.
void Apply(Write write) {
    Store& store = Current();
    if (store.transactionDepth > 0) store.transactionWrites.push_back(write);
    if (!store.pending.Empty() || store.transactionFailed) {
        store.pending.Take(write);
        return;
    }
    try {
        ApplyToDatabase(store, write);
    } catch (const PrefsError& failure) {
        NoteWriteFailure(store, failure);
        if (store.transactionDepth > 0) {
            store.transactionFailed = true;
            for (const Write& earlier : store.transactionWrites) store.pending.Take(earlier);
        } else {
            store.pending.Take(write);
        }
    }
}

std::optional<Value> ReadValue(std::string_view key) {
    Store& store = Current();
    if (auto pending = store.pending.Find(key)) return *pending;
    Statement& get = *store.get;
    get.Text(1, key);
    std::optional<Value> value;
    if (get.Step()) {
        sqlite3_stmt* row = get.Get();
        value = Value{.kind = static_cast<Kind>(sqlite3_column_int(row, 0))};
        if (value->kind == Kind::String) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            value->text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
        } else {
            value->number = sqlite3_column_int64(row, 1);
        }
    }
    get.Done();
    return value;
}

void Put(std::string_view key, Value value) { Apply({.key = std::string(key), .value = std::move(value)}); }

// The value under the key when it is of the kind; otherwise the fallback.
template <typename T>
T Read(std::string_view key, Kind kind, T fallback, auto convert) {
    const std::optional<Value> value = ReadValue(key);
    return value && value->kind == kind ? convert(*value) : fallback;
}

}  // namespace

void Prefs::SetInt(std::string_view key, int32_t value) { Put(key, {.kind = Kind::Int, .number = value}); }

int32_t Prefs::GetInt(std::string_view key, int32_t fallback) {
    return Read<int32_t>(key, Kind::Int, fallback,
                         [](const Value& v) { return static_cast<int32_t>(v.number); });
}

void Prefs::SetFloat(std::string_view key, float value) {
    // SQLite turns a NaN REAL into NULL, so the float goes in as its bit pattern.
    Put(key, {.kind = Kind::Float, .number = std::bit_cast<uint32_t>(value)});
}

float Prefs::GetFloat(std::string_view key, float fallback) {
    return Read<float>(key, Kind::Float, fallback,
                       [](const Value& v) { return std::bit_cast<float>(static_cast<uint32_t>(v.number)); });
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Put(key, {.kind = Kind::String, .text = std::string(value)});
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    return Read<std::string>(key, Kind::String, std::string(fallback), [](const Value& v) { return v.text; });
}

bool Prefs::HasKey(std::string_view key) { return ReadValue(key).has_value(); }

void Prefs::DeleteKey(std::string_view key) { Apply({.key = std::string(key)}); }

void Prefs::DeleteAll() { Apply({.everyKey = true}); }

std::string Prefs::MoveAside(std::string_view key, std::string_view why) {
    std::optional<Value> value = ReadValue(key);
    if (!value) return {};
    const std::string aside = FreeName([](const std::string& name) { return HasKey(name); }, key, why, "");
    Transaction([&] {
        Put(aside, std::move(*value));
        DeleteKey(key);
    });
    return aside;
}

bool Prefs::Flush() {
    Store& store = Current();
    if (store.pending.Empty()) return true;
    if (store.transactionDepth > 0) return false;
    const size_t count = store.pending.values.size();
    try {
        store.Exec("BEGIN IMMEDIATE");
        try {
            if (store.pending.everyKeyDeleted) ApplyToDatabase(store, {.everyKey = true});
            for (const auto& [key, value] : store.pending.values)
                ApplyToDatabase(store, {.key = key, .value = value});
            store.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const PrefsError& failure) {
        NoteWriteFailure(store, failure);
        return false;
    }
    store.pending = {};
    store.failureLogged = false;
    PersistDataFolder();
    Log::Plain("preferences: the " + std::to_string(count) + " value(s) kept in memory are written to " +
               Quoted(store.path));
    return true;
}

void Prefs::Save() {
    Store& store = Current();
    if (!Flush()) return;
    // A checkpoint that cannot be made leaves the writes in the journal, safe from a crash; the
    // next save tries again.
    if (sqlite3_wal_checkpoint_v2(store.db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr) != SQLITE_OK) {
        NoteWriteFailure(
            store,
            PrefsError("preferences: cannot save " + Quoted(store.path) + ": " + sqlite3_errmsg(store.db)),
            "the writes stay in its journal until the next save");
        return;
    }
    store.failureLogged = false;
    PersistDataFolder();
}

void Prefs::Transaction(const std::function<void()>& writes) {
    Store& store = Current();
    if (store.transactionDepth > 0) {
        writes();
        return;
    }
    const PendingWrites before = store.pending;
    store.transactionDepth = 1;
    store.transactionWrites.clear();
    store.transactionFailed = false;
    bool began = false;
    if (store.pending.Empty()) {
        try {
            store.Exec("BEGIN IMMEDIATE");
            began = true;
        } catch (const PrefsError& failure) {
            NoteWriteFailure(store, failure);
            store.transactionFailed = true;
        }
    }
    auto end = [&] {
        store.transactionDepth = 0;
        store.transactionWrites.clear();
        store.transactionFailed = false;
    };
    try {
        writes();
    } catch (...) {
        if (began) sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
        store.pending = before;
        end();
        throw;
    }
    if (began && !store.transactionFailed) {
        try {
            store.Exec("COMMIT");
        } catch (const PrefsError& failure) {
            NoteWriteFailure(store, failure);
            store.transactionFailed = true;
            for (const Write& write : store.transactionWrites) store.pending.Take(write);
        }
    }
    // A failed transaction's writes are all in memory; the database keeps none of them.
    const bool committed = began && !store.transactionFailed;
    if (began && !committed) sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
    end();
    if (committed) PersistDataFolder();
}

void Prefs::Open(const std::string& folder) {
    Close();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw PrefsError("preferences: cannot create data folder " + Quoted(folder) + ": " + error.message());
    OpenStore() = std::make_unique<Store>(folder);
}

void Prefs::Close() {
    auto& store = OpenStore();
    if (store && !Flush())
        Log::Error("preferences: " + std::to_string(store->pending.values.size()) +
                   " value(s) kept in memory could not be written to " + Quoted(store->path) +
                   " before it closed and are lost");
    store.reset();
}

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
