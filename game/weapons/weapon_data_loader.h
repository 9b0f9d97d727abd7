// Reads weapon definitions from "WeaponData/*.json": every field checked, templates and icons
// resolved, so a bad file stops the load with an error naming the file and the field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/weapon_data.h"

// The range of every number in a definition (both ends included): generous round the shipped
// weapons, so retuning has room, but finite, so a slip (1e30, -3) is an error and not a weapon
// that never fires or throws the crowd to infinity. Amount is -1 (unlimited) or 1 to MaxAmount.
struct WeaponDataLimits {
    static constexpr int32_t MaxId = 1'000'000;  // from 1; the default weapon is 1
    static constexpr float MinExplosionForce = 1, MaxExplosionForce = 100'000;
    static constexpr float MinExplosionRadius = 0.1f, MaxExplosionRadius = 50;  // metres
    static constexpr float MaxExplosionUpward = 20;                             // metres, from 0
    static constexpr float MinFireRate = 0.02f, MaxFireRate = 60;               // seconds between two shots
    static constexpr float MaxAccuracy = 1000;         // screen pixels of spread, from 0
    static constexpr int32_t MaxLevel = 10'000;        // from 1
    static constexpr int32_t MaxCost = 1'000'000'000;  // coins, from 0
    static constexpr int32_t MaxAmount = 1'000'000;
};

class WeaponDataLoader {
public:
    static constexpr const char* Folder = "WeaponData";
    // Templates named by "Bullet" and "Explosion" are looked up in this resource folder.
    static constexpr const char* TemplateFolder = "WeaponTemplates";

    // Registers the loaders of weapon definitions and of PNG sprites with the resource store.
    static void Install();

    // One definition from its JSON text; `file` names it in errors. Throws ResourceError on
    // text that is not JSON, a missing, unknown or mistyped field, a number outside its range
    // (WeaponDataLimits), an amount of 0, and a sprite or template the resource store does not
    // have.
    static std::shared_ptr<WeaponData> Read(std::string_view text, const std::string& file);

    // Every definition of the folder, in path order; throws ResourceError when two share an id.
    static std::vector<std::shared_ptr<const WeaponData>> LoadAll();

    // The file a definition was read from, for messages; "(registered in code)" for the others.
    static std::string SourceOf(const WeaponData& data);
};
