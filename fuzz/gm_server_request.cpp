// gm-server's request parsing on any body: the first byte picks the endpoint (or the debug fault
// switches), the rest is the form body (or the switches' JSON). Every body is answered with an
// envelope that writes as JSON, or refused with a config error; the server never falls over.
// Each input gets a fresh in-memory store holding one player (id 1), so a crash reproduces alone.
#include <array>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "gm_server/config.h"
#include "gm_server/service.h"
#include "gm_server/store.h"

namespace {

constexpr std::array kPaths = {
    "/initialize",
    "/performance",
    "/updatePlayerProgress",
    "/payment",
    "/updatePlayerPushAttributes",
    "/updatePlayerAbTestAttributes",
    "/updatePlayerAdvertiserId",
    "/updateSession",
    "/updateSessionData",
    "/updateSessionDataSuccess",
    "/unknown",
};

ServerConfig Config() {
    ServerConfig config;
    GameConfig game;
    game.gameId = 7;
    game.secretKey = "fuzz-secret";
    game.gameSettings = {{"trackProgress", true}};
    game.remoteSettings = nlohmann::ordered_json{{"coins", 12}};
    game.abTests = {{.abTestId = 4, .groups = 3}};
    config.games.push_back(game);
    return config;
}

void CheckAnswer(const GmService::Answer& answer) {
    FUZZ_CHECK(answer.status >= 200 && answer.status < 600);
    FUZZ_CHECK(answer.body.contains("ServerReturnCode"));
    FUZZ_CHECK((answer.status == 200) == (answer.body["ServerReturnCode"] == 0));
    (void)answer.body.dump();  // as the route writes it; invalid UTF-8 would throw here
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string body(fuzz::AsText(data + 1, size - 1));
    const size_t pick = data[0] % (kPaths.size() + 1);
    if (pick == kPaths.size()) {
        // POST /debug/faults, as the debug route reads it.
        try {
            (void)FaultsToJson(ReadFaultsBody(body)).dump();
        } catch (const std::runtime_error&) {
        }
        return 0;
    }
    Store store(":memory:");
    GmService service(Config(), store, /*debugApi=*/true);
    const auto player = service.Respond(
        "/initialize", "clientApiVersion=1.2&secretKey=fuzz-secret&gameId=7&deviceId=fuzz-device");
    FUZZ_CHECK(player.status == 200 && player.body["playerId"] == 1);
    CheckAnswer(service.Respond(kPaths[pick], body));
    for (const std::string& table : Store::TableNames()) (void)store.Rows(table)->dump();
    return 0;
}
