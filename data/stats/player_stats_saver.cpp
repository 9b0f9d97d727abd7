/*
 * Ties the application's pause and quit callbacks to a synced save in PlayerStats, through a
 * single scene object made on demand.
 */
#include "data/stats/player_stats_saver.h"

#include "data/stats/player_stats.h"
#include "platform/core/engine.h"

PlayerStatsSaver& PlayerStatsSaver::Ensure() {
    if (PlayerStatsSaver* live = s_instance.Get()) return *live;
    GameObject& object = GameObject::Create("_PlayerStatsSaver");
    PlayerStatsSaver& saver = object.AddComponent<PlayerStatsSaver>();
    // Without this a scene change would destroy the object, and the pause and quit saves with it.
    DontDestroyOnLoad(object);
    s_instance = &saver;
    return saver;
}

void PlayerStatsSaver::OnApplicationPause(bool paused) {
    if (paused) PlayerStats::SaveWithoutThrowing("OnApplicationPause", true);
}

void PlayerStatsSaver::OnApplicationQuit() { PlayerStats::SaveWithoutThrowing("OnApplicationQuit", true); }
