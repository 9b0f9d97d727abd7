// A weapon definition on any text, through the reader the game loads "WeaponData/*.json" with:
// it is taken with every number within its range (WeaponDataLimits), an amount of -1 or at
// least 1 and its sprite and templates resolved, or refused with a ResourceError naming the
// file, nothing else. The shipped sprites and the real weapon templates are in the store; other
// names go to the (empty) assets folder.
#include <cmath>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "game/weapons/templates/weapon_templates.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/core/resources.h"

namespace {

constexpr const char* kFile = "WeaponData/Fuzz.json";
constexpr const char* kSprites[] = {"sprites/weapon_baseball_bat", "sprites/weapon_bazooka",
                                    "sprites/weapon_dynamite",     "sprites/weapon_grenade",
                                    "sprites/weapon_katana",       "sprites/weapon_molotov"};

void RegisterAssets() {
    Resources::Clear();
    for (const char* path : kSprites)
        Resources::Register<Sprite>(path, std::make_shared<Sprite>(Sprite{path, path, {64, 64}}));
    WeaponTemplates::Register();
}

bool In(float v, float min, float max) { return std::isfinite(v) && v >= min && v <= max; }

void CheckTaken(const WeaponData& data) {
    using L = WeaponDataLimits;
    FUZZ_CHECK(data.Id >= 1 && data.Id <= L::MaxId);
    FUZZ_CHECK(In(data.ExplosionForce, L::MinExplosionForce, L::MaxExplosionForce));
    FUZZ_CHECK(In(data.ExplosionRadius, L::MinExplosionRadius, L::MaxExplosionRadius));
    FUZZ_CHECK(In(data.ExplosionUpward, 0, L::MaxExplosionUpward));
    FUZZ_CHECK(In(data.FireRate, L::MinFireRate, L::MaxFireRate));
    FUZZ_CHECK(In(data.Accuracy, 0, L::MaxAccuracy));
    FUZZ_CHECK(data.Level >= 1 && data.Level <= L::MaxLevel);
    FUZZ_CHECK(data.Cost >= 0 && data.Cost <= L::MaxCost);
    FUZZ_CHECK(data.Amount == -1 || (data.Amount >= 1 && data.Amount <= L::MaxAmount));
    FUZZ_CHECK(data.Sprite && data.Bullet);
    FUZZ_CHECK(WeaponDataLoader::SourceOf(data) == kFile);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    Resources::SetAssetsRoot(fuzz::ScratchFolder());
    WeaponDataLoader::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterAssets();
    std::shared_ptr<WeaponData> weapon;
    try {
        weapon = WeaponDataLoader::Read(fuzz::AsText(data, size), kFile);
    } catch (const ResourceError& e) {
        FUZZ_CHECK(std::string_view(e.what()).starts_with(std::string("WeaponData ") + kFile + ": "));
        return 0;
    }
    FUZZ_CHECK(weapon);
    CheckTaken(*weapon);
    return 0;
}
