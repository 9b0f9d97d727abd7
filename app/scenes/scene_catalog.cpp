/*
 * Maps scene names to functions that build them. SceneCatalog holds the table and FindScene
 * searches it; nothing is built until a caller runs an entry's build function.
 */
#include "app/scenes/scene_catalog.h"

#include <cstdio>

#include "app/scenes/crowd_playground.h"
#include "app/scenes/crowd_scene.h"
#include "app/scenes/demo_scene.h"
#include "app/scenes/input_playground.h"
#include "app/scenes/overlays_playground.h"
#include "game/scene/game_scene.h"

// The table is made on the first call and kept as a static, so references and entry pointers stay
// valid until the program exits.
const std::vector<SceneEntry>& SceneCatalog() {
    static const std::vector<SceneEntry> scenes = {
        {"game",
         "the game: level after level of a crowd to blast off its field (--autoplay lets a bot play, "
         "--seed repeats a run)",
         [] {
             const GameScene scene = BuildGameSceneFromSettings();
             // A negative level count means the bot plays without a limit; without a bot nothing
             // is printed.
             if (scene.bot) {
                 const int levels = scene.bot->Levels();
                 std::printf("autoplay: %s, seed %u\n",
                             levels < 0 ? "no level limit" : (std::to_string(levels) + " levels").c_str(),
                             scene.seed);
                 // Flushed at once, so the line shows before the run ends even when stdout is a
                 // pipe or file.
                 std::fflush(stdout);
             }
         }},
        {"demo", "bodies on a ground and a canvas with a bar, a gauge, a title and a button",
         [] { BuildDemoScene(); }},
        {"input",
         "the pointer input and the tutorials: pointer state, drag vectors, the tap and drag tutorials",
         [] { BuildInputPlayground(); }},
        {"overlays",
         "the common overlays (consent, update required, loading, no internet) and the debug panel",
         [] { BuildOverlaysPlayground(); }},
        {"crowd",
         "a field with 20 characters; a click drops a blast, ragdolls fly, rest and stand up "
         "(--crowd.shape=circle|square|polygon)",
         [] { BuildCrowdPlaygroundFromSettings(); }},
        {"figures", "40 standing figures on a field: the renderer's shadows, instancing and effects",
         [] { BuildCrowdScene(); }},
    };
    return scenes;
}

// The match is exact and case-sensitive: "crowd" finds an entry, "Crowd" gives null.
const SceneEntry* FindScene(const std::string& name) {
    for (const SceneEntry& scene : SceneCatalog())
        if (scene.name == name) return &scene;
    return nullptr;
}
