// The crowd playground, headless: a click blasts the ground under the pointer, Tab and R bring
// a new crowd, left alone it blasts by itself until the crowd is out and the next field comes, and C
// adds coins up to the top of their range.
#include "app/scenes/crowd_playground.h"

#include <gtest/gtest.h>

#include "data/player_data.h"
#include "game/support/crowd_fixture.h"
#include "platform/core/settings.h"
#include "platform/device/input.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"
#include "platform/ui/event_system.h"
#include "support/temp_folder.h"

namespace {

class PlaygroundTest : public CrowdTest {};

TEST_F(PlaygroundTest, ClickBlastsTheGroundUnderThePointer) {
    CrowdPlayground& playground = BuildCrowdPlayground({.characters = 6, .autoBlastSeconds = 0});
    engine.RunFor(0.6, kStep);
    ASSERT_NE(playground.Field(), nullptr);
    ASSERT_EQ(playground.Field()->Chars().size(), 6u);
    EXPECT_EQ(playground.Field()->Panel(), playground.Panel.Get());

    CharController& target = *playground.Level().characters[3];
    const Vector3 feet = target.transform().Position();
    const Vector3 screen = Camera::Main()->WorldToScreenPoint(feet + Vector3{0.3f, 0, 0});
    EventSystem::Current().QueuePointerDown({screen.x, screen.y});
    EventSystem::Current().QueuePointerUp({screen.x, screen.y});
    engine.Step(kStep);
    EXPECT_EQ(playground.Blasts(), 1);
    EXPECT_TRUE(target.Ragdoll()->IsRagdoll());
    int standing = 0;
    for (const auto& person : playground.Level().characters)
        standing += person->Ragdoll()->IsRagdoll() ? 0 : 1;
    EXPECT_GT(standing, 0) << "a blast reaches only its neighbourhood";
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(PlaygroundTest, TabShowsTheNextShapeAndRAFreshCrowd) {
    CrowdPlayground& playground = BuildCrowdPlayground({.characters = 3, .autoBlastSeconds = 0});
    engine.Step(kStep);
    FieldController* first = playground.Field();
    Input::QueueKey(KeyCode::Tab, true);
    engine.Step(kStep);
    Input::QueueKey(KeyCode::Tab, false);
    engine.Step(kStep);
    EXPECT_EQ(playground.Shape(), FieldShape::Square);
    EXPECT_NE(playground.Field(), first);
    EXPECT_EQ(FindObjectsOfType<FieldController>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<CharController>().size(), 3u);
    Input::QueueKey(KeyCode::R, true);
    engine.Step(kStep);
    EXPECT_EQ(playground.Shape(), FieldShape::Square);
    EXPECT_EQ(FindObjectsOfType<CharController>().size(), 3u);
}

TEST_F(PlaygroundTest, LeftAloneItBlastsUntilTheCrowdIsOutThenMovesOn) {
    CrowdPlayground& playground =
        BuildCrowdPlayground({.shape = FieldShape::NGon, .characters = 4, .autoBlastSeconds = 0.5f});
    ASSERT_TRUE(engine.RunUntil([&] { return playground.Shape() == FieldShape::Circle; }, 60 * 60, kStep));
    EXPECT_GE(playground.Blasts(), 1);
    EXPECT_EQ(playground.Panel->KillCount(), 4);
    engine.RunFor(0.6, kStep);
    EXPECT_EQ(playground.Panel->KillCount(), 0);  // the new field counts from nothing
    EXPECT_NE(playground.Status->GetText().find("Circle field"), std::string::npos);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// C pays 100 coins, up to the top of the balance's range and no further (a sum past 32 bits
// used to wrap round).
TEST_F(PlaygroundTest, CAddsAHundredCoinsUpToTheTopOfTheRange) {
    TempFolder data;
    Settings::Load(GAME_CONFIG_DIR "/game.json");
    Settings::Set("data.dir", data.Path());
    BuildCrowdPlayground({.characters = 3, .autoBlastSeconds = 0, .weapons = true});
    engine.Step(kStep);
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{40, 140}, Case{INT32_MAX - 30, INT32_MAX}, Case{INT32_MAX, INT32_MAX}}) {
        PlayerData::Instance().SetCurrencyAmount(c.before);
        Input::QueueKey(KeyCode::C, true);
        engine.Step(kStep);
        Input::QueueKey(KeyCode::C, false);
        engine.Step(kStep);
        EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), c.after) << c.before;
    }
    Prefs::Close();
}

}  // namespace
