// What the GM client's tests share: a fresh preference store, the GM settings of a test game,
// the device online, debug logging on, the controller as the first scene holds it, the statuses
// it went through, and a frame pump that lets the network run and times every frame.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/net/http.h"
#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller.h"

using WallClock = std::chrono::steady_clock;

inline double SecondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

class GmClientTest : public EngineTest {
protected:
    static constexpr const char* kSecret = "test-secret-do-not-log-7f3a";
    static constexpr int kGameId = 7001;

    TempFolder folder;
    std::vector<KesGm::InitializationStatus> statuses;

    GmClientTest() {
        Prefs::Open(folder.Path());
        Settings::Set("gm.gameId", kGameId);
        Settings::Set("gm.secretKey", kSecret);
        Settings::Set("app.version", "1.0");
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        KesLog::SetDebugModeOn(true);
        KesGm::StatusChanged.Subscribe([this](KesGm::InitializationStatus s) { statuses.push_back(s); });
    }
    ~GmClientTest() override { Prefs::Close(); }

    // gm.url is the base address; the client adds "/tracker".
    static void UseBaseUrl(const std::string& url) { Settings::Set("gm.url", url); }

    KesGmController& StartController() { return GameObject::Create("GM").AddComponent<KesGmController>(); }

    // Frames on the manual clock with short real waits for the network between them, until
    // `done` or `wallSeconds` of real time (a bound for a hang, far above any loaded machine's time).
    bool Pump(const std::function<bool()>& done, double wallSeconds = 60.0) {
        const auto start = WallClock::now();
        while (!done()) {
            if (SecondsSince(start) > wallSeconds) return false;
            Http::WaitForActivity(2);
            engine.Step(kFrame);
        }
        return true;
    }
};

// A success envelope of an init answer; `extra` adds or replaces keys (null removes one).
inline std::string InitAnswer(const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::ordered_json answer = {
        {"ServerReturnCode", 0},
        {"playerId", 42},
        {"gameSettings", nlohmann::json{{"appStoreId", "com.test.game"}, {"trackProgress", true}}.dump()},
        {"settings", nlohmann::json{{"coins", 12}}.dump()},
    };
    for (auto& [key, value] : extra.items()) {
        if (value.is_null())
            answer.erase(key);
        else
            answer[key] = value;
    }
    return answer.dump();
}
