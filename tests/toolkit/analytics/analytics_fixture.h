// The analytics tests' scene: a GM client against a loopback server that answers every init
// with a fixed player id (held back while the device is offline), the analytics controller as
// the first scene holds it, and what the services were sent, read from the events file.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/services/analytics_sdk.h"
#include "platform/services/service_events.h"
#include "support/http_server.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/gm_client_fixture.h"

class AnalyticsTest : public GmClientTest {
protected:
    static constexpr int64_t kPlayerId = 123456789012;

    TestHttpServer server{[](httplib::Server& s) {
        s.Post(R"(.*/tracker/initialize)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(InitAnswer({{"playerId", kPlayerId}}), "application/json");
        });
    }};

    AnalyticsTest() { UseBaseUrl(server.Url("")); }

    KesAnalyticsController& StartAnalytics() {
        return GameObject::Create("Analytics").AddComponent<KesAnalyticsController>();
    }
    // The GM controller, kept offline (the init waits) until GoOnline.
    void StartGmOffline() {
        Application::SetInternetReachability(NetworkReachability::NotReachable);
        StartController();
        engine.RunFor(1.0, kFrame);
    }
    void GoOnline() {
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        ASSERT_TRUE(Pump([] { return KesGm::IsInitialized(); }));
        engine.Step(kFrame);
    }

    static std::vector<nlohmann::ordered_json> Sent(const char* service) {
        return ServiceEvents::ReadService(service);
    }
    // "call eventId" of the game analytics service, "eventName" of the engine's.
    static std::vector<std::string> GameAnalyticsCalls() {
        std::vector<std::string> calls;
        for (const auto& e : Sent(GameAnalyticsSdk::ServiceName)) {
            std::string call = e["call"];
            if (e.contains("eventId")) call += " " + e["eventId"].get<std::string>();
            if (e.contains("customId") && call == "setCustomId")
                call += " " + e["customId"].get<std::string>();
            calls.push_back(call);
        }
        return calls;
    }
    static std::vector<std::string> EngineEvents() {
        std::vector<std::string> names;
        for (const auto& e : Sent(EngineAnalytics::ServiceName)) names.push_back(e["eventName"]);
        return names;
    }
};
