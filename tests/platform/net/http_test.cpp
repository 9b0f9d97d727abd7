// The HTTP client against a real loopback server: what goes on the wire, what comes back, how
// failures read, and that waiting never blocks a frame.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/core/settings.h"
#include "platform/net/http.h"
#include "support/engine_fixture.h"
#include "support/http_server.h"

namespace {

using WallClock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a test cannot distort the
// result.
double SecondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// Adds nothing to Behaviour; it is there to have a component on which a coroutine can be started.
struct Host : Behaviour {};

// Yielding the request suspends the routine until it is done. The shared pointer is taken by
// value, so the coroutine holds the request alive itself, while text and resumedFrame must outlive
// the routine.
Routine AwaitRequest(std::shared_ptr<HttpRequest> request, std::string* text, int64_t* resumedFrame) {
    co_yield request;
    *text = request->Text();
    *resumedFrame = Time::FrameCount();
}

// A loopback port nothing listens on: bound once, then closed again.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one. getsockname then tells which it
    // was, in network byte order, hence the ntohs at the end.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST_F(EngineTest, FormFieldsArriveInOrderWithNamesAndValuesEscaped) {
    TestHttpServer server([](httplib::Server& s) {
        s.Post("/form",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    });
    HttpForm form;
    // The first key is z and the second a, so a form that sorted its fields would fail the
    // comparison below.
    form.Add("z", "last letter first")
        .Add("a", "x&y=1+2%")
        .Add("ünï", "é/?#")
        .Add("empty", "")
        .Add("n", int64_t{-42});
    // A space becomes %20 and not a plus sign, and a real plus becomes %2B. Letters outside ASCII
    // are escaped byte by byte in UTF-8, so ü gives %C3%BC. An empty value keeps its name and
    // equals sign.
    EXPECT_EQ(form.Encode(),
              "z=last%20letter%20first&a=x%26y%3D1%2B2%25&%C3%BCn%C3%AF=%C3%A9%2F%3F%23&empty=&n=-42");

    auto request = HttpRequest::Post({.url = server.Url("/form"), .form = form});
    // Post returns before there is an answer; the request finishes while the engine is pumped, so
    // nothing about the answer may be read before this.
    ASSERT_TRUE(PumpUntilDone(engine, *request));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& got = requests[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, form.Encode());
    EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), "ok");
    // An empty error text is the sign that the exchange itself worked.
    EXPECT_EQ(request->Error(), "");
}

TEST_F(EngineTest, AnyAnswerGivesItsStatusAndTextWithoutATransportError) {
    struct Case {
        int status;
        std::string body;
    };
    // Covers a success with a body, a failure with a body, a failure without one, and 204, which
    // by the HTTP standard carries no body.
    const std::vector<Case> cases = {
        {200, R"({"ServerReturnCode":0})"}, {500, "Internal Server Error"}, {404, ""}, {204, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The server is built inside the loop because its handler refers to the current case; it
        // is gone before the next case begins.
        TestHttpServer server([&](httplib::Server& s) {
            s.Post("/x", [&](const httplib::Request&, httplib::Response& res) {
                res.status = c.status;
                res.set_content(c.body, "text/plain");
            });
        });
        auto request = HttpRequest::Post({.url = server.Url("/x")});
        ASSERT_TRUE(PumpUntilDone(engine, *request));
        // A 500 or 404 is still an answer: its status and text are kept and Error stays empty.
        // Code that calls the client therefore has to look at the status as well as at the error.
        EXPECT_EQ(request->ResponseCode(), c.status);
        EXPECT_EQ(request->Text(), c.body);
        EXPECT_EQ(request->Error(), "");
    }
}

TEST_F(EngineTest, ChunkedAndExpectContinueSwitchesShowInTheSentHeaders) {
    TestHttpServer server([](httplib::Server& s) {
        s.Post("/h",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    });
    HttpForm form;
    form.Add("secretKey", "s")
        .Add("payload", std::string(3000, 'p'));  // large enough for curl to want 100-continue
    struct Case {
        bool chunked, expect;
    };
    const std::vector<Case> cases = {{false, false}, {true, false}, {false, true}, {true, true}};
    // One server takes all four requests. Each is finished before the next is sent, so record i on
    // the server belongs to case i.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "chunked " << c.chunked << " expect " << c.expect);
        auto request = HttpRequest::Post({.url = server.Url("/h"),
                                          .form = form,
                                          .chunkedTransfer = c.chunked,
                                          .expectContinue = c.expect});
        ASSERT_TRUE(PumpUntilDone(engine, *request));
        EXPECT_EQ(request->ResponseCode(), 200) << request->Error();

        auto got = server.Requests().at(i);
        EXPECT_EQ(got.body, form.Encode());
        EXPECT_EQ(got.Header("Transfer-Encoding"), c.chunked ? "chunked" : "");
        // A chunked body carries no length up front, and HTTP does not allow both headers
        // together, so exactly one of them is expected.
        EXPECT_EQ(got.HasHeader("Content-Length"), !c.chunked);
        if (!c.chunked) {
            // The length counts the encoded body: 20 bytes for the names, signs and the short
            // value, plus 3000 for the payload, makes 3020.
            EXPECT_EQ(got.Header("Content-Length"), std::to_string(form.Encode().size()));
        }
        // A header that was not sent reads as an empty string here, so this also checks that
        // Expect is absent when not asked for.
        EXPECT_EQ(got.Header("Expect"), c.expect ? "100-continue" : "");
    }
}

TEST_F(EngineTest, ASlowServerTimesOutAfterTheRequestsSecondsWithoutBlockingFrames) {
    // The handler needs the server's own Sleep, but is created while the server is still being
    // constructed. The pointer is filled in afterwards and must be set before the first request
    // goes out.
    TestHttpServer* self = nullptr;
    TestHttpServer server([&](httplib::Server& s) {
        s.Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
            self->Sleep(10000);
            res.set_content("late", "text/plain");
        });
    });
    self = &server;

    auto start = WallClock::now();
    auto request = HttpRequest::Post({.url = server.Url("/slow"), .timeoutSeconds = 1});
    int frames = 0;
    // The frame limit keeps the test from running for ever if the request does not finish; the
    // assertion after the loop then reports it.
    for (; frames < 100000 && !request->IsDone(); ++frames) {
        // Waiting for network activity is done here, outside Step, so the loop does not spin while
        // the frame itself stays short.
        Http::WaitForActivity(5);
        engine.Step(kFrame);
    }
    ASSERT_TRUE(request->IsDone());
    // Never before its second; and it ended by the time-out, not by the answer ten seconds on.
    EXPECT_GE(SecondsSince(start), 0.95);
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
    // After a transport failure there is no status, so the code is 0 and the text is empty.
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_EQ(request->Text(), "");
    // The wait happened between frames, never inside one: frames went on meanwhile, and no poll
    // took a measurable part of the second.
    EXPECT_GT(frames, 2);
    // A poll that blocked until the time-out would take about a whole second, twice this limit.
    EXPECT_LT(Http::LongestPoll(), 0.5);
}

TEST_F(EngineTest, SettlingWaitsForEveryAnswerAndFinishesThemInTheOrderTheyWereSent) {
    TestHttpServer* self = nullptr;
    TestHttpServer server([&](httplib::Server& s) {
        s.Post("/after", [&](const httplib::Request& req, httplib::Response& res) {
            // The delay comes from the form and is sent back as the text, so the text tells which
            // request an answer belongs to.
            self->Sleep(std::stoi(req.get_param_value("ms")));
            res.set_content(req.get_param_value("ms"), "text/plain");
        });
    });
    self = &server;
    // Answers come last-sent first; the finishing order is the sending order all the same.
    std::vector<std::string> finished;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (const char* ms : {"600", "300", "0"}) {
        requests.push_back(
            HttpRequest::Post({.url = server.Url("/after"), .form = HttpForm().Add("ms", ms)}));
        // Subscribed before anything is settled, so no completion can be missed; the list records
        // the order in which requests finish.
        requests.back()->Completed.Subscribe([&](const HttpRequest& r) { finished.push_back(r.Text()); });
    }
    // The return value is the number of requests cut off at the bound: 0 when all were answered in
    // time, 1 for the held request further down.
    EXPECT_EQ(Http::Settle(60), 0);
    EXPECT_EQ(Http::InFlight(), 0u);
    EXPECT_EQ(finished, (std::vector<std::string>{"600", "300", "0"}));

    // A program that settles every frame lets no time pass while a request is out: the request's
    // own time-out does not run, however long the answer takes.
    Http::SetSettledBetweenFrames(true);
    // The answer takes 1.5 seconds against a time-out of 1, so this request would fail if its time
    // ran while settling.
    auto patient = HttpRequest::Post(
        {.url = server.Url("/after"), .form = HttpForm().Add("ms", "1500"), .timeoutSeconds = 1});
    EXPECT_EQ(Http::Settle(60), 0);
    EXPECT_EQ(patient->Text(), "1500") << patient->Error();
    // The switch belongs to the client and not to one request, so it is turned back before the
    // next check.
    Http::SetSettledBetweenFrames(false);

    // One still unanswered at the bound fails as timed out, where its answer would have come.
    auto held = HttpRequest::Post({.url = server.Url("/after"), .form = HttpForm().Add("ms", "10000")});
    // The bound of 0.2 seconds is far below the 10 seconds of the answer. Settling gives up on the
    // request and finishes it, instead of leaving it in flight.
    EXPECT_EQ(Http::Settle(0.2), 1);
    EXPECT_TRUE(held->IsDone());
    EXPECT_NE(held->Error().find("timed out"), std::string::npos) << held->Error();
    EXPECT_EQ(held->ResponseCode(), 0);
}

TEST_F(EngineTest, ABodyOverTheCapFailsTheRequestCleanly) {
    // The cap is set before any request is sent, and is small enough to test the exact edge.
    Settings::Set("http.maxResponseBytes", 1000);
    TestHttpServer server([](httplib::Server& s) {
        s.Post("/sized", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'b'), "text/plain");
        });
        // No length announced: the cap must hold while the body streams in.
        s.Post("/streamed", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::string piece(400, 's');
                // Four pieces of 400 bytes make 1600. The total is 800 after the second and 1200
                // after the third, so the cap is passed in the middle of the stream.
                for (int i = 0; i < 4; ++i) sink.write(piece.data(), piece.size());
                sink.done();
                return true;
            });
        });
    });
    struct Case {
        std::string path;
        std::string n;
        bool accepted;
    };
    // The cap is inclusive: a body of exactly 1000 bytes is accepted and 1001 is refused. The
    // streamed handler ignores n, so its value has no effect there.
    const std::vector<Case> cases = {
        {"/sized", "1000", true}, {"/sized", "1001", false}, {"/streamed", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.n);
        auto request = HttpRequest::Post({.url = server.Url(c.path), .form = HttpForm().Add("n", c.n)});
        ASSERT_TRUE(PumpUntilDone(engine, *request));
        if (c.accepted) {
            EXPECT_EQ(request->Error(), "");
            EXPECT_EQ(request->ResponseCode(), 200);
            EXPECT_EQ(request->Text().size(), 1000u);
        } else {
            EXPECT_EQ(request->Error(), "response body is larger than 1000 bytes");
            EXPECT_EQ(request->ResponseCode(), 0);  // a cut-off answer is no answer
            // The part that arrived before the cut is dropped, so a caller cannot mistake it for a
            // complete body.
            EXPECT_EQ(request->Text(), "");
        }
    }
}

TEST_F(EngineTest, ARoutineWaitingOnARequestResumesInTheFrameItFinishes) {
    TestHttpServer server([](httplib::Server& s) {
        s.Post("/r", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("answer", "text/plain");
        });
    });
    auto& host = GameObject::Create("host").AddComponent<Host>();
    auto request = HttpRequest::Post({.url = server.Url("/r")});
    int completions = 0;
    // Frame numbers start at -1 here to mean "not yet"; the pump below waits for the routine to
    // replace that value.
    int64_t completedFrame = -1;
    request->Completed.Subscribe([&](const HttpRequest& r) {
        ++completions;
        completedFrame = Time::FrameCount();
        EXPECT_EQ(r.Text(), "answer");
    });
    std::string text;
    int64_t resumedFrame = -1;
    host.StartCoroutine(AwaitRequest(request, &text, &resumedFrame));

    ASSERT_TRUE(PumpUntil(engine, [&] { return resumedFrame >= 0; }));
    EXPECT_EQ(text, "answer");
    // The event and the routine see the answer in the same frame, so code may use either without
    // one lagging behind the other.
    EXPECT_EQ(resumedFrame, completedFrame);
    // Further frames are run to show that a finished request does not raise its event again.
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(completions, 1);
}

TEST_F(EngineTest, AnUnansweredConnectionIsATransportErrorWithoutStatus) {
    auto request = HttpRequest::Post(
        {.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/initialize", .timeoutSeconds = 5});
    ASSERT_TRUE(PumpUntilDone(engine, *request));
    // The first letter is left off so that the check matches both "Connect" and "connect" in the
    // error text.
    EXPECT_NE(request->Error().find("onnect"), std::string::npos) << request->Error();
    EXPECT_EQ(request->ResponseCode(), 0);
}

TEST_F(EngineTest, RedirectsAreFollowedOnlyWhenAsked) {
    TestHttpServer server([](httplib::Server& s) {
        // Status 307 tells the client to repeat the same method at the new address. That matters
        // here, because /new is registered for POST alone.
        s.Post("/old",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new", 307); });
        s.Post("/new", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("moved", "text/plain");
        });
    });
    auto stay = HttpRequest::Post({.url = server.Url("/old")});
    auto follow = HttpRequest::Post({.url = server.Url("/old"), .followRedirects = true});
    ASSERT_TRUE(PumpUntil(engine, [&] { return stay->IsDone() && follow->IsDone(); }));
    // Without the option the redirect itself is the answer, and its status reaches the caller like
    // any other.
    EXPECT_EQ(stay->ResponseCode(), 307);
    EXPECT_EQ(follow->ResponseCode(), 200);
    EXPECT_EQ(follow->Text(), "moved");
}

TEST_F(EngineTest, AnAbortedRequestEndsAtOnceAndADroppedOneIsStillSent) {
    TestHttpServer* self = nullptr;
    TestHttpServer server([&](httplib::Server& s) {
        s.Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
            self->Sleep(5000);
            res.set_content("late", "text/plain");
        });
        s.Post("/report",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    });
    self = &server;

    auto slow = HttpRequest::Post({.url = server.Url("/slow")});
    int completions = 0;
    slow->Completed.Subscribe([&](const HttpRequest&) { ++completions; });
    // Two frames let the request get under way, so the abort hits one that is being served.
    engine.RunFrames(2, kFrame);
    slow->Abort();
    // Checked without another frame in between: Abort finishes the request and raises its event
    // before it returns.
    EXPECT_TRUE(slow->IsDone());
    EXPECT_EQ(slow->Error(), "aborted");
    EXPECT_EQ(completions, 1);

    HttpRequest::Post(
        {.url = server.Url("/report"), .form = HttpForm().Add("duration", 30)});  // fire and forget
    // With no pointer to ask, the test waits for the in-flight count to reach zero, which also
    // shows that the aborted request no longer counts.
    ASSERT_TRUE(PumpUntil(engine, [] { return Http::InFlight() == 0; }));
    auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The last record is read, since the aborted request may have reached the server before this
    // one.
    EXPECT_EQ(requests.back().path, "/report");
    EXPECT_EQ(requests.back().body, "duration=30");
}
