// The game's sound cues in the game's own scene on the manual clock: every weapon kind sounds its
// shot when it fires and its blast in the frame it bursts; two levels the bot plays sound every
// moment (knock-outs, combo steps, coins, the purchase, the level won, the claim, the buttons)
// over the music, and a burst of coins ripples rather than roars.
#include "game/sound/sound_cues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/moving_coin_animator.h"
#include "game/support/game_fixture.h"
#include "game/weapons/ui/weapon_ui_element.h"
#include "game/weapons/weapon_base.h"
#include "game/weapons/weapon_controller.h"
#include "platform/audio/audio.h"

namespace {

class SoundCuesTest : public GameTest {
protected:
    std::unique_ptr<AudioSystem> audio;

    void SetUp() override {
        GameTest::SetUp();
        Settings::Set("audio.trace", true);
        audio = std::make_unique<AudioSystem>();  // no device: what it hands over is recorded
    }
    void TearDown() override {
        audio.reset();
        GameTest::TearDown();
    }

    struct Heard {
        std::string name;
        double at;
    };
    // Every sound handed over, with its time, from the audio system's trace.
    std::vector<Heard> HeardSounds() const {
        std::vector<Heard> heard;
        for (const LogCapture::Entry& entry : log.Entries()) {
            char name[64];
            double at = 0;
            if (std::sscanf(entry.text.c_str(), "audio: play %63s at %lf s", name, &at) == 2)
                heard.push_back({name, at});
        }
        return heard;
    }
    std::map<std::string, int> Counts() const {
        std::map<std::string, int> counts;
        for (const Heard& h : HeardSounds()) ++counts[h.name];
        return counts;
    }
};

// One character far from where the shots land, so the level goes on while every kind fires.
void RegisterWideLevel() {
    LevelDefinition level;
    level.layout.radius = 20;
    level.layout.characters.push_back({{16, 0, 10}});
    const std::string path = "Levels/Level_Wide";
    Resources::Register<LevelAsset>(path, LevelAssets::FromDefinition(path, level));
    const std::string list = R"({"levels": ["Wide"]})";
    Resources::Register<TextAsset>("Levels/TestList",
                                   std::make_shared<TextAsset>(TextAsset{"Levels/TestList", list}));
}

}  // namespace

TEST_F(SoundCuesTest, EachWeaponKindSoundsItsShotAsItFiresAndItsBlastInTheFrameItBursts) {
    RegisterWideLevel();
    Boot();
    ASSERT_TRUE(WaitForPlay());
    WeaponController* controller = FindObjectOfType<WeaponController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->Weapons().size(), 6u);
    for (const ObjectPtr<WeaponBase>& weapon : controller->Weapons()) {
        const std::string kind = weapon->gameObject().Name();
        bool shotQueued = false, blastQueued = false, burst = false;
        const auto queued = [this](const std::string& name) {
            const auto& q = audio->Queued();
            return std::find(q.begin(), q.end(), name) != q.end();
        };
        const EventSubscription fired = WeaponBase::Fired.Subscribe([&](WeaponBase& w) {
            if (&w == weapon.Get()) shotQueued = shotQueued || queued(SoundNames::Shot(kind));
        });
        const EventSubscription exploded = WeaponBase::Exploded.Subscribe([&](WeaponBase& w, const Vector3&) {
            if (&w != weapon.Get() || burst) return;
            burst = true;
            blastQueued = queued(SoundNames::Explosion(kind));
        });
        WeaponUIElement::ButtonClicked.Raise(*weapon->Data);
        const Vector2 centre = Canvas::ScreenSize() * 0.5f;
        EventSystem::Current().QueuePointerDown(centre);
        EXPECT_TRUE(RunUntil([&] { return burst; }, 6)) << kind << " never burst";
        EventSystem::Current().QueuePointerUp(centre);
        Run(0.1);
        WeaponBase::Fired.Unsubscribe(fired);
        WeaponBase::Exploded.Unsubscribe(exploded);
        EXPECT_TRUE(shotQueued) << kind << ": no shot sound as it fired";
        EXPECT_TRUE(blastQueued) << kind << ": no blast sound in the frame it burst";
        EXPECT_GE(Counts()[SoundNames::Explosion(kind)], 1) << kind << ": the blast was never handed over";
    }
    EXPECT_EQ(audio->Music(), SoundNames::kMusic) << "the music plays from the start";
}

TEST_F(SoundCuesTest, TwoLevelsTheBotPlaysSoundEveryMomentAndACoinBurstRipples) {
    RegisterLevels({"A", "B"}, 4);
    int arrivals = 0;
    const EventSubscription landed = MovingCoinAnimator::CoinArrived.Subscribe([&] { ++arrivals; });
    GameSceneDefinition definition{.levelList = kList, .autoplayLevels = 2};
    definition.bot.printLevels = false;
    // The bot fires its one katana shot left, then the bazooka; at the second level it buys.
    definition.start.playerLevel = 3;
    definition.start.coins = 1000;
    definition.start.openWeapons = {{{1, -1}, {2, 1}}};
    Boot(definition);
    ASSERT_TRUE(RunUntil([&] { return scene.bot->Reports().size() >= 2; }, 120));
    MovingCoinAnimator::CoinArrived.Unsubscribe(landed);

    std::map<std::string, int> counts = Counts();
    for (const char* name : {"shot_bazooka", "explosion_bazooka", "knockout", "combo_2", "coin", "purchase",
                             "level_complete", "claim", "click"})
        EXPECT_GE(counts[name], 1) << name;
    EXPECT_EQ(counts["level_complete"], 2);
    EXPECT_EQ(counts["claim"], 2) << "one claim a level";
    EXPECT_GE(counts["click"], 3) << "two claims and a purchase, at least";
    EXPECT_EQ(audio->Music(), SoundNames::kMusic);

    double last = -1;
    for (const Heard& h : HeardSounds()) {
        if (h.name != SoundNames::kCoin) continue;
        if (last >= 0) {
            EXPECT_GE(h.at - last, SoundCues::CoinGap - 1e-6) << "coins at " << last << " and " << h.at;
        }
        last = h.at;
    }
    EXPECT_LT(counts["coin"] * 2, arrivals)
        << counts["coin"] << " coin sounds for " << arrivals << " coins landed";
}
