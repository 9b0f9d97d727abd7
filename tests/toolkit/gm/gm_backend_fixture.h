// GM client tests against gm-server in a child process: a store in a temporary folder, opened
// only when the client boots (so forked children can open it themselves), the controller as the
// first scene holds it, and the server's read-out of what it stored and its fault switches.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/net/http.h"
#include "platform/storage/prefs.h"
#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/gm_server_process.h"
#include "support/http_server.h"
#include "support/temp_folder.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller.h"

class GmBackendTest : public EngineTest {
protected:
    static constexpr int kGameId = 7101;
    static constexpr const char* kSecret = "gm-backend-test-secret";

    TempFolder data;
    std::optional<GmServerProcess> server;

    GmBackendTest() {
        KesLog::SetDebugModeOn(true);
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    ~GmBackendTest() override {
        if (Prefs::IsOpen()) Prefs::Close();
    }

    static nlohmann::json DefaultGameSettings() {
        return {{"trackProgress", true}, {"liveTuneEnabled", true}};
    }

    void StartServer(const nlohmann::json& gameSettings = DefaultGameSettings(),
                     std::optional<int> qualitySetting = std::nullopt) {
        nlohmann::json game = {{"gameId", kGameId}, {"secretKey", kSecret}, {"gameSettings", gameSettings}};
        if (qualitySetting) game["qualitySetting"] = *qualitySetting;
        server.emplace(nlohmann::json{{"games", {game}}}, GM_SERVER_BINARY);
    }

    // Writes to the store before the client boots; closed again so a child can open it.
    void WithStore(const std::function<void()>& write) {
        Prefs::Open(data.Path());
        write();
        Prefs::Close();
    }

    // The store, the settings and the controller, as the first scene has them.
    KesGmControllerBase& Boot(GameSettings defaults = {}) {
        if (!Prefs::IsOpen()) Prefs::Open(data.Path());
        Settings::Set("gm.url", server->Url(""));
        Settings::Set("gm.gameId", kGameId);
        Settings::Set("gm.secretKey", kSecret);
        return GameObject::Create("GM").AddComponent<KesGmController>(
            KesGmControllerBase::Definition{.gameSettings = defaults});
    }

    // The client's state is process-wide: a case that boots it runs in a child process. Returns
    // the child's code (0: passed), then forgets the server and the store.
    int RunInChild(const std::function<int()>& body) {
        const int code = WaitExit(RunChild(body));
        server.reset();
        std::filesystem::remove_all(data.Path());
        std::filesystem::create_directory(data.Path());
        return code;
    }

    // Frames of `frameSeconds` on the manual clock, each once the requests sent so far have
    // ended, so the frames a report takes do not hang on the network's speed.
    bool Pump(const std::function<bool()>& done, int maxFrames = 2000, double frameSeconds = kFrame) {
        return PumpSettled(engine, done, maxFrames, frameSeconds);
    }
    bool PumpUntilInitialized(double frameSeconds = kFrame) {
        return Pump([] { return KesGm::IsInitialized(); }, 2000, frameSeconds);
    }
    bool PumpUntilRows(const std::string& table, size_t count, int maxFrames = 2000) {
        return Pump([&] { return Rows(table).size() >= count; }, maxFrames);
    }

    // What the server stored in a table, oldest first.
    nlohmann::json Rows(const std::string& table) const {
        httplib::Client client("127.0.0.1", server->Port());
        auto answer = client.Get(("/debug/reports?table=" + table).c_str());
        if (!answer || answer->status != 200) return nlohmann::json::array();
        return nlohmann::json::parse(answer->body)["rows"];
    }
    bool SetFaults(const nlohmann::json& faults) const {
        httplib::Client client("127.0.0.1", server->Port());
        auto answer = client.Post("/debug/faults", faults.dump(), "application/json");
        return answer && answer->status == 200;
    }
};
