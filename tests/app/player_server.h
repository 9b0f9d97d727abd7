// gm-server set up for the shipped player: its game id and secret key from config/game.json,
// progress tracking on and no consent prompt at start, so a bot run plays straight through.
#pragma once

#include <nlohmann/json.hpp>

#include "support/gm_server_process.h"

inline nlohmann::json PlayerServerConfig() {
    return {{"games",
             {{{"gameId", 1},
               {"secretKey", "local-development-secret"},
               {"gameSettings", {{"trackProgress", true}}},
               {"remoteSettings", {{"idfaAuthenticationOnInitialize", false}}}}}}};
}
