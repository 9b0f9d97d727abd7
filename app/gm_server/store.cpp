// SQLite storage for gm-server: schema, prepared statements with bound values, table read-out.
#include "gm_server/store.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/regular_file.h"

namespace {

// Keeps game players and their reports in one SQLite database and reads tables back as JSON. The
// constructor opens the file and creates the tables; after that each write or lookup builds a
// short-lived Statement, binds values by position and steps it. The UNIQUE and PRIMARY KEY clauses
// here carry the logic: the upserts name them as conflict targets, and the INSERT OR IGNORE writes
// rely on them to spot repeats. IF NOT EXISTS leaves a table already in the file untouched, so a
// column changed here does not reach existing databases. Rows steps through a fixed query and
// makes text fit for JSON.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  player_id INTEGER PRIMARY KEY AUTOINCREMENT,
  game_id INTEGER NOT NULL, device_id TEXT NOT NULL,
  platform INTEGER, environment INTEGER, user_age INTEGER, lang TEXT, device_model TEXT, device_os TEXT,
  client_version REAL, advertiser_id TEXT, ref_source TEXT, adjust_id TEXT,
  ab_test_id INTEGER NOT NULL DEFAULT 0, ab_test_group INTEGER NOT NULL DEFAULT 0,
  first_seen_ms INTEGER NOT NULL, last_seen_ms INTEGER NOT NULL, init_count INTEGER NOT NULL DEFAULT 1,
  UNIQUE (game_id, device_id));
CREATE TABLE IF NOT EXISTS performance (
  id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, device_model TEXT, device_os TEXT,
  quality_setting INTEGER, initial_fps INTEGER, final_fps INTEGER, received_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS progress (
  id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, step_name TEXT NOT NULL,
  step_count INTEGER, step_duration INTEGER, status INTEGER, received_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS progress_batches (
  game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, key TEXT NOT NULL, records INTEGER NOT NULL,
  received_ms INTEGER NOT NULL, resent INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (game_id, key));
CREATE TABLE IF NOT EXISTS payments (
  id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, is_subscription INTEGER,
  receipt TEXT NOT NULL, price REAL, currency TEXT, user_initiated INTEGER, received_ms INTEGER NOT NULL,
  UNIQUE (game_id, player_id, receipt));
CREATE TABLE IF NOT EXISTS push_attributes (
  game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, push_token TEXT NOT NULL, updated_ms INTEGER NOT NULL,
  PRIMARY KEY (game_id, player_id));
CREATE TABLE IF NOT EXISTS ab_test_attributes (
  game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, ab_test_id INTEGER, ab_test_group INTEGER,
  updated_ms INTEGER NOT NULL, PRIMARY KEY (game_id, player_id));
CREATE TABLE IF NOT EXISTS advertiser_ids (
  game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, advertiser_id TEXT NOT NULL, updated_ms INTEGER NOT NULL,
  PRIMARY KEY (game_id, player_id));
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, duration INTEGER,
  rewarded_watched INTEGER, interstitial_watched INTEGER, banner_watched INTEGER, received_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS session_data (
  game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, key TEXT NOT NULL, duration INTEGER,
  impression_data TEXT, received_ms INTEGER NOT NULL, confirmed_ms INTEGER,
  PRIMARY KEY (game_id, key));
)sql";

// One prepared statement; values bound by position, starting at 1.
class Statement {
public:
    // SQLite leaves the handle null when preparing fails, so nothing leaks although the destructor
    // does not run after this throw. SQLite compiles just the first statement of the text; scripts
    // such as the schema go through Exec.
    Statement(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(fmt::format("sqlite prepare: {}", sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    template <typename... Values>
    Statement& Bind(const Values&... values) {
        // The comma fold runs left to right, so the first value gets index 1, the second 2, and so
        // on. The argument order must therefore match the order of the placeholders. A numbered
        // placeholder may occur more than once in the SQL but is bound once.
        int index = 1;
        (BindOne(index++, values), ...);
        return *this;
    }
    // True while a row is available.
    bool Step() {
        // A write without result rows is carried out by this one call and returns false. Any other
        // code throws, including a lock still held when the busy timeout runs out.
        int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(fmt::format("sqlite step: {}", sqlite3_errmsg(_db)));
    }
    // Columns count from 0, while bound values count from 1. A NULL column reads as 0.
    int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    // This count belongs to the connection, not to this statement: it covers the latest finished
    // INSERT, UPDATE or DELETE. Read it before another write runs. An ignored insert gives 0.
    int Changes() const { return sqlite3_changes(_db); }
    sqlite3_stmt* Raw() const { return _stmt; }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;

    // The overloads match the argument types exactly, so the C++ type decides what is bound. Pass
    // text as std::string: a plain character pointer would convert to bool and be bound as 1.
    void BindOne(int i, int64_t v) { sqlite3_bind_int64(_stmt, i, v); }
    void BindOne(int i, int v) { sqlite3_bind_int64(_stmt, i, v); }
    void BindOne(int i, bool v) { sqlite3_bind_int64(_stmt, i, v ? 1 : 0); }
    void BindOne(int i, double v) { sqlite3_bind_double(_stmt, i, v); }
    void BindOne(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before
        // the step. Passing the size keeps text with embedded zero bytes whole.
        sqlite3_bind_text(_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // An absent value becomes SQL NULL, which keeps a payment without a price apart from one with
    // price 0.
    void BindOne(int i, const std::optional<double>& v) {
        if (v)
            BindOne(i, *v);
        else
            sqlite3_bind_null(_stmt, i);
    }
    void BindOne(int i, const std::optional<std::string>& v) {
        if (v)
            BindOne(i, *v);
        else
            sqlite3_bind_null(_stmt, i);
    }
};

// The length of the UTF-8 sequence starting at `at`, or 0 when the bytes there are not one.
size_t Utf8Length(std::string_view text, size_t at) {
    // Plain char may be signed, in which case bytes from 0x80 up would compare as negative. The
    // caller must pass `at` below the text's size.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 8F BF BF would decode to U+FFFF, which fits in three bytes, so the second byte must
        // be at least 0x90.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        // Stray continuation bytes 0x80 to 0xBF, as well as 0xC0, 0xC1 and 0xF5 to 0xFF, end here.
        return 0;
    }
    // The size check has to come first, as it stops the reads after it from passing the end. A
    // lone C3 as the last byte needs two bytes, so it gives 0.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Stored text as the read-out shows it: what was sent, with each byte that is not part of valid
// UTF-8 written as \xHH, so a field full of junk can still be shown as JSON.
std::string ShowText(std::string_view text) {
    // The bytes 41 FF C3 A9 come out as A, then the four characters \xFF, then é. A backslash
    // already in the text is copied unchanged.
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (size_t length = Utf8Length(text, at)) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            // Moving on by a single byte lets a valid sequence right after a bad byte still be
            // recognised. A sequence cut short, E2 82 at the end, becomes \xE2\x82.
            shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[at++]));
        }
    }
    return shown;
}

// Fixed read-out queries; a table name never reaches SQL text from outside.
const std::map<std::string, const char*>& ReadOutQueries() {
    // A new table needs an entry here to be readable; TableNames and Rows both draw on this map.
    // Where a table has an INTEGER PRIMARY KEY, rowid is that column. An upsert that updates a row
    // keeps its rowid, so the row keeps its place in the read-out.
    static const std::map<std::string, const char*> queries = {
        {"players", "SELECT * FROM players ORDER BY rowid"},
        {"performance", "SELECT * FROM performance ORDER BY rowid"},
        {"progress", "SELECT * FROM progress ORDER BY rowid"},
        {"progress_batches", "SELECT * FROM progress_batches ORDER BY rowid"},
        {"payments", "SELECT * FROM payments ORDER BY rowid"},
        {"push_attributes", "SELECT * FROM push_attributes ORDER BY rowid"},
        {"ab_test_attributes", "SELECT * FROM ab_test_attributes ORDER BY rowid"},
        {"advertiser_ids", "SELECT * FROM advertiser_ids ORDER BY rowid"},
        {"sessions", "SELECT * FROM sessions ORDER BY rowid"},
        {"session_data", "SELECT * FROM session_data ORDER BY rowid"},
    };
    return queries;
}

}  // namespace

Store::Store(const std::string& path) : _path(path) {
    if (const FileKind kind = KindOfFile(path); kind != FileKind::Missing && kind != FileKind::Regular)
        throw std::runtime_error(
            fmt::format("{}: cannot open the database: {}", path, NotARegularFile(kind)));
    if (sqlite3_open_v2(path.c_str(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw std::runtime_error(fmt::format("{}: cannot open the database: {}", path, why));
    }
    try {
        sqlite3_busy_timeout(_db, 5000);
        // The first statements read the file: one that is no database fails here, named.
        Exec("PRAGMA journal_mode=WAL");
        Exec(kSchema);
    } catch (const std::exception& e) {
        sqlite3_close(_db);
        throw std::runtime_error(fmt::format("{}: cannot use the database: {}", path, e.what()));
    }
}

// SQLite refuses to close a connection with unfinalised statements. Each method keeps its
// Statement objects local, so none outlives its call.
Store::~Store() { sqlite3_close(_db); }

void Store::Exec(const char* sql) {
    char* error = nullptr;
    // sqlite3_exec runs all statements in the text in turn and stops at the first error, which
    // lets the whole schema go in one call.
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(fmt::format("sqlite on {}: {}", _path, why));
    }
}

PlayerRow Store::UpsertPlayer(int64_t gameId, const DeviceFacts& f, int64_t nowMs) {
    // A first call stores init_count 1 and the same time as first and last seen, since ?13 is used
    // twice. A second call for that device raises init_count to 2 and moves last_seen_ms, but
    // keeps player_id, first_seen_ms and the A/B assignment. An empty advertiser id turns into
    // NULL, and COALESCE then keeps the one already stored.
    Statement upsert(_db, R"sql(
        INSERT INTO players (game_id, device_id, platform, environment, user_age, lang, device_model, device_os,
                             client_version, advertiser_id, ref_source, adjust_id, first_seen_ms, last_seen_ms)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULLIF(?10, ''), ?11, ?12, ?13, ?13)
        ON CONFLICT (game_id, device_id) DO UPDATE SET
          platform = excluded.platform, environment = excluded.environment, user_age = excluded.user_age,
          lang = excluded.lang, device_model = excluded.device_model, device_os = excluded.device_os,
          client_version = excluded.client_version,
          advertiser_id = COALESCE(excluded.advertiser_id, players.advertiser_id),
          ref_source = excluded.ref_source, adjust_id = excluded.adjust_id,
          last_seen_ms = excluded.last_seen_ms, init_count = players.init_count + 1)sql");
    upsert.Bind(gameId, f.deviceId, f.platform, f.environment, f.userAge, f.lang, f.deviceModel, f.deviceOs,
                f.clientVersion, f.advertiserId, f.refSource, f.adjustId, nowMs);
    upsert.Step();

    // The id is read back by key because the upsert may have updated an old row, where the last
    // inserted rowid would not name this player.
    Statement select(
        _db, "SELECT player_id, ab_test_id, ab_test_group FROM players WHERE game_id = ? AND device_id = ?");
    select.Bind(gameId, f.deviceId);
    if (!select.Step()) throw std::runtime_error("player row vanished");
    return {select.Int(0), static_cast<int>(select.Int(1)), static_cast<int>(select.Int(2))};
}

bool Store::PlayerExists(int64_t gameId, int64_t playerId) {
    // Both columns are matched, so a player id that exists under another game counts as unknown.
    Statement s(_db, "SELECT 1 FROM players WHERE game_id = ? AND player_id = ?");
    return s.Bind(gameId, playerId).Step();
}

// Changes just the players row, from which UpsertPlayer returns the assignment. An unknown player
// matches no row and passes without an error.
void Store::AssignAbTest(int64_t gameId, int64_t playerId, int abTestId, int abTestGroup) {
    Statement player(
        _db, "UPDATE players SET ab_test_id = ?, ab_test_group = ? WHERE game_id = ? AND player_id = ?");
    player.Bind(abTestId, abTestGroup, gameId, playerId).Step();
}

void Store::SetAbTest(int64_t gameId, int64_t playerId, int abTestId, int abTestGroup, int64_t nowMs) {
    // The assignment in players and the report below are separate writes. They take effect
    // together only if the caller wraps the call in Transaction.
    AssignAbTest(gameId, playerId, abTestId, abTestGroup);
    Statement report(_db, R"sql(
        INSERT INTO ab_test_attributes (game_id, player_id, ab_test_id, ab_test_group, updated_ms)
        VALUES (?1, ?2, ?3, ?4, ?5)
        ON CONFLICT (game_id, player_id) DO UPDATE SET
          ab_test_id = excluded.ab_test_id, ab_test_group = excluded.ab_test_group, updated_ms = excluded.updated_ms)sql");
    report.Bind(gameId, playerId, abTestId, abTestGroup, nowMs).Step();
}

void Store::AddPerformance(int64_t gameId, const std::string& model, const std::string& os, int quality,
                           int initialFps, int finalFps, int64_t nowMs) {
    Statement s(_db, R"sql(
        INSERT INTO performance (game_id, device_model, device_os, quality_setting, initial_fps, final_fps, received_ms)
        VALUES (?, ?, ?, ?, ?, ?, ?))sql");
    s.Bind(gameId, model, os, quality, initialFps, finalFps, nowMs).Step();
}

void Store::AddProgress(int64_t gameId, int64_t playerId, const std::string& step, int64_t count,
                        int64_t duration, int64_t status, int64_t nowMs) {
    // No unique key guards this table, so a repeated call adds a second row. AddProgressBatch is
    // what tells a repeated batch from a new one.
    Statement s(_db, R"sql(
        INSERT INTO progress (game_id, player_id, step_name, step_count, step_duration, status, received_ms)
        VALUES (?, ?, ?, ?, ?, ?, ?))sql");
    s.Bind(gameId, playerId, step, count, duration, status, nowMs).Step();
}

bool Store::AddProgressBatch(int64_t gameId, int64_t playerId, const std::string& key, int64_t records,
                             int64_t nowMs) {
    Statement s(_db, R"sql(
        INSERT OR IGNORE INTO progress_batches (game_id, player_id, key, records, received_ms)
        VALUES (?, ?, ?, ?, ?))sql");
    s.Bind(gameId, playerId, key, records, nowMs).Step();
    // The first call with a key inserts a row and returns true. A second call inserts nothing,
    // raises resent from 0 to 1 and returns false; the first row's player and record count stay.
    if (s.Changes() > 0) return true;
    // Counted, so the read-out shows how often answers were lost on the way back.
    Statement resent(_db, "UPDATE progress_batches SET resent = resent + 1 WHERE game_id = ? AND key = ?");
    resent.Bind(gameId, key).Step();
    return false;
}

bool Store::AddPayment(int64_t gameId, int64_t playerId, bool isSubscription, const std::string& receipt,
                       std::optional<double> price, const std::optional<std::string>& currency,
                       bool userInitiated, int64_t nowMs) {
    // The key includes the player, so the same receipt from another player is a new payment. A
    // repeat leaves the first row's price and currency as they were.
    Statement s(_db, R"sql(
        INSERT OR IGNORE INTO payments (game_id, player_id, is_subscription, receipt, price, currency, user_initiated,
                                        received_ms)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?))sql");
    s.Bind(gameId, playerId, isSubscription, receipt, price, currency, userInitiated, nowMs).Step();
    return s.Changes() > 0;
}

void Store::SetPushToken(int64_t gameId, int64_t playerId, const std::string& token, int64_t nowMs) {
    Statement s(_db, R"sql(
        INSERT INTO push_attributes (game_id, player_id, push_token, updated_ms) VALUES (?1, ?2, ?3, ?4)
        ON CONFLICT (game_id, player_id) DO UPDATE SET push_token = excluded.push_token,
          updated_ms = excluded.updated_ms)sql");
    s.Bind(gameId, playerId, token, nowMs).Step();
}

void Store::SetAdvertiserId(int64_t gameId, int64_t playerId, const std::string& advertiserId,
                            int64_t nowMs) {
    Statement s(_db, R"sql(
        INSERT INTO advertiser_ids (game_id, player_id, advertiser_id, updated_ms) VALUES (?1, ?2, ?3, ?4)
        ON CONFLICT (game_id, player_id) DO UPDATE SET advertiser_id = excluded.advertiser_id,
          updated_ms = excluded.updated_ms)sql");
    s.Bind(gameId, playerId, advertiserId, nowMs).Step();
    // The players row is kept in step with the report. A later UpsertPlayer without an advertiser
    // id keeps this value.
    Statement player(_db, "UPDATE players SET advertiser_id = ? WHERE game_id = ? AND player_id = ?");
    player.Bind(advertiserId, gameId, playerId).Step();
}

void Store::AddSession(int64_t gameId, int64_t playerId, int64_t duration, int64_t rewarded,
                       int64_t interstitial, int64_t banner, int64_t nowMs) {
    Statement s(_db, R"sql(
        INSERT INTO sessions (game_id, player_id, duration, rewarded_watched, interstitial_watched, banner_watched,
                              received_ms)
        VALUES (?, ?, ?, ?, ?, ?, ?))sql");
    s.Bind(gameId, playerId, duration, rewarded, interstitial, banner, nowMs).Step();
}

bool Store::AddSessionData(int64_t gameId, int64_t playerId, const SessionDataEntry& e, int64_t nowMs) {
    // The first entry for a key wins, whichever player of the game sent it. confirmed_ms stays
    // NULL until ConfirmSessionData sets it.
    Statement s(_db, R"sql(
        INSERT OR IGNORE INTO session_data (game_id, player_id, key, duration, impression_data, received_ms)
        VALUES (?, ?, ?, ?, ?, ?))sql");
    s.Bind(gameId, playerId, e.key, e.duration, e.impressionData, nowMs).Step();
    return s.Changes() > 0;
}

int Store::ConfirmSessionData(int64_t gameId, const std::vector<std::string>& keys, int64_t nowMs) {
    // The IS NULL test keeps the first confirmation time and leaves repeats uncounted. With one
    // stored, unconfirmed key a, the list a, a, x returns 1: the second a is already confirmed and
    // x matches nothing.
    Statement s(
        _db,
        "UPDATE session_data SET confirmed_ms = ? WHERE game_id = ? AND key = ? AND confirmed_ms IS NULL");
    int confirmed = 0;
    for (const auto& key : keys) {
        // A statement that has been stepped must be reset before it can take new values. On the
        // first pass this has no effect.
        sqlite3_reset(s.Raw());
        s.Bind(nowMs, gameId, key).Step();
        confirmed += s.Changes();
    }
    return confirmed;
}

const std::vector<std::string>& Store::TableNames() {
    // Built once from the query map, so the order is alphabetical, from ab_test_attributes to
    // sessions, and no second list has to be kept in step.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, sql] : ReadOutQueries()) out.push_back(name);
        return out;
    }();
    return names;
}

std::optional<nlohmann::ordered_json> Store::Rows(const std::string& table) {
    auto it = ReadOutQueries().find(table);
    // The name is used just as a lookup key, so an unknown one ends here before any SQL is
    // prepared.
    if (it == ReadOutQueries().end()) return std::nullopt;
    Statement s(_db, it->second);
    // Starting from an explicit array makes an empty table read as [] rather than null.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    while (s.Step()) {
        nlohmann::ordered_json row;
        int columns = sqlite3_column_count(s.Raw());
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(s.Raw(), c);
            // SQLite types each value rather than each column, so the type is asked for cell by
            // cell.
            switch (sqlite3_column_type(s.Raw(), c)) {
                case SQLITE_INTEGER:
                    row[name] = sqlite3_column_int64(s.Raw(), c);
                    break;
                case SQLITE_FLOAT:
                    row[name] = sqlite3_column_double(s.Raw(), c);
                    break;
                case SQLITE_NULL:
                    row[name] = nullptr;
                    break;
                default: {
                    // The text call comes before the byte count because it may convert the value
                    // and change its length. The pointer is valid only until the next step, and
                    // ShowText copies from it before then.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Raw(), c));
                    row[name] = ShowText(std::string_view(text, sqlite3_column_bytes(s.Raw(), c)));
                    break;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
