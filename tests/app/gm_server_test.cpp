// gm-server as a program: started on a free port with its own config and database, spoken to
// with the engine's HTTP client; the debug read-out shows what it stored.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/net/http.h"
#include "program_run.h"
#include "support/engine_fixture.h"
#include "support/gm_server_process.h"
#include "support/http_server.h"
#include "support/temp_folder.h"

namespace {

using json = nlohmann::json;

constexpr int64_t kGameId = 7001;
// The refusal cases below use near misses of this value, one character changed, one cut off and
// one added, so changing it means changing those literals too.
constexpr const char* kSecret = "test-secret-7001";
constexpr int64_t kOffsetMs = -3600000;  // the server's clock runs an hour behind

// An origin is a scheme, a host and a port and is matched whole: the CORS test expects the same
// host on port 8081 to be refused.
constexpr const char* kPageOrigin = "http://127.0.0.1:8080";

// Builds a new value on each call, so a test can alter its copy without touching another's. In
// these brace lists, a list whose elements are all pairs starting with a string becomes an object
// and other lists become arrays. That is why "games" and "abTests" carry one more pair of braces
// than their objects need. The second game has nothing but an id and a key, enough for the tests
// about credentials.
json TestConfig() {
    return {
        {"serverTimeOffsetMs", kOffsetMs},
        {"allowedOrigins", {kPageOrigin}},
        {"games",
         {{{"gameId", kGameId},
           {"secretKey", kSecret},
           {"minClientVersion", 1.5},
           {"gameSettings",
            {{"appStoreId", "com.test.game"}, {"trackProgress", true}, {"liveTuneEnabled", false}}},
           {"remoteSettings", {{"idfaAuthenticationOnInitialize", false}, {"coins", 12}}},
           {"abTests", {{{"abTestId", 4}, {"groups", 3}}}}},
          {{"gameId", 7002}, {"secretKey", "other-secret"}}}},
    };
}

// GoogleTest builds a new fixture object for each test, so each one starts its own server and can
// count rows from zero. Requests under test go through the engine's client, which has to be
// pumped. The read-out and the fault switches use a separate blocking client and so do not depend
// on the client being tested.
class GmServerTest : public EngineTest {
protected:
    // As a member of the derived class it is started after the engine fixture's base is
    // constructed and destroyed before that base is.
    GmServerProcess server{TestConfig(), GM_SERVER_BINARY};

    // The fields that name the game and prove the right to speak for it. Tests of refusals pass
    // another id or key; the other forms here start from the defaults.
    HttpForm Common(int64_t gameId = kGameId, const std::string& secret = kSecret) {
        HttpForm form;
        form.Add("clientApiVersion", "1.2").Add("secretKey", secret).Add("gameId", gameId);
        return form;
    }

    // Everything but the device id is fixed, so two calls with the same id describe the same
    // device, and rows that differ do so because of the id.
    HttpForm InitForm(const std::string& deviceId) {
        HttpForm form = Common();
        form.Add("platform", 2).Add("environment", 3).Add("deviceId", deviceId).Add("userAge", 0);
        form.Add("lang", "English")
            .Add("deviceModel", "Test Phone")
            .Add("deviceOs", "Linux")
            .Add("clientVersion", "1.2");
        form.Add("refSource", "NotIntegrated").Add("adjustId", "NotIntegrated");
        return form;
    }

    // Posts the form and pumps the engine until the transfer is over. The check here is that it
    // ended, not that it succeeded: a refusal, a reset or a time-out also counts as done, and the
    // caller looks at ResponseCode() or Error(). Tests that expect a time-out pass a shorter one
    // than the default 5 seconds.
    std::shared_ptr<HttpRequest> Send(const std::string& path, HttpForm form, int timeoutSeconds = 5) {
        auto request = HttpRequest::Post(
            {.url = server.Url(path), .form = std::move(form), .timeoutSeconds = timeoutSeconds});
        EXPECT_TRUE(PumpUntilDone(engine, *request)) << path;
        return request;
    }

    // Looks at the body and not at the status. With exceptions switched off, a body that is not
    // JSON comes back as a discarded value; asking that for a key throws, which GoogleTest reports
    // as a failure of the test.
    json SendJson(const std::string& path, HttpForm form) {
        auto request = Send(path, std::move(form));
        return json::parse(request->Text(), nullptr, false);
    }

    // The json value is converted to int64_t on return, which throws when the answer holds no
    // numeric playerId, so a test does not go on with a made-up id. Calling it again for a device
    // counts as another initialize in the players table.
    int64_t Initialize(const std::string& deviceId) {
        return SendJson("/initialize", InitForm(deviceId))["playerId"];
    }

    HttpForm PlayerForm(int64_t playerId) {
        HttpForm form = Common();
        form.Add("playerId", playerId);
        return form;
    }

    // Reads a table as the server shows it, as an array of row objects keyed by column. A missing
    // answer or a status other than 200 gives a null json, whose size is 0. The name goes into the
    // query unescaped, so it must be plain.
    json Rows(const std::string& table) {
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return json();
        return json::parse(answer->body)["rows"];
    }

    // Each call replaces the faults set before: after a 500 has been ordered, ordering only a
    // non-JSON body brings the status back to 200, and an empty object switches all of them off.
    // ASSERT needs a function returning void, and it leaves this helper, not the test that called
    // it.
    void SetFaults(const json& faults) {
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Post("/debug/faults", faults.dump(), "application/json");
        ASSERT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    }
};

// Uses the system clock because the result is compared with a time sent by another process; a
// steady clock has no epoch the two could share.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// gm-server run to its end with the arguments given, its output captured; killed after 5 s.
ProgramRun RunGmServer(const std::vector<std::string>& args) {
    return RunProgram(GM_SERVER_BINARY, args, {}, std::chrono::seconds(5));
}

// Connections that send a byte now and then and never finish a request.
class SlowClients {
public:
    // Returns once each connection has been made or has failed, or after 60 seconds at the latest,
    // and then leaves a thread trickling bytes. Opening 64 of them takes about 64 x 5 = 320 ms.
    // The caller should check Connected(), since failed connections are dropped without an error.
    SlowClients(int port, int count, std::chrono::milliseconds every) {
        // A few milliseconds apart: a burst would overflow the server's short listen queue (five),
        // and the connections left out would wait for the kernel's retries, seconds apart.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<pollfd> pending;
        for (int i = 0; i < count; ++i) {
            // Non-blocking, so that connect() returns at once and one connection the server is
            // slow to take does not hold up the others.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // EINPROGRESS
            // A non-blocking connect reports its end by the socket becoming writable, hence
            // POLLOUT.
            pending.push_back({fd, POLLOUT, 0});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
            // The wait is cut to 50 ms so that the loop gets back to its deadline even when no
            // socket changes.
            poll(pending.data(), pending.size(), 50);
            for (auto it = pending.begin(); it != pending.end();) {
                // Errors and hang-ups count as finished too; otherwise a refused connection would
                // stay in the list until the deadline.
                if (!(it->revents & (POLLOUT | POLLERR | POLLHUP))) {
                    ++it;
                    continue;
                }
                // Being writable does not mean being connected: SO_ERROR holds the result of the
                // connect, with 0 for success.
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(it->fd, SOL_SOCKET, SO_ERROR, &error, &length);
                // The first byte is the start of "POST", so the server has a request begun and not
                // yet readable. MSG_NOSIGNAL matters because writing to a connection the peer has
                // closed would otherwise raise SIGPIPE and end the whole test program.
                if (error == 0 && send(it->fd, "P", 1, MSG_NOSIGNAL) == 1)
                    _fds.push_back(it->fd);
                else
                    close(it->fd);
                // erase() returns the element after the one removed, which is why the loop header
                // does not advance the iterator itself.
                it = pending.erase(it);
            }
        }
        // What is still undecided at the deadline is given up and does not appear in Connected().
        for (const pollfd& p : pending) close(p.fd);
        // Started last, when _fds has its final content. From here on the thread and the caller
        // both only read the list, so it needs no lock.
        _thread = std::thread([this, every] {
            while (!_stopping) {
                // The pause is slept in slices of 10 ms, 100 of them for a pause of one second, so
                // that the destructor waits for about one slice and not for a whole pause.
                for (int waited = 0; waited < every.count() && !_stopping; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // The result is ignored on purpose: sending fails once the server has dropped a
                // connection, and its descriptor must stay in the list for ClosedByServer() to
                // count.
                for (int fd : _fds) (void)send(fd, "O", 1, MSG_NOSIGNAL);
            }
        });
    }
    // The order matters: stop, join, then close. With the descriptors closed first, the thread
    // could send into a number the system had already given to another connection.
    ~SlowClients() {
        _stopping = true;
        _thread.join();
        for (int fd : _fds) close(fd);
    }
    size_t Connected() const { return _fds.size(); }
    // Connections the server has closed by now.
    size_t ClosedByServer() const {
        // Counted afresh on each call, without waiting, so a caller can repeat it until the number
        // it expects is reached.
        size_t closed = 0;
        for (int fd : _fds) {
            pollfd p{fd, POLLIN, 0};
            char byte;
            // Readable with nothing to receive means the peer has closed (0) or reset (-1) the
            // connection. If the server sent something before closing, each call takes one byte of
            // it, and the connection counts once those bytes are used up.
            if (poll(&p, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) ++closed;
        }
        return closed;
    }

private:
    std::vector<int> _fds;
    // Atomic because the destructor sets it while the thread is reading it.
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

}  // namespace

TEST_F(GmServerTest, InitializeAnswersPlayerAbTestSettingsAsTextAndServerTime) {
    auto request = Send("/initialize", InitForm("device-1"));
    // Fatal, so that a refused request ends the test with its error text before the body is taken
    // apart; the parse below throws on anything that is not JSON.
    ASSERT_EQ(request->ResponseCode(), 200) << request->Error();
    json answer = json::parse(request->Text());

    EXPECT_EQ(answer["ServerReturnCode"], 0);
    ASSERT_TRUE(answer["playerId"].is_number_integer());
    EXPECT_GT(answer["playerId"].get<int64_t>(), 0);
    EXPECT_EQ(answer["abTestId"], 4);
    EXPECT_TRUE(answer["abTestGroup"].is_number_integer());
    // The config gives this test 3 groups, numbered from 1, so 1, 2 and 3 are the valid answers
    // and 0 is not.
    EXPECT_GE(answer["abTestGroup"].get<int>(), 1);
    EXPECT_LE(answer["abTestGroup"].get<int>(), 3);

    ASSERT_TRUE(answer["gameSettings"].is_string());  // a record sent as JSON text, not nested
    json settings = json::parse(answer["gameSettings"].get<std::string>());
    EXPECT_EQ(settings["appStoreId"], "com.test.game");
    EXPECT_EQ(settings["trackProgress"], true);
    // In the config this value stands beside gameSettings, not in it; the server is expected to
    // merge it into the text it sends.
    EXPECT_DOUBLE_EQ(settings["minClientVersion"].get<double>(), 1.5);

    ASSERT_TRUE(answer["settings"].is_string());
    // The config's remoteSettings come back under the name "settings". Comparing the parsed
    // objects makes the order of keys irrelevant.
    EXPECT_EQ(json::parse(answer["settings"].get<std::string>()),
              json({{"idfaAuthenticationOnInitialize", false}, {"coins", 12}}));

    ASSERT_TRUE(answer["serverTime"].is_number_integer());  // Unix milliseconds
    // The tolerance is 60 s and the configured offset 3600 s, so a server that ignored the offset
    // would miss by sixty times what is allowed. Milliseconds since 1970 are far below 2^53, so
    // the conversion to double loses nothing.
    EXPECT_NEAR(static_cast<double>(answer["serverTime"].get<int64_t>()),
                static_cast<double>(NowMs() + kOffsetMs), 60000.0);
}

TEST_F(GmServerTest, ADeviceKeepsItsPlayerIdAndAnotherDeviceGetsItsOwn) {
    int64_t first = Initialize("device-a");
    int64_t again =
        SendJson("/tracker/initialize", InitForm("device-a"))["playerId"];  // the tracker path too
    int64_t other = Initialize("device-b");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    json players = Rows("players");
    // Fatal, because the lines below index into the rows.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]["device_id"], "device-a");
    // One row counting two calls shows that both paths lead to the same record, not to one each.
    EXPECT_EQ(players[0]["init_count"], 2);
    EXPECT_EQ(players[0]["device_model"], "Test Phone");
}

TEST_F(GmServerTest, RequestsWithoutTheGamesCredentialsOrForAnotherGamesPlayerAreRefused) {
    int64_t player = Initialize("device-1");
    HttpForm noSecret;
    noSecret.Add("clientApiVersion", "1.2").Add("gameId", kGameId).Add("deviceId", "d");
    // These credentials are valid for game 7002, so the request gets past the key check and is
    // refused for the player instead: 404 with code 4, not 403 with code 3.
    HttpForm foreignPlayer = Common(7002, "other-secret");
    foreignPlayer.Add("playerId", player).Add("pushToken", "t");
    // One device has been registered, so an id 1000 higher has not been handed out.
    HttpForm unknownPlayer = PlayerForm(player + 1000);
    unknownPlayer.Add("pushToken", "t");
    // Good credentials and a known player but no pushToken, so what is left to refuse is the
    // missing field.
    HttpForm missingField = PlayerForm(player);

    struct Case {
        const char* name;
        std::string path;
        HttpForm form;
        int status;
        int code;
    };
    // The prefix and the key with one more character would both get through a comparison that
    // stops at the end of the shorter text. The codes tell the reasons apart: 1 for a bad field, 2
    // for an unknown game, 3 for a wrong or absent key, 4 for a player the game does not have.
    std::vector<Case> cases = {
        {"wrong secret", "/initialize", Common(kGameId, "test-secret-7000").Add("deviceId", "d"), 403, 3},
        {"secret of another game", "/initialize", Common(kGameId, "other-secret").Add("deviceId", "d"), 403,
         3},
        {"a prefix of the secret", "/initialize", Common(kGameId, "test-secret-700").Add("deviceId", "d"),
         403, 3},
        {"the secret and one more character", "/initialize",
         Common(kGameId, std::string(kSecret) + "1").Add("deviceId", "d"), 403, 3},
        {"no secret", "/initialize", noSecret, 403, 3},
        {"unknown game", "/initialize", Common(9999).Add("deviceId", "d"), 403, 2},
        {"player of another game", "/updatePlayerPushAttributes", foreignPlayer, 404, 4},
        {"unknown player", "/updatePlayerPushAttributes", unknownPlayer, 404, 4},
        {"missing field", "/updatePlayerPushAttributes", missingField, 400, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = Send(c.path, c.form);
        EXPECT_EQ(request->ResponseCode(), c.status);
        json answer = json::parse(request->Text(), nullptr, false);
        EXPECT_EQ(answer["ServerReturnCode"], c.code);
    }
    // The refused initialize calls carried a device id of their own; a second row would mean that
    // one was stored before the credentials were checked.
    EXPECT_EQ(Rows("players").size(), 1u);  // only the accepted device
    EXPECT_TRUE(Rows("push_attributes").empty());
}

TEST_F(GmServerTest, SessionDataSentTwiceIsStoredOnceAndConfirmedByKey) {
    int64_t player = Initialize("device-1");
    // A key is the player's id, an underscore and a number: for player 12 it would be
    // "12_1700000000". The server reads the owner from the part before the underscore.
    std::string key = std::to_string(player) + "_1700000000";
    // The "i" field is itself JSON, sent as text inside the JSON of the container, which in turn
    // is sent as one form field.
    json container = {
        {"impressionDataList",
         {{{"k", key}, {"d", 30}, {"i", R"({"impressionDataList":[{"n":"NaN","f":"","c":1,"r":0.0}]})"}}}}};
    // Both sends must succeed, so that a client which lost the first answer can send again without
    // seeing an error. The count tells them apart: 1 stored, then 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
        json answer = SendJson("/updateSessionData", PlayerForm(player).Add("sessionData", container.dump()));
        EXPECT_EQ(answer["ServerReturnCode"], 0);
        EXPECT_EQ(answer["stored"], attempt == 0 ? 1 : 0);
    }
    json rows = Rows("session_data");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["key"], key);
    EXPECT_EQ(rows[0]["duration"], 30);
    EXPECT_TRUE(rows[0]["confirmed_ms"].is_null());

    // The keys go as one comma-separated field, with no player id. A key the server does not know
    // is passed over and does not fail the call, so two keys sent give one confirmed.
    json confirmed = SendJson("/updateSessionDataSuccess", Common().Add("keys", key + ",unknown_1"));
    EXPECT_EQ(confirmed["ServerReturnCode"], 0);
    EXPECT_EQ(confirmed["confirmed"], 1);
    EXPECT_TRUE(Rows("session_data")[0]["confirmed_ms"].is_number_integer());

    // Keys are the sender's own: an entry filed under another player's id is refused.
    json foreign = {{"impressionDataList", {{{"k", "999999_1"}, {"d", 5}, {"i", "{}"}}}}};
    auto refused = Send("/updateSessionData", PlayerForm(player).Add("sessionData", foreign.dump()));
    EXPECT_EQ(refused->ResponseCode(), 400);
    EXPECT_EQ(Rows("session_data").size(), 1u);
}

TEST_F(GmServerTest, AProgressBatchIsStoredOncePerKeyAndOnlyUnderItsSendersOwnKeys) {
    int64_t player = Initialize("device-1");
    const std::string progress = R"([{"stepName":"L001","stepCount":2,"stepDuration":95,"status":0}])";
    const std::string key = std::to_string(player) + "_1700000000123";
    // The cases run in order against one database, so "rows" is a running total and moving a case
    // changes the numbers after it.
    struct Case {
        const char* name;
        std::optional<std::string> key;
        int status;
        json stored;  // the answer's count, null when refused
        size_t rows;  // progress rows afterwards
    };
    // A key guards against storing a batch twice; without one the server cannot recognise a
    // repeat, so the same records are stored again and the total goes from 3 to 4. An id with
    // nothing after the underscore is refused just as another player's key is.
    const Case cases[] = {
        {"a new key", key, 200, 1, 1},
        {"the same key again", key, 200, 0, 1},
        {"another key", std::to_string(player) + "_1700000000124", 200, 1, 2},
        {"no key, as older clients send", std::nullopt, 200, 1, 3},
        {"no key again", std::nullopt, 200, 1, 4},
        {"another player's key", "999999_1700000000123", 400, nullptr, 4},
        {"the player id alone", std::to_string(player) + "_", 400, nullptr, 4},
        {"an empty key", "", 400, nullptr, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpForm form = PlayerForm(player).Add("progress", progress);
        // An absent field and an empty one are different cases: nullopt sends no progressKey and
        // is accepted, "" sends one and is refused.
        if (c.key) form.Add("progressKey", *c.key);
        auto request = Send("/updatePlayerProgress", form);
        EXPECT_EQ(request->ResponseCode(), c.status) << request->Text();
        json answer = json::parse(request->Text(), nullptr, false);
        if (!c.stored.is_null()) {
            EXPECT_EQ(answer["ServerReturnCode"], 0);
            EXPECT_EQ(answer["stored"], c.stored);
            EXPECT_EQ(answer["duplicate"], c.stored == 0);
        } else {
            EXPECT_EQ(answer["ServerReturnCode"], 1);
        }
        EXPECT_EQ(Rows("progress").size(), c.rows);
    }
    // Four progress rows but two batches: the two sends without a key leave no entry here. The
    // first batch was sent twice, so its "resent" is 1, while the second came once and has 0.
    json batches = Rows("progress_batches");
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]["key"], key);
    EXPECT_EQ(batches[0]["player_id"], player);
    EXPECT_EQ(batches[0]["records"], 1);
    EXPECT_EQ(batches[0]["resent"], 1);
    EXPECT_EQ(batches[1]["resent"], 0);
}

TEST_F(GmServerTest, EveryReportIsStoredWithItsFields) {
    int64_t player = Initialize("device-1");
    const std::string progress =
        R"([{"stepName":"GameStart","stepCount":1,"stepDuration":12,"status":1},{"stepName":"L001","stepCount":2,"stepDuration":95,"status":0}])";
    // Each case names the table the report should reach, how many rows that table holds afterwards
    // and one column to look at. The order counts, since later cases build on rows stored by
    // earlier ones.
    struct Case {
        std::string path;
        HttpForm form;
        std::string table;
        size_t rows;
        std::string column;
        json value;  // of the last row
    };
    // The numbers show three ways of storing. Reports such as progress add rows. A payment is kept
    // once per receipt, so r-1 sent twice leaves one row and r-2 makes it two. Push attributes are
    // kept once per player, so tok-2 takes the place of tok-1 and the count stays 1. The price is
    // sent as text and read back as a number, or as null when the form has none.
    std::vector<Case> cases = {
        {"/performance",
         Common()
             .Add("deviceModel", "Test Phone")
             .Add("deviceOs", "Linux")
             .Add("qualitySetting", 7)
             .Add("initialFps", 41)
             .Add("finalFps", 58),
         "performance", 1, "final_fps", 58},
        {"/updatePlayerProgress", PlayerForm(player).Add("progress", progress), "progress", 2, "step_name",
         "L001"},
        {"/payment",
         PlayerForm(player)
             .Add("isSubscription", false)
             .Add("receipt", "r-1")
             .Add("price", "4.99")
             .Add("currency", "EUR")
             .Add("userInitiated", true),
         "payments", 1, "price", 4.99},
        // The same receipt again is accepted and not stored twice.
        {"/payment",
         PlayerForm(player)
             .Add("isSubscription", false)
             .Add("receipt", "r-1")
             .Add("price", "4.99")
             .Add("currency", "EUR")
             .Add("userInitiated", true),
         "payments", 1, "currency", "EUR"},
        {"/payment",
         PlayerForm(player).Add("isSubscription", true).Add("receipt", "r-2").Add("userInitiated", false),
         "payments", 2, "price", nullptr},
        {"/updatePlayerPushAttributes", PlayerForm(player).Add("pushToken", "tok-1"), "push_attributes", 1,
         "push_token", "tok-1"},
        {"/updatePlayerPushAttributes", PlayerForm(player).Add("pushToken", "tok-2"), "push_attributes", 1,
         "push_token", "tok-2"},
        {"/updatePlayerAbTestAttributes", PlayerForm(player).Add("abTestId", 9).Add("abTestGroup", 2),
         "ab_test_attributes", 1, "ab_test_group", 2},
        {"/updatePlayerAdvertiserId", PlayerForm(player).Add("advertiserId", "ad-id-1"), "advertiser_ids", 1,
         "advertiser_id", "ad-id-1"},
        {"/updateSession",
         PlayerForm(player)
             .Add("duration", 31)
             .Add("rewardedWatched", 1)
             .Add("interstitialWatched", 2)
             .Add("bannerWatched", 3),
         "sessions", 1, "interstitial_watched", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path + " -> " + c.table);
        json answer = SendJson(c.path, c.form);
        EXPECT_EQ(answer["ServerReturnCode"], 0) << answer.dump();
        json rows = Rows(c.table);
        ASSERT_EQ(rows.size(), c.rows);
        // Comparing the last row relies on the read-out listing rows in the order they were
        // stored.
        EXPECT_EQ(rows.back()[c.column], c.value);
    }
    // The reported A/B group is what the next initialize hands back.
    json again = SendJson("/initialize", InitForm("device-1"));
    // The config offers test 4, so getting 9 back shows that the player's stored report takes
    // precedence over the configured test.
    EXPECT_EQ(again["abTestId"], 9);
    EXPECT_EQ(again["abTestGroup"], 2);
}

TEST_F(GmServerTest, FaultSwitchesChangeTheAnswerUntilTheyRunOut) {
    int64_t player = Initialize("device-1");
    // "code" is compared only for answers that are JSON; the 0 in the other cases is a filler.
    struct Case {
        const char* name;
        json faults;
        int status;
        bool isJson;
        int code;
    };
    // A return code is ordered apart from the status: the answer stays a 200 whose body reports
    // the failure, so a client has to look at both.
    const std::vector<Case> cases = {
        {"status 500", {{"httpStatus", 500}}, 500, false, 0},
        {"not JSON", {{"nonJson", true}}, 200, false, 0},
        {"return code 3", {{"returnCode", 3}}, 200, true, 3},
        {"return code as ordered, on its endpoint only",
         {{"returnCode", 7}, {"endpoints", {"/initialize"}}},
         200,
         true,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFaults(c.faults);
        auto request = Send("/initialize", InitForm("device-1"));
        EXPECT_EQ(request->ResponseCode(), c.status);
        json answer = json::parse(request->Text(), nullptr, false);
        // A body that does not parse gives a discarded value, which is no object, so this line
        // covers both kinds of case.
        EXPECT_EQ(answer.is_object(), c.isJson) << request->Text();
        if (c.isJson) {
            EXPECT_EQ(answer["ServerReturnCode"], c.code);
        }
    }
    // An endpoint outside the list is answered normally.
    EXPECT_EQ(
        SendJson("/updatePlayerPushAttributes", PlayerForm(player).Add("pushToken", "t"))["ServerReturnCode"],
        0);

    // A counted fault fails the next request only; a faulted request stores nothing.
    SetFaults({{"httpStatus", 503}, {"remaining", 1}});
    // The single counted fault is spent on this request. The next line still finds only device-1,
    // and the same request then succeeds, so the switch needs no resetting.
    EXPECT_EQ(Send("/initialize", InitForm("device-2"))->ResponseCode(), 503);
    EXPECT_EQ(Rows("players").size(), 1u);
    EXPECT_EQ(Send("/initialize", InitForm("device-2"))->ResponseCode(), 200);

    // A delay longer than the client's time-out reads as a time-out.
    SetFaults({{"delayMs", 1500}});
    // The client gives up after 1 second while the answer is held back for 1.5, so the transfer
    // ends on the client's side.
    auto late = Send("/initialize", InitForm("device-1"), 1);
    EXPECT_NE(late->Error().find("timed out"), std::string::npos) << late->Error();
}

TEST_F(GmServerTest, HangResetAndOversizedFaultsFailTheTransferAndStoreNothing) {
    struct Case {
        const char* name;
        json faults;
        const char* error;  // what the client's transfer ends with
    };
    // 2 << 20 is 2,097,152 bytes, or 2 MiB. The error texts are matched in part only, to tell the
    // three ends apart without fixing their full wording.
    const Case cases[] = {
        {"a reset connection", {{"reset", true}}, "reset"},
        {"an answer larger than the client takes", {{"oversizedBytes", 2 << 20}}, "larger than"},
        {"a hang past the client's time-out", {{"hang", true}}, "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFaults(c.faults);
        auto request = Send("/initialize", InitForm("device-1"), 1);
        EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
    }
    // A hung request is let go, unanswered, as soon as the hang is switched off.
    SetFaults({{"hang", true}});
    // Posted directly and not through Send(), which would pump until the request was over; here it
    // has to stay open while the switch is changed.
    auto held = HttpRequest::Post(
        {.url = server.Url("/initialize"), .form = InitForm("device-1"), .timeoutSeconds = 30});
    const auto start = std::chrono::steady_clock::now();
    // Pumping without the request finishing shows that the server really holds it; only then does
    // switching the hang off prove anything.
    EXPECT_FALSE(PumpUntil(
        engine, [&] { return held->IsDone(); }, 8));
    SetFaults(json::object());
    ASSERT_TRUE(PumpUntilDone(engine, *held));
    // The client's own limit is 30 seconds, so an end before 25 came from the server letting go.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));  // before its time-out
    // 0 stands for no answer at all: the connection was closed without a status line, which the
    // client reports as a reset.
    EXPECT_EQ(held->ResponseCode(), 0);
    EXPECT_NE(held->Error().find("reset"), std::string::npos) << held->Error();

    // Covers the three faulted requests and the held one together; the request after it shows that
    // the server still works normally.
    EXPECT_TRUE(Rows("players").empty());
    EXPECT_EQ(Send("/initialize", InitForm("device-1"))->ResponseCode(), 200);
}

// A browser sends its page's origin; the preflight is what it asks before a request it may not
// send freely. Programs send no origin.
TEST_F(GmServerTest, PagesOfAnAllowedOriginGetCorsAnswersAndOthersAreRefusedStoringNothing) {
    struct Case {
        const char* name;
        std::string origin;  // empty: no Origin header
        bool preflight;
        int status;
        bool admitted;  // the answer names the origin back
    };
    const std::string stranger = "http://127.0.0.2:8080";
    // The program's report is accepted but gets no CORS headers, as it named no origin to answer.
    // A refused origin gets none either, so "admitted" is not the same as a status of 200.
    const std::vector<Case> cases = {
        {"the page's preflight", kPageOrigin, true, 204, true},
        {"the page's report", kPageOrigin, false, 200, true},
        {"a program's report", "", false, 200, false},
        {"another origin's preflight", stranger, true, 403, false},
        {"another origin's report", stranger, false, 403, false},
        {"the page's origin on another port", "http://127.0.0.1:8081", false, 403, false},
    };
    httplib::Client client("127.0.0.1", server.Port());
    // Counts reports only: the conditional below evaluates one branch, so a preflight does not
    // advance it. The page's report is device-1, the program's is device-2 and the two refused
    // ones are device-3 and device-4.
    int devices = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        if (c.preflight) headers.emplace("Access-Control-Request-Method", "POST");
        httplib::Result answer = c.preflight
                                     ? client.Options("/tracker/initialize", headers)
                                     : client.Post("/tracker/initialize", headers,
                                                   InitForm("device-" + std::to_string(++devices)).Encode(),
                                                   "application/x-www-form-urlencoded");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), c.admitted ? c.origin : "");
        // The answer differs by origin, and Vary tells a cache not to hand one origin's copy to
        // another.
        EXPECT_EQ(answer->get_header_value("Vary"), c.admitted ? "Origin" : "");
        if (c.admitted && c.preflight) {
            EXPECT_NE(answer->get_header_value("Access-Control-Allow-Methods").find("POST"),
                      std::string::npos);
            EXPECT_NE(answer->get_header_value("Access-Control-Allow-Headers").find("Content-Type"),
                      std::string::npos);
        }
    }
    // Only the page's and the program's reports were stored.
    json players = Rows("players");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]["device_id"], "device-1");
    EXPECT_EQ(players[1]["device_id"], "device-2");
}

TEST_F(GmServerTest, TheReadOutRefusesTablesOutsideItsList) {
    Initialize("device-1");
    httplib::Client client("127.0.0.1", server.Port());
    // A table that exists in SQLite but is not on the list, a percent-encoded "players; DROP TABLE
    // players", and an empty name. The row count afterwards shows that the players table is still
    // there.
    for (const char* table : {"sqlite_master", "players%3B%20DROP%20TABLE%20players", ""}) {
        SCOPED_TRACE(table);
        auto answer = client.Get((std::string("/debug/reports?table=") + table).c_str());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
    }
    EXPECT_EQ(Rows("players").size(), 1u);
}

TEST_F(GmServerTest, JsonNestedFarTooDeepIsRefusedAndTheServerServesOn) {
    // Found by fuzzing: a copy of such a tree recursed until the stack ran out, ending the server.
    int64_t player = Initialize("device-1");
    // Form encoding turns each bracket into three bytes, so 2 x 150000 brackets make about 900,000
    // bytes, under the 1,048,576 of the cap. A larger depth would be refused for its size and no
    // longer reach the JSON check.
    const int depth = 150000;  // form-encoded, within the 1 MiB body cap
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    struct Case {
        const char* path;
        HttpForm form;
    };
    const Case cases[] = {
        {"/updateSessionData",
         PlayerForm(player).Add("sessionData", "{\"impressionDataList\":" + deep + "}")},
        {"/updatePlayerProgress", PlayerForm(player).Add("progress", deep)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = Send(c.path, c.form, 20);
        EXPECT_EQ(request->ResponseCode(), 400) << request->Text();
    }
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(20, 0);
    // The fault switches take raw JSON and not a form, so this checks a third way in with the same
    // nesting.
    auto faults = client.Post("/debug/faults", deep, "application/json");
    ASSERT_TRUE(faults);
    EXPECT_EQ(faults->status, 400);
    // The same id as before shows that the server is still answering and still has its data.
    EXPECT_EQ(SendJson("/initialize", InitForm("device-1"))["playerId"], player);
}

TEST_F(GmServerTest, FaultSwitchesThatAreNoIntegerOfTheirRangeAreRefusedNamingTheField) {
    // Found by fuzzing: a number past int's range was converted with undefined behaviour, and
    // 2^32 + 500 came out as 500.
    struct Case {
        json faults;
        std::string error;
    };
    // The first value can only be held as a floating-point number, so it fails as no integer. The
    // second fits 64 bits but not an int, so it fails on the range. 4294967796 is 2^32 + 500,
    // which would become the valid status 500 if its upper bits were dropped.
    const Case cases[] = {
        {{{"remaining", 5.5e66}}, "faults.remaining: must be an integer"},
        {{{"remaining", 55555555555555555}}, "faults.remaining: must be from -2147483648 to 2147483647"},
        {{{"httpStatus", 4294967796}}, "faults.httpStatus: must be from"},
        {{{"delayMs", 2.5}}, "faults.delayMs: must be an integer"},
    };
    httplib::Client client("127.0.0.1", server.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.dump());
        auto answer = client.Post("/debug/faults", c.faults.dump(), "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_NE(answer->body.find(c.error), std::string::npos) << answer->body;
    }
    auto now = client.Get("/debug/faults");
    ASSERT_TRUE(now);
    // Read back from the server, because a refusal must also leave the switches as they were: 0 is
    // the status field with no fault set.
    EXPECT_EQ(json::parse(now->body)["httpStatus"], 0);  // nothing was taken
}

TEST_F(GmServerTest, AnOversizedRequestIsRefusedUnreadWithAnEnvelope) {
    // 1536 x 1024 is 1,572,864 bytes, half as much again as the 1 MiB cap. The letter x is not
    // escaped by form encoding, so the size sent is the size written here.
    auto request = Send("/initialize", InitForm("device-1").Add("padding", std::string(1536 * 1024, 'x')));
    EXPECT_EQ(request->ResponseCode(), 413);
    json answer = json::parse(request->Text(), nullptr, false);
    EXPECT_EQ(answer["ServerReturnCode"], 1) << request->Text();
    EXPECT_TRUE(Rows("players").empty());
}

TEST_F(GmServerTest, AProgressBatchOfAHundredLevelsIsReadUpToTheConfiguredCap) {
    int64_t player = Initialize("device-1");
    json progress = json::array();
    for (int level = 1; level <= 100; ++level)
        progress.push_back({{"stepName", fmt::format("L{:03d}", level)},
                            {"stepCount", 1},
                            {"stepDuration", 60 + level},
                            {"status", level % 3 == 0 ? 0 : 1}});
    HttpForm form = PlayerForm(player).Add("progress", progress.dump());
    // Guards the test itself: should the form ever shrink below 8192 bytes, the request would pass
    // without showing that the larger cap is in force.
    ASSERT_GT(form.Encode().size(), 8192u);  // past cpp-httplib's own cap for forms

    auto request = Send("/updatePlayerProgress", form);
    EXPECT_EQ(request->ResponseCode(), 200) << request->Text();
    EXPECT_EQ(json::parse(request->Text(), nullptr, false)["stored"], 100);
    EXPECT_EQ(Rows("progress").size(), 100u);
}

// The fixture has only just started the server and no request has been sent, so the signal arrives
// as early in its life as this harness allows.
TEST_F(GmServerTest, ATerminatedServerExitsCleanlyEvenRightAfterItStarted) {
    EXPECT_EQ(server.Stop(), 0);  // -1 would mean it ignored the signal and had to be killed
}

TEST_F(GmServerTest, ASecondServerOnTheSamePortFailsSayingTheAddressIsInUse) {
    // The second server gets a database of its own, which leaves the port as the one thing the two
    // compete for.
    TempFolder folder;
    std::ofstream(folder / "config.json") << TestConfig().dump();
    ProgramRun second = RunGmServer({"--config", folder / "config.json", "--db", folder / "other.db",
                                     "--port", std::to_string(server.Port())});
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(server.Port()) +
                              ": Address already in use"),
              std::string::npos)
        << second.err;
    EXPECT_GT(Initialize("device-1"), 0);  // the first one still serves every client
}

TEST_F(GmServerTest, SlowClientsAreDroppedAtTheReadTimeOutAndOthersAreStillServed) {
    json config = TestConfig();
    config["readTimeoutMs"] = 250;
    // A second server beside the fixture's, because the short time-out has to be in the config it
    // starts with.
    GmServerProcess guarded(config, GM_SERVER_BINARY);
    const auto start = std::chrono::steady_clock::now();
    auto since = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // A byte comes every 1000 ms and the server waits 250 ms, so each pause is four times what it
    // allows. They are connected before the ordinary request goes out, so that request has to
    // compete with all 64 for a worker.
    SlowClients slow(guarded.Port(), 64, std::chrono::milliseconds(1000));  // a byte a second each
    ASSERT_EQ(slow.Connected(), 64u);

    httplib::Client client("127.0.0.1", guarded.Port());
    // Far above the 30 seconds checked below, so that a slow server fails on that check with a
    // measured time and not on the client giving up.
    client.set_read_timeout(120, 0);
    auto answer =
        client.Post("/initialize", InitForm("device-1").Encode(), "application/x-www-form-urlencoded");
    const double answered = since();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // Each slow client holds a worker for one time-out at most, not for as long as it trickles
    // (a request's worth of bytes, a minute and more each).
    EXPECT_LT(answered, 30.0);
    // Dropping the connections goes on after the ordinary request is answered, so the count is
    // polled every 20 ms until 60 seconds from the start.
    while (slow.ClosedByServer() < 64 && since() < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(slow.ClosedByServer(), 64u);
    std::printf(
        "slow clients: 64 connected, another request answered after %.2f s, all dropped after %.2f s\n",
        answered, since());
}

TEST_F(GmServerTest, AFieldOfInvalidUtf8IsStoredAsSentAndShownEscaped) {
    HttpForm junk = Common();
    // The byte FF does not occur in UTF-8, and C3 opens a two-byte sequence that the bracket after
    // it cannot complete. The two cover a stray byte and a broken sequence.
    junk.Add("platform", 2)
        .Add("deviceId", "device-1")
        .Add("deviceModel", "\xFF")
        .Add("deviceOs", "Linux \xC3(");
    ASSERT_EQ(SendJson("/initialize", junk)["ServerReturnCode"], 0);

    json players = Rows("players");  // the read-out answers
    ASSERT_EQ(players.size(), 1u);
    // The text shown is four plain characters, a backslash, an x and two F's, so the answer stays
    // valid JSON.
    EXPECT_EQ(players[0]["device_model"], "\\xFF");
    EXPECT_EQ(players[0]["device_os"], "Linux \\xC3(");

    TempFolder folder;
    std::ofstream(folder / "config.json") << TestConfig().dump();
    ProgramRun dump =
        RunGmServer({"--config", folder / "config.json", "--db", server.DatabasePath(), "--dump"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // The dump is JSON text, where a backslash is itself escaped; the raw string therefore has two
    // of them for the one in the value.
    EXPECT_NE(dump.out.find(R"("device_model": "\\xFF")"), std::string::npos) << dump.out;

    sqlite3* db = nullptr;
    // Reads the file directly, since the read-out and the dump both show the escaped form and
    // cannot tell what was stored. Opening it read-only keeps the test from changing a database
    // the server still has open.
    ASSERT_EQ(sqlite3_open_v2(server.DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT device_model FROM players", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The string is built from the stored length, so the comparison covers exactly the bytes in
    // the column.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                          sqlite3_column_bytes(stmt, 0)),
              "\xFF");  // stored as it was sent
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(GmServerConfig, ErrorsNameTheFileAndSayWhatIsWrongAndWhere) {
    TempFolder folder;
    std::ofstream(folder / "broken.json") << "{\n  \"games\": [\n    {\"gameId\": 1,}\n  ]\n}\n";
    std::ofstream(folder / "list.json") << "[1, 2]";
    std::ofstream(folder / "good.json") << TestConfig().dump();
    std::ofstream(folder / "garbage.db") << std::string(4096, 'Z');
    // Starts from a config that is accepted and changes one thing, so the error can only come from
    // that change.
    auto write = [&](const char* name, const std::function<void(json&)>& change) {
        json config = TestConfig();
        change(config);
        std::ofstream(folder / name) << config.dump();
    };
    // 1e10 is a floating-point value and is written as one, so it is refused for its type before
    // its range is looked at.
    write("wide.json", [](json& c) { c["port"] = 1e10; });
    // 70000 cut to 16 bits would be 4464, a usable port, and the server would listen where nobody
    // asked it to.
    write("port.json", [](json& c) { c["port"] = 70000; });
    write("host.json", [](json& c) { c["host"] = 5; });
    write("secret.json", [](json& c) { c["games"][0]["secretKey"] = true; });
    write("fault.json", [](json& c) { c["faults"] = {{"hang", "yes"}}; });
    write("origin.json", [](json& c) { c["allowedOrigins"] = {"http://127.0.0.1:8080/game"}; });
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
        int code;  // 2: the command line or the config names nothing usable; 1: the run cannot start
    };
    const std::vector<Case> cases = {
        {"a missing file",
         {"--config", folder / "missing.json"},
         "ragdoll-blast-gm-server: --config: " + (folder / "missing.json") + ": No such file or directory",
         2},
        {"a syntax error",
         {"--config", folder / "broken.json"},
         "error: " + (folder / "broken.json") + ": is not valid JSON: parse error at line 3, column 18",
         2},
        {"JSON that is no object",
         {"--config", folder / "list.json"},
         "error: " + (folder / "list.json") + ": must hold a JSON object, not an array",
         2},
        {"a port that is no integer",
         {"--config", folder / "wide.json"},
         "error: " + (folder / "wide.json") + ".port: must be an integer",
         2},
        {"a port past 65535, never one cut from it",
         {"--config", folder / "port.json"},
         "error: " + (folder / "port.json") + ".port: must be from 0 to 65535",
         2},
        {"a host that is no text",
         {"--config", folder / "host.json"},
         "error: " + (folder / "host.json") + ".host: has the wrong type",
         2},
        {"a secret key that is no text",
         {"--config", folder / "secret.json"},
         "error: " + (folder / "secret.json") + ".games[0].secretKey: has the wrong type",
         2},
        {"a fault switch that is no bool",
         {"--config", folder / "fault.json"},
         "error: " + (folder / "fault.json") + ".faults.hang: has the wrong type",
         2},
        {"an allowed origin with a path",
         {"--config", folder / "origin.json"},
         "error: " + (folder / "origin.json") +
             ".allowedOrigins[0]: must be a scheme, a host and an optional port with nothing after",
         2},
        {"a file that is no database",
         {"--config", folder / "good.json", "--db", folder / "garbage.db"},
         "error: " + (folder / "garbage.db") + ": cannot use the database: ",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // With --dump the program prints and exits, so a config that was accepted by mistake ends
        // the run too and fails on the exit code, not on the time limit.
        args.push_back("--dump");
        ProgramRun ran = RunGmServer(args);
        EXPECT_EQ(ran.exitCode, c.code);
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    }
}

// A misspelt key would otherwise leave its field at the default without a word.
TEST(GmServerConfig, UnknownKeysWarnNamingTheFileAndTheKeyAndTheServerGoesOn) {
    TempFolder folder;
    json config = TestConfig();
    // The misspelt keys sit at four depths: the top level, a game, an A/B test inside a game, and
    // the faults. Each warning must give the full path, with the index for entries of a list.
    config["prot"] = 9000;
    config["games"][0]["secretkey"] = "x";
    config["games"][0]["abTests"] = {{{"abTestId", 1}, {"group", 3}}};
    config["faults"] = {{"hangs", true}};
    config["games"][0]["gameSettings"]["anything"] = 1;  // settings are the game's own, sent as they are
    std::ofstream(folder / "config.json") << config.dump();
    // Created beforehand because a dump refuses a database that does not exist, and the run has to
    // succeed here for the warnings to be shown as harmless.
    std::ofstream(folder / "gm.db");  // an empty file is an empty database
    ProgramRun run = RunGmServer({"--config", folder / "config.json", "--db", folder / "gm.db", "--dump"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string file = folder / "config.json";
    for (const char* key : {".prot", ".games[0].secretkey", ".games[0].abTests[0].group", ".faults.hangs"})
        EXPECT_NE(run.err.find("warning: " + file + key + ": unknown key, ignored\n"), std::string::npos)
            << key << "\n"
            << run.err;
    // No key may be warned about inside gameSettings, where the server does not know the names.
    EXPECT_EQ(run.err.find("anything"), std::string::npos) << run.err;
}

TEST(GmServerConfig, ADumpOfADatabaseThatIsNotThereIsAnErrorAndCreatesNothing) {
    TempFolder folder;
    std::ofstream(folder / "config.json") << TestConfig().dump();
    const std::string database = folder / "new.db";
    ProgramRun run = RunGmServer({"--config", folder / "config.json", "--db", database, "--dump"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("error: --dump: no database at " + database), std::string::npos) << run.err;
    // Errors belong on the error stream; a script reading the dump must not find half an answer on
    // the output.
    EXPECT_EQ(run.out, "");
    // Opening a SQLite database normally creates a missing file, so counting the folder's entries
    // proves that the check came before the opening.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "only the config";
}
