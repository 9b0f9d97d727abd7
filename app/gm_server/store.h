// gm-server's SQLite storage: players and every accepted report. All SQL is fixed text with
// bound parameters; callers serialise access (one connection).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

struct DeviceFacts {
    std::string deviceId;
    int platform = 0;
    int environment = 0;
    int userAge = 0;
    std::string lang, deviceModel, deviceOs, advertiserId, refSource, adjustId;
    double clientVersion = 0;
};

struct PlayerRow {
    int64_t playerId = 0;
    int abTestId = 0;
    int abTestGroup = 0;
};

struct SessionDataEntry {
    std::string key;
    int64_t duration = 0;
    std::string impressionData;
};

class Store {
public:
    // Throws std::runtime_error naming the file when it cannot be opened or is no database.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // One stable player per (game, device id); device facts are refreshed on every call.
    PlayerRow UpsertPlayer(int64_t gameId, const DeviceFacts& facts, int64_t nowMs);
    bool PlayerExists(int64_t gameId, int64_t playerId);
    // The server's own assignment; SetAbTest is the client's report of one.
    void AssignAbTest(int64_t gameId, int64_t playerId, int abTestId, int abTestGroup);
    void SetAbTest(int64_t gameId, int64_t playerId, int abTestId, int abTestGroup, int64_t nowMs);

    void AddPerformance(int64_t gameId, const std::string& model, const std::string& os, int quality,
                        int initialFps, int finalFps, int64_t nowMs);
    void AddProgress(int64_t gameId, int64_t playerId, const std::string& step, int64_t count,
                     int64_t duration, int64_t status, int64_t nowMs);
    // False when a progress batch with this key was already stored for the game (its "resent"
    // count then rises).
    bool AddProgressBatch(int64_t gameId, int64_t playerId, const std::string& key, int64_t records,
                          int64_t nowMs);
    // False when this receipt was already stored for the player.
    bool AddPayment(int64_t gameId, int64_t playerId, bool isSubscription, const std::string& receipt,
                    std::optional<double> price, const std::optional<std::string>& currency,
                    bool userInitiated, int64_t nowMs);
    void SetPushToken(int64_t gameId, int64_t playerId, const std::string& token, int64_t nowMs);
    void SetAdvertiserId(int64_t gameId, int64_t playerId, const std::string& advertiserId, int64_t nowMs);
    void AddSession(int64_t gameId, int64_t playerId, int64_t duration, int64_t rewarded,
                    int64_t interstitial, int64_t banner, int64_t nowMs);
    // False when an entry with this key already exists for the game.
    bool AddSessionData(int64_t gameId, int64_t playerId, const SessionDataEntry& entry, int64_t nowMs);
    // Number of keys newly confirmed.
    int ConfirmSessionData(int64_t gameId, const std::vector<std::string>& keys, int64_t nowMs);

    // Runs a group of writes as one transaction: all or none.
    template <typename F>
    void Transaction(F&& work) {
        Exec("BEGIN IMMEDIATE");
        try {
            work();
        } catch (...) {
            Exec("ROLLBACK");
            throw;
        }
        Exec("COMMIT");
    }

    // The tables the read-out may show, in a fixed order.
    static const std::vector<std::string>& TableNames();
    // Rows of a table from TableNames(), oldest first; nullopt for any other name. Text is kept
    // as it was sent; bytes that are not valid UTF-8 are shown as \xHH.
    std::optional<nlohmann::ordered_json> Rows(const std::string& table);

private:
    std::string _path;
    sqlite3* _db = nullptr;
    void Exec(const char* sql);
};
