// Shared by the weapon tests: the player data booted in a temp folder, weapon definitions made
// in code in an otherwise empty assets folder, and clicks through the UI event system.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/weapons/weapon_data.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"
#include "platform/storage/prefs.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

class PlayerDataFixture : public EngineTest {
protected:
    TempFolder dataFolder;
    PlayerData& player = PlayerData::Instance();

    PlayerDataFixture() {
        Settings::Load(GAME_CONFIG_DIR "/game.json");
        Settings::Set("data.dir", dataFolder.Path());
        Settings::Set("app.deviceId", "device-weapons");
        PlayerStats::Initialize(PlayerData::Stats());
    }
    ~PlayerDataFixture() override {
        Prefs::Close();
        Settings::Reset();
        Resources::Clear();
        Resources::SetAssetsRoot({});
    }

    std::string StoredWeapons() const { return PlayerData::FormatOpenWeapons(player.OpenWeapons()); }
};

// Weapon definitions registered in code, with nothing from the real assets folder.
class WeaponDataFixture : public PlayerDataFixture {
protected:
    TempFolder emptyAssets;

    WeaponDataFixture() {
        // The UI's own sprites come along; the weapon definitions do not.
        std::filesystem::copy(Resources::AssetsRoot() / "sprites", emptyAssets / "sprites",
                              std::filesystem::copy_options::recursive);
        Resources::SetAssetsRoot(emptyAssets.Path());
        WeaponDataLoader::Install();
    }

    static WeaponData Definition(int32_t id, float fireRate, int32_t level, int32_t cost, int32_t amount) {
        WeaponData data;
        data.Id = id;
        data.FireRate = fireRate;
        data.Level = level;
        data.Cost = cost;
        data.Amount = amount;
        return data;
    }

    std::shared_ptr<WeaponData> AddWeapon(const std::string& name, WeaponData data) {
        auto shared = std::make_shared<WeaponData>(std::move(data));
        if (!shared->Sprite) shared->Sprite = std::make_shared<Sprite>(Sprite{name, "", {64, 64}});
        Resources::Register<WeaponData>("WeaponData/" + name, shared);
        return shared;
    }
};

// A press and release over the middle of the button's graphic, handled in the next frame.
inline void Click(Engine& engine, const Button& button) {
    auto* rect = dynamic_cast<RectTransform*>(&button.transform());
    const Vector3 middle = rect->TransformPoint(Vector3(rect->Rect().Center(), 0));
    EventSystem::Current().QueuePointerDown({middle.x, middle.y});
    EventSystem::Current().QueuePointerUp({middle.x, middle.y});
    engine.Step(1.0 / 60.0);
}
