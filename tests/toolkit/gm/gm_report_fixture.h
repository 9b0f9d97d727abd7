// A GM client in a scene against the real gm-server on loopback: its own data folder and
// settings, the controller, the server's stored tables and its fault switches.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/gm_server_process.h"
#include "support/http_server.h"
#include "support/temp_folder.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller.h"
#include "toolkit/utils/kes_log.h"

class GmReportTest : public EngineTest {
protected:
    using json = nlohmann::json;
    static constexpr int64_t kGameId = 7301;
    static constexpr const char* kSecret = "report-secret-7301";

    TempFolder data;
    std::unique_ptr<GmServerProcess> server;

    static json ServerConfig(const json& gameSettings, const json& remoteSettings) {
        json game = {{"gameId", kGameId},
                     {"secretKey", kSecret},
                     {"gameSettings", gameSettings},
                     {"remoteSettings", remoteSettings}};
        return {{"games", json::array({game})}};
    }

    void SetUp() override {
        Settings::Reset();
        Settings::Set("data.dir", data.Path());
        Settings::Set("gm.gameId", kGameId);
        Settings::Set("gm.secretKey", kSecret);
        Settings::Set("app.version", "1.0");
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        KesLog::SetDebugModeOn(true);
    }
    void TearDown() override {
        KesLog::SetDebugModeOn(false);
        Settings::Reset();
    }

    // The start-up consent flow is off unless a test asks for it.
    void StartServer(const json& gameSettings = json::object(),
                     const json& remoteSettings = {{"idfaAuthenticationOnInitialize", false}}) {
        server =
            std::make_unique<GmServerProcess>(ServerConfig(gameSettings, remoteSettings), GM_SERVER_BINARY);
        Settings::Set("gm.url", "http://127.0.0.1:" + std::to_string(server->Port()));
    }

    // The scene's GM controller; KesGm and its sub-objects exist from here on.
    void CreateGm() { GameObject::Create("GM").AddComponent<KesGmController>(); }
    void StartGm() {
        CreateGm();
        WaitGm();
    }
    // Pumps until the client and the controller are initialized.
    void WaitGm() {
        ASSERT_TRUE(PumpUntil(engine, [] {
            return KesGm::IsInitialized() && KesGmControllerBase::IsInitialized();
        })) << "GM did not initialize";
    }

    bool Pump(const std::function<bool()>& done, int maxFrames = 2000) {
        return PumpSettled(engine, done, maxFrames, kFrame);
    }
    // Frames of kFrame for `seconds` of the manual clock, letting the network progress.
    void PumpFor(double seconds) {
        double end = Time::RealtimeSinceStartup() + seconds;
        PumpSettled(
            engine, [end] { return Time::RealtimeSinceStartup() >= end - 1e-9; }, 1'000'000, kFrame);
    }

    json Rows(const std::string& table) const {
        httplib::Client client("127.0.0.1", server->Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return json::array();
        return json::parse(answer->body)["rows"];
    }
    void SetFaults(const json& faults) const {
        httplib::Client client("127.0.0.1", server->Port());
        auto answer = client.Post("/debug/faults", faults.dump(), "application/json");
        ASSERT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    }
};
