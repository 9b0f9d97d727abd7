// The game's first scene on the manual clock for tests: its own data folder, the GM client
// offline (so it becomes ready from the stored settings at once), small levels of a character
// or two registered under a level list of their own, and helpers that drive the loop: put the
// characters out, press the game-over button, wait for a panel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/player_data.h"
#include "game/characters/char_controller.h"
#include "game/field/field_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_asset.h"
#include "game/flow/level_behaviour.h"
#include "game/scene/game_scene.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/render/render.h"
#include "platform/ui/event_system.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"
#include "toolkit/navigation/nav.h"

class GameTest : public EngineTest {
protected:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr const char* kList = "Levels/TestList";

    TempFolder data;
    std::unique_ptr<RenderSystem> render;  // null backend: canvases and cameras at the screen size
    GameScene scene;

    void SetUp() override {
        Settings::Reset();
        Settings::Set("data.dir", data.Path());
        Settings::Set("prefs.obscuredSalt", "game-test-salt-0123456789abcdef");
        Settings::Set("gm.gameId", 1);
        Settings::Set("gm.secretKey", "game-test");
        Settings::Set("gm.url", "http://127.0.0.1:1");
        Application::SetInternetReachability(NetworkReachability::NotReachable);
        render = std::make_unique<RenderSystem>();
    }
    void TearDown() override {
        Settings::Reset();
        Application::ClearInternetReachability();
    }

    // Registers a level list whose entries are small levels, "Level_<name>", of `characters`
    // characters each on a disc of radius 5 (a square for names starting with 'S').
    static void RegisterLevels(const std::vector<std::string>& names, int characters = 1) {
        std::string list = "{\"levels\": [";
        for (size_t i = 0; i < names.size(); ++i) {
            list += (i ? ", \"" : "\"") + names[i] + "\"";
            LevelDefinition level;
            level.layout.shape = names[i][0] == 'S' ? FieldShape::Square : FieldShape::Circle;
            level.layout.radius = 5;
            for (int c = 0; c < characters; ++c)
                level.layout.characters.push_back({{-1.5f + 1.5f * static_cast<float>(c), 0, 0}});
            const std::string path = std::string("Levels/Level_") + names[i];
            Resources::Register<LevelAsset>(path, LevelAssets::FromDefinition(path, level));
        }
        list += "]}";
        Resources::Register<TextAsset>(kList, std::make_shared<TextAsset>(TextAsset{kList, list}));
    }

    // The registered test levels unless the definition names another list.
    void Boot(GameSceneDefinition definition = {.levelList = kList}) {
        if (!definition.seed) definition.seed = 7;
        engine.LoadScene([&] { scene = BuildGameScene(definition); });
    }
    bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
        return engine.RunUntil(done, static_cast<int>(seconds / kStep), kStep);
    }
    void Run(double seconds) { engine.RunFor(seconds, kStep); }

    // The name of the level the game has loaded, empty when none.
    static std::string LoadedLevel() {
        InGameController* game = InGameController::Instance();
        LevelBehaviour* level = game ? game->CurrentLevel() : nullptr;
        return level ? level->gameObject().Name() : "";
    }
    std::string ActivePanel() const {
        PanelManager* panels = Nav::Panel();
        PanelView* view = panels ? panels->ActivePanelView() : nullptr;
        return view ? view->ContentType : "";
    }
    bool WaitForPanel(const std::string& type, double seconds = 30) {
        return RunUntil([&] { return ActivePanel() == type; }, seconds);
    }
    // The in-game panel, and the level's field tracking its characters.
    bool WaitForPlay() {
        return WaitForPanel("InGamePanel") && RunUntil([] {
                   FieldController* field = FindObjectOfType<FieldController>();
                   return field && !field->Chars().empty();
               });
    }
    static FieldController* Field() { return FindObjectOfType<FieldController>(); }
    // Carries every character of the field out (as a blast would); their spines follow.
    static void PutEveryoneOut() {
        FieldController* field = Field();
        ASSERT_NE(field, nullptr);
        float z = 0;
        for (const auto& person : field->Chars())
            if (person) person->transform().SetPosition({20, 0, z += 2});
    }
    // A tap at the centre of the button, through the UI event system.
    static void Tap(const Button& button) {
        const auto& rect = static_cast<const RectTransform&>(button.transform());
        const Vector3 centre = rect.TransformPoint({rect.Rect().Center(), 0});
        EventSystem::Current().QueuePointerDown({centre.x, centre.y});
        EventSystem::Current().QueuePointerUp({centre.x, centre.y});
    }
    // Plays the current level to its end: everyone out, the game-over panel, its button.
    void PlayLevel() {
        ASSERT_TRUE(WaitForPlay());
        PutEveryoneOut();
        ASSERT_TRUE(WaitForPanel("GameOverPanel"));
        Run(0.1);
        Tap(scene.panels.gameOver->CurrentParams()->IsSuccess ? *scene.panels.claimButton
                                                              : *scene.panels.retryButton);
    }
};
