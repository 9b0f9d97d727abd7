// The GM client's init protocol against loopback servers: the status machine, the answers it
// accepts and refuses, the retry timer and time-outs, and servers that misbehave.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "gm_client_fixture.h"
#include "platform/core/json_serializer.h"
#include "platform/device/screen.h"
#include "support/http_server.h"
#include "toolkit/gm/kes_gm_remote_settings.h"
#include "toolkit/gm/remote_variable.h"
#include "toolkit/utils/date_time.h"

namespace {

using json = nlohmann::json;
using Status = KesGm::InitializationStatus;

// Answers every init request under its path with the text it is given now.
class ScriptedServer {
public:
    ScriptedServer()
        : _server([this](httplib::Server& s) {
              // The leading ".*" lets one handler serve any base URL prefix in front of the
              // tracker path.
              s.Post(R"(.*/tracker/initialize)", [this](const httplib::Request&, httplib::Response& res) {
                  // The handler runs on a server thread while Answer is called from the test's
                  // thread, so body and status are read under one lock and always belong to the
                  // same answer.
                  std::lock_guard lock(_mutex);
                  res.status = _status;
                  res.set_content(_body, "application/json");
              });
          }) {}

    // Takes effect for requests handled after it returns, so a test sets the next answer while the
    // client is waiting to retry. Leaving the status out puts it back to 200.
    void Answer(std::string body, int status = 200) {
        std::lock_guard lock(_mutex);
        _body = std::move(body);
        _status = status;
    }
    std::string BaseUrl(const std::string& prefix = "") const { return _server.Url(prefix); }
    std::vector<TestHttpServer::Received> Requests() const { return _server.Requests(); }

private:
    std::mutex _mutex;
    std::string _body = InitAnswer();
    int _status = 200;
    // Declared last because its handler uses the mutex, body and status through "this": members
    // are built in declaration order and destroyed in reverse, so those three exist before the
    // server and outlive it.
    TestHttpServer _server;
};

// Accepts connections and closes them without a word.
class ClosingServer {
public:
    // The zeroed address leaves the port at 0, which makes the system pick a free one; getsockname
    // then reads the chosen port back for BaseUrl. The thread starts last, once the socket is
    // listening and the port is known.
    ClosingServer() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(_fd, 8);
        socklen_t length = sizeof address;
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Run(); });
    }
    // The order matters: the flag ends the loop, the join waits for Run to leave it, and the
    // descriptor is closed last, since Run still polls it until then.
    ~ClosingServer() {
        _stopping = true;
        _thread.join();
        close(_fd);
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    int Accepted() const { return _accepted; }

private:
    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    // Written by the server thread and read by the test's thread, hence atomic.
    std::atomic<int> _accepted{0};
    std::thread _thread;

    void Run() {
        while (!_stopping) {
            pollfd p{_fd, POLLIN, 0};
            // Waits at most 20 ms for a connection, so the stop flag is looked at again soon. A
            // bare accept would block until a client came and hold up the destructor's join.
            if (poll(&p, 1, 20) <= 0) continue;
            int client = accept(_fd, nullptr, nullptr);
            if (client < 0) continue;
            // One read of up to 512 bytes waits for the client to start sending, so the connection
            // drops in the middle of an exchange. What was read is thrown away.
            char buffer[512];
            (void)recv(client, buffer, sizeof buffer, 0);
            close(client);
            ++_accepted;
        }
    }
};

// A form body has the same syntax as a query string, so the query parser also decodes its
// percent-escapes. The result can hold a name more than once, and count() gives 0 for a field that
// was not sent.
httplib::Params FormOf(const TestHttpServer::Received& request) {
    httplib::Params params;
    httplib::detail::parse_query_text(request.body, params);
    return params;
}

}  // namespace

// Follows one client from no network to initialized, and pins what a subscriber may rely on while
// the Initialized event is being raised.
TEST_F(GmClientTest, AnOfflineStartWaitsForTheNetworkThenInitializesOnceOnline) {
    ScriptedServer server;
    UseBaseUrl(server.BaseUrl());
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    // A copy of the client's state taken inside the handler; reading it after the event would show
    // the final state instead.
    struct Seen {
        bool isInitialized;
        int64_t playerId;
        Status status;
    };
    std::vector<Seen> inHandler;
    KesGm::Initialized.Subscribe([&](const JsonDict&, const KesGmGameSettings&) {
        inHandler.push_back({KesGm::IsInitialized(), KesGm::PlayerId(), KesGm::Status()});
    });
    int withParameters = 0, withoutParameters = 0;
    // Contains gives a bool, added as 0 or 1, so the count reaches 1 only if the callback runs
    // once and its parameters hold "playerId".
    KesGm::DoAfterInitialized(
        [&](const JsonDict& p, const KesGmGameSettings&) { withParameters += p.Contains("playerId"); });
    KesGm::DoAfterInitialized([&] { ++withoutParameters; });

    StartController();
    // Three seconds offline must bring one status change and no request: the client waits for the
    // network instead of trying and failing.
    engine.RunFor(3.0, kFrame);
    EXPECT_EQ(statuses, std::vector<Status>{Status::WaitingToConnectInternet});
    EXPECT_TRUE(server.Requests().empty());
    // The game may start offline: the remote settings fell back (to nothing stored).
    EXPECT_TRUE(KesGmControllerBase::IsInitialized());
    // The two flags differ here: the controller is ready on its fallback settings while the client
    // itself still has no answer from a server.
    EXPECT_FALSE(KesGm::IsInitialized());

    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::Initialized; }));
    EXPECT_EQ(statuses, (std::vector<Status>{Status::WaitingToConnectInternet, Status::Initializing,
                                             Status::Initialized}));
    ASSERT_EQ(inHandler.size(), 1u);
    EXPECT_TRUE(inHandler[0].isInitialized);
    EXPECT_EQ(inHandler[0].playerId, 42);
    // The event is raised before the status moves on. A handler already sees IsInitialized() and
    // the player id, but Status() still says Initializing.
    EXPECT_EQ(inHandler[0].status, Status::Initializing);
    EXPECT_EQ(withParameters, 1);
    EXPECT_EQ(withoutParameters, 1);
    // Registering after the init must not wait for another event, which would never come for a
    // client that is already initialized.
    int late = 0;
    KesGm::DoAfterInitialized([&] { ++late; });
    EXPECT_EQ(late, 1);  // at once, before returning

    // What went on the wire: the common fields first, in order, as a fixed-length body.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.path, "/tracker/initialize");
    // An "Expect" header would make the client wait for an interim reply before sending the body;
    // the request goes out in one piece instead.
    EXPECT_FALSE(sent.HasHeader("Expect"));
    EXPECT_TRUE(sent.HasHeader("Content-Length"));
    // rfind with position 0 can match only at the very start, so this is a prefix test: it returns
    // 0 on a match and npos otherwise. It fixes the order of the fields as well as their values.
    EXPECT_EQ(sent.body.rfind("clientApiVersion=1.2&secretKey=" + std::string(kSecret) +
                                  "&gameId=7001&platform=0&"
                                  "environment=3&deviceId=",
                              0),
              0u)
        << sent.body;
    // The remaining fields are looked up by name, so their order is left open.
    httplib::Params form = FormOf(sent);
    EXPECT_EQ(form.find("clientVersion")->second, "1");
    EXPECT_EQ(form.find("refSource")->second, "NotIntegrated");
    EXPECT_EQ(form.count("advertiserId"), 0u);
    // Without "serverTime" the server clock is the device's.
    EXPECT_LT(std::abs((KesGm::ServerTimeNow() - DateTime::UtcNow()).TotalSeconds()), 1.0);
    EXPECT_FALSE(log.Contains(LogType::Error, "FAILED"));
}

// Walks one client through eight bad answers in a row and then a good one, so it also shows that
// failures leave nothing behind that stops a later success.
TEST_F(GmClientTest, EveryAnswerThatIsNotAUsableSuccessIsLoggedAndRetriedTenSecondsLater) {
    ScriptedServer server;
    UseBaseUrl(server.BaseUrl());
    struct Case {
        const char* name;
        std::string body;
        std::string logged;  // besides "Initialization FAILED!"
        // Text that must be absent from the errors; empty means no such check. Answers without a
        // readable code report -1 and must not quote a "result[...]" entry they do not have.
        std::string notLogged;
    };
    const std::vector<Case> cases = {
        {"code 3", R"({"ServerReturnCode":3,"playerId":42})",
         R"(Server Error! ServerReturnCode: 3 result["ServerReturnCode"] = 3)", ""},
        {"a JSON array", R"([{"ServerReturnCode":0}])", "Server Error! ServerReturnCode: -1", "result["},
        {"no code", R"({"playerId":42})", "Server Error! ServerReturnCode: -1", "result["},
        {"a code that is no number", R"({"ServerReturnCode":"ok"})",
         R"(Server Error! ServerReturnCode: 0 result["ServerReturnCode"] = ok)", ""},
        {"success without playerId", InitAnswer({{"playerId", nullptr}}), "\"playerId\"", ""},
        {"success without gameSettings", InitAnswer({{"gameSettings", nullptr}}), "\"gameSettings\"", ""},
        {"success with unreadable gameSettings", InitAnswer({{"gameSettings", "{not json"}}),
         "\"gameSettings\"", ""},
        {"success with gameSettings nested, not as text",
         InitAnswer({{"gameSettings", {{"trackProgress", true}}}}), "\"gameSettings\"", ""},
    };
    // The first answer has to be in place before the controller starts, because the first attempt
    // may go out as soon as frames run.
    server.Answer(cases[0].body);
    StartController();
    double failedAt = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a message left by the previous failure cannot satisfy the
        // checks below.
        log.Clear();
        ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::Failed; }));
        failedAt = Time::RealtimeSinceStartup();
        EXPECT_TRUE(log.Contains(LogType::Error, "Initialization FAILED!\nresponseCode: 200\n"));
        EXPECT_TRUE(log.Contains(LogType::Error, c.logged));
        if (!c.notLogged.empty()) {
            EXPECT_FALSE(log.Contains(LogType::Error, c.notLogged));
        }
        EXPECT_FALSE(KesGm::IsInitialized());
        // Holds even for the first case, whose answer carries playerId 42 beside its error code:
        // nothing is taken over from an answer that is refused.
        EXPECT_EQ(KesGm::PlayerId(), 0);
        // One request per case so far: 1 after the first failure, 8 after the last.
        EXPECT_EQ(server.Requests().size(), i + 1);

        // Swapped in during the wait, so the coming retry meets the next case. After the last case
        // the retry gets a usable answer whose code is text.
        server.Answer(i + 1 < cases.size() ? cases[i + 1].body : InitAnswer({{"ServerReturnCode", "0"}}));
        // Stops an eighth of a second short of the ten, when no further request may have arrived;
        // the Pump that follows then catches the moment the status leaves Failed.
        engine.RunFor(9.875, kFrame);
        EXPECT_EQ(server.Requests().size(), i + 1) << "retried before 10 s";
        ASSERT_TRUE(Pump([] { return KesGm::Status() != Status::Failed; }));
        // Measured on the engine's clock, not the wall clock, which is why an exact 10 can be
        // expected.
        EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup() - failedAt, 10.0);
    }
    // The code as the text "0" is a success.
    ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::Initialized; }));
    EXPECT_EQ(KesGm::PlayerId(), 42);
    EXPECT_EQ(server.Requests().size(), cases.size() + 1);
    // After the first failure every attempt reports itself as a retry.
    const std::vector<Status> cycle = {Status::Initializing, Status::RetryingToSolveConnectionProblems,
                                       Status::Failed};
    EXPECT_EQ(statuses[0], Status::Initializing);
    EXPECT_EQ(statuses[1], Status::Failed);
    // The first attempt takes entries 0 and 1. The seven failed retries follow in threes, from i =
    // 2 to i = 20. The "- 2" keeps out the last attempt, which ends in Initialized and would not
    // match the cycle.
    for (size_t i = 2; i + 3 <= statuses.size() - 2; i += 3)
        EXPECT_EQ(std::vector<Status>(statuses.begin() + static_cast<long>(i),
                                      statuses.begin() + static_cast<long>(i) + 3),
                  cycle);
    EXPECT_EQ(statuses.back(), Status::Initialized);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), static_cast<Status>(4)), 0);
}

TEST_F(GmClientTest, TheFirstAttemptTimesOutAfterFiveSecondsAndEveryRetryAfterTen) {
    // The handler needs the server's own Sleep, but it is written inside that server's constructor
    // call. The pointer is filled in below, before the controller starts and can send a request.
    TestHttpServer* self = nullptr;
    TestHttpServer server([&](httplib::Server& s) {
        s.Post("/tracker/initialize", [&](const httplib::Request&, httplib::Response& res) {
            self->Sleep(30000);
            res.set_content(InitAnswer(), "application/json");
        });
    });
    self = &server;
    UseBaseUrl(server.Url(""));
    // The statuses are paired with wall-clock times here because the time-outs run in real time.
    std::vector<std::pair<Status, WallClock::time_point>> seen;
    KesGm::StatusChanged.Subscribe([&](Status s) { seen.emplace_back(s, WallClock::now()); });

    StartController();
    ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::Failed; }, 60.0));
    // This middle wait is needed: the status is still Failed from the first attempt, so waiting
    // for Failed straight away would return at once.
    ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::RetryingToSolveConnectionProblems; }, 60.0));
    ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::Failed; }, 60.0));

    // The five are Initializing, Failed, Initializing, Retrying, Failed. The first attempt
    // therefore spans entries 0 to 1, and the retry is timed from 3 to 4.
    ASSERT_EQ(seen.size(), 5u);
    auto took = [&](size_t from, size_t to) {
        return std::chrono::duration<double>(seen[to].second - seen[from].second).count();
    };
    // Wall-clock time-outs: never early, and each ended by its own time-out (the first well before
    // the retry's would have, the retry well before the server's answer after 30 s).
    EXPECT_GE(took(0, 1), 4.95);  // Initializing -> Failed
    EXPECT_LT(took(0, 1), 9.5);
    EXPECT_GE(took(3, 4), 9.95);  // Retrying -> Failed
    EXPECT_LT(took(3, 4), 25.0);
    EXPECT_TRUE(log.Contains(LogType::Error, "Initialization FAILED!\nresponseCode: 0\nerror: "));
    // Waiting happened between frames, never inside one: no poll took a measurable part of it.
    EXPECT_LT(Http::LongestPoll(), 0.5);
}

// Each case gives one attempt a different kind of broken server by changing the base URL between
// attempts, and ends with a good server to show that the client recovers.
TEST_F(GmClientTest, ABrokenServerIsLoggedAndRetriedWithoutBlockingTheFrameLoop) {
    // Small enough that the 8000 characters of padding below go over it, while the ordinary answer
    // has to fit for the final init to succeed.
    Settings::Set("http.maxResponseBytes", 4096);
    TestHttpServer server([](httplib::Server& s) {
        // The body is a complete, valid answer, so it is the status 500 alone that makes the
        // attempt fail.
        s.Post("/status500/tracker/initialize", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(InitAnswer(), "application/json");
        });
        // Sent with status 200, so the failure has to come from reading the body: text that is not
        // JSON ends up as code -1, like an answer without a code.
        s.Post("/garbage/tracker/initialize", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>Bad gateway</body></html>", "text/html");
        });
        s.Post("/huge/tracker/initialize", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(InitAnswer({{"padding", std::string(8000, 'x')}}), "application/json");
        });
        s.Post("/good/tracker/initialize", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(InitAnswer(), "application/json");
        });
    });
    ClosingServer closing;
    struct Case {
        const char* name;
        std::string baseUrl;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"closes the connection", closing.BaseUrl(), "Initialization FAILED!\nresponseCode: 0\nerror: "},
        {"answers 500", server.Url("/status500"), "Initialization FAILED!\nresponseCode: 500\n"},
        {"answers garbage", server.Url("/garbage"), "Server Error! ServerReturnCode: -1"},
        {"sends a body over the cap", server.Url("/huge"), "error: response body is larger than 4096 bytes"},
    };
    StartController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseBaseUrl(c.baseUrl);  // read by each attempt
        log.Clear();
        // Without this run the Pump below would see the Failed status left by the previous case
        // and return before the new URL had been tried.
        engine.RunFor(10.0, kFrame);  // past the retry timer (and the first attempt's start)
        ASSERT_TRUE(Pump([] { return KesGm::Status() == Status::Failed; }));
        EXPECT_TRUE(log.Contains(LogType::Error, c.logged));
        EXPECT_FALSE(KesGm::IsInitialized());
    }
    // Just the first attempt went to this server; the next one already used the URL set for the
    // second case.
    EXPECT_EQ(closing.Accepted(), 1);
    UseBaseUrl(server.Url("/good"));
    ASSERT_TRUE(Pump([] { return KesGm::IsInitialized(); }, 60.0));
    EXPECT_LT(Http::LongestPoll(), 0.5);
}

// Covers both sources of the settings in turn: the copy kept in Prefs while offline, then the
// server's set, which overwrites that copy.
TEST_F(GmClientTest, RemoteSettingsComeFromTheStoredCopyOfflineAndAreReplacedByALaterInit) {
    ScriptedServer server;
    UseBaseUrl(server.BaseUrl());
    // The stored values have deliberately mixed types, for the conversion checks further down.
    Prefs::SetString(
        KesGmRemoteSettings::SettingsKey,
        R"({"coins":3,"flagText":"true","flagNumber":1,"level":"abc","ratio":0.5,"greeting":"hi"})");
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    auto& controller = StartController();
    // Made before any settings are loaded, so it starts from its default 1 and must be told of the
    // later values: 1 -> 3 from the stored copy, then 3 -> 12 from the server.
    RemoteInt coins("coins", 1);
    int updates = 0;
    coins.ValueUpdated.Subscribe([&] { ++updates; });

    engine.RunFor(1.0, kFrame);
    ASSERT_TRUE(KesGmControllerBase::IsInitialized());
    EXPECT_EQ(coins.Get(), 3);
    EXPECT_EQ(updates, 1);
    // An empty optional means "not known yet", as distinct from false: the minimum version is not
    // known until the client has initialized. The end of the test gets a real false.
    EXPECT_EQ(controller.IsUpdateRequired(), std::nullopt);
    EXPECT_TRUE(log.Contains(LogType::Error, "Kestro GM is not initialized yet!"));
    // Values are read from their text: a text "true" is true, the number 1 is not; a text that
    // is no number is 0, not the default. A variable made now takes its value at once.
    EXPECT_TRUE(RemoteBool("flagText", false).Get());
    // The default is true here, so the false has to come from converting the 1 and not from
    // falling back.
    EXPECT_FALSE(RemoteBool("flagNumber", true).Get());
    EXPECT_EQ(RemoteInt("level", 9).Get(), 0);
    EXPECT_EQ(RemoteFloat("ratio", 2.0f).Get(), 0.5f);
    EXPECT_EQ(RemoteString("greeting", "").ToString(), "hi");
    RemoteInt missing("missing", 7);
    EXPECT_EQ(missing.Get(), 7);
    EXPECT_TRUE(log.Contains(LogType::Error, "Key: 'missing' does not exist in VeskRemoteSettings."));

    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(Pump([] { return KesGm::IsInitialized(); }));
    EXPECT_EQ(coins.Get(), 12);
    EXPECT_EQ(updates, 2);
    // The new set replaces the old one whole: "flagText", "level" and the other stored keys are
    // gone, not merged with the new "coins".
    EXPECT_EQ(Prefs::GetString(KesGmRemoteSettings::SettingsKey), R"({"coins":12})");
    EXPECT_EQ(controller.IsUpdateRequired(), std::optional<bool>(false));
}

// Drives the provider by raising the client's events by hand, because the second load must land
// while the first one's readiness event is still pending, which real requests could not time
// reliably.
TEST_F(GmClientTest, AnAnswerWithinAStepOfTheOfflineFallbackStillGetsItsReadinessEvent) {
    Prefs::SetString(KesGmRemoteSettings::SettingsKey, R"({"coins":3})");
    KesRemoteSettingsProvider& provider = KesGm::RemoteSettings();
    std::vector<bool> ready;
    provider.Initialized.Subscribe([&](bool success) { ready.push_back(success); });
    RemoteInt coins("coins", 1);

    KesGm::StatusChanged.Raise(Status::WaitingToConnectInternet);  // the stored copy, offline
    EXPECT_EQ(coins.Get(), 3);
    // Values are applied at once but readiness is announced later, so coins already reads 3 while
    // no event is due yet.
    engine.Step(0.01);  // half a physics step: its readiness is still to come
    JsonDict parameters;
    parameters.Set("settings", R"({"coins":12})");
    KesGm::Initialized.Raise(parameters, KesGm::GameSettings());  // the backend answers
    EXPECT_EQ(coins.Get(), 12);
    engine.RunFrames(3, kFrame);

    // One event per load, both successful. The second load arrives before the first has reported,
    // and must neither swallow that report nor lose its own.
    EXPECT_EQ(ready, (std::vector<bool>{true, true}));
    EXPECT_TRUE(provider.IsInitialized);
    EXPECT_FALSE(log.Contains(LogType::Error, "Coroutine ALREADY exists"));
}

TEST(KesGmGameSettings, AReceivedSetMergesOverTheCurrentOne) {
    struct Case {
        const char* name;
        std::string received;
        float minClientVersion;
        bool trackProgress;
        std::string appStoreId;
        bool persistentProgress;
    };
    const std::vector<Case> cases = {
        {"a minimum of 0 keeps the one before", R"({"minClientVersion":0,"trackProgress":true})", 2.5f, true,
         "store-1", true},
        {"a new minimum replaces it", R"({"minClientVersion":3.25,"trackProgress":true})", 3.25f, true,
         "store-1", true},
        {"a missing flag turns it off", R"({"appStoreId":"store-2"})", 2.5f, false, "store-2", true},
        {"the persistent-progress flag never comes from an answer", R"({"PersistentProgressEnabled":false})",
         2.5f, false, "store-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same state after the two lines below: minimum 2.5, tracking
        // on, "store-1" and persistent progress on. The first merge has no store id, so "store-1"
        // survives it.
        KesGmGameSettings current("store-1", false, false, true);
        current.CopyFrom(*FromJson<KesGmGameSettings>(R"({"minClientVersion":2.5,"trackProgress":true})"));
        auto received = FromJson<KesGmGameSettings>(c.received);
        ASSERT_TRUE(received);
        // Fields merge by different rules: a minimum of 0 or a missing one keeps the old value, a
        // missing store id keeps the old id, but a missing flag counts as false. So
        // {"appStoreId":"store-2"} leaves 2.5 alone and switches tracking off.
        current.CopyFrom(*received);
        EXPECT_EQ(current.MinClientVersion(), c.minClientVersion);
        EXPECT_EQ(current.TrackProgress(), c.trackProgress);
        EXPECT_EQ(current.AppStoreId(), c.appStoreId);
        EXPECT_EQ(current.PersistentProgressEnabled, c.persistentProgress);
    }
}

// Keeps the network out of the way, then checks two separate duties of the controller: passing on
// lifecycle events and setting the resolution for a quality level.
TEST_F(GmClientTest, TheControllerHoldsBackLifecycleEventsInTheFirstFrameAndScalesTheResolution) {
    Settings::Set("net.forceOffline", true);
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    std::vector<bool> pauses, focuses;
    std::vector<std::pair<int, int>> resolutions;
    int quits = 0;
    KesGmControllerBase::PauseStateChanged.Subscribe([&](bool p) { pauses.push_back(p); });
    KesGmControllerBase::FocusStateChanged.Subscribe([&](bool f) { focuses.push_back(f); });
    KesGmControllerBase::ResolutionChanged.Subscribe([&](int w, int h) { resolutions.emplace_back(w, h); });
    KesGmControllerBase::ApplicationQuit.Subscribe([&] { ++quits; });
    Screen::SetResolution(1080, 1920, false);
    StartController();

    engine.SetPaused(true);  // inside the first physics step
    engine.SetFocused(false);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(focuses.empty());
    EXPECT_TRUE(log.Contains(LogType::Debug, "On first frame. Will not fire Pause event."));
    EXPECT_TRUE(log.Contains(LogType::Debug, "On first frame. Will not fire Focus event."));
    engine.RunFor(0.25, kFrame);
    // The pause that was held back must not leave a last-active time either.
    EXPECT_FALSE(Prefs::HasKey(KesGmConfig::LastActiveAtKey));
    // The engine was already set to paused above; the repeated call still has to reach the
    // controller, now that the first frame is over.
    engine.SetPaused(true);
    engine.SetFocused(true);
    EXPECT_EQ(pauses, std::vector<bool>{true});
    EXPECT_EQ(focuses, std::vector<bool>{true});
    EXPECT_EQ(Prefs::GetString(KesGmConfig::LastActiveAtKey),
              KesGmConfig::FormatLongDate(DateTime::UtcNow()));

    struct Case {
        int quality;
        int width, height;
        bool raised;
    };
    // The sizes run in a line from half at quality 1 to full at 10. Quality 5 gives 0.5 + 0.5 * 4
    // / 9 = 0.722, so 780 by 1386.67, rounded to 1387. It follows the 540 by 960 case, so the
    // scale applies to the starting size and not the current one.
    for (const Case& c : {Case{10, 1080, 1920, false}, Case{1, 540, 960, true}, Case{5, 780, 1387, true}}) {
        SCOPED_TRACE(c.quality);
        resolutions.clear();
        KesGm::LiveTune()->QualitySettingsApplied.Raise(c.quality);
        EXPECT_EQ(Screen::Width(), c.width);
        EXPECT_EQ(Screen::Height(), c.height);
        // The test set the screen up windowed, yet it is full screen after each case, even at
        // quality 10, where the size stays the same and no event is raised.
        EXPECT_TRUE(Screen::FullScreen());
        EXPECT_EQ(resolutions.empty(), !c.raised);
    }
    engine.Quit();
    EXPECT_EQ(quits, 1);
}

TEST_F(GmClientTest, TheStorePageIsThePlatformsStoreWithTheIdEncoded) {
    Settings::Set("store.googlePlayHost", "https://play.store.test");
    Settings::Set("store.appStoreHost", "https://apps.store.test");
    // OpenStorePage is static and takes its id from the settings given here. The id holds a space,
    // "&" and "=", which would break the query string if they were not encoded.
    KesGm gm(KesGmGameSettings("id 7&x=1", false, false, false));
    struct Case {
        const char* platform;
        std::string url;
    };
    // The App Store path puts "id" before the encoded id, which itself begins with "id", hence
    // "idid". Linux takes the same address as iOS.
    for (const Case& c : {Case{"android", "https://play.store.test/store/apps/details?id=id%207%26x%3D1"},
                          Case{"ios", "https://apps.store.test/app/idid%207%26x%3D1"},
                          Case{"linux", "https://apps.store.test/app/idid%207%26x%3D1"}}) {
        Settings::Set("app.platform", c.platform);
        KesGm::OpenStorePage();
        // Has to stop the test on failure, since back() on an empty list is undefined.
        ASSERT_FALSE(Application::OpenedUrls().empty());
        EXPECT_EQ(Application::OpenedUrls().back(), c.url) << c.platform;
    }
}
