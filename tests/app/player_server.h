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
               // The consent overlay's texts, as the shipped config serves them: a remote key the
               // game reads and the server lacks is an error line.
               {"remoteSettings",
                {{"idfaAuthenticationOnInitialize", false},
                 {"idfaAuthorizationHeader", "Allow now, so you will not be distracted by random ads later!"},
                 {"idfaAuthorizationDesc", "97% of users want to see tailored ads."}}}}}}};
}
