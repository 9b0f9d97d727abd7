// A weapon's definition: hit parameters for the field, firing, shop data and its templates.
// One asset per weapon kind, read from the "WeaponData" folder of the assets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

struct WeaponData {
    int32_t Id = 0;  // the key in the owned-weapons list; the default weapon is 1
    float ExplosionForce = 0;
    float ExplosionRadius = 0;
    float ExplosionUpward = 0;
    float FireRate = 0;  // seconds between two shots
    float Accuracy = 0;  // screen pixels of aiming spread
    std::shared_ptr<const ::Sprite> Sprite;
    int32_t Level = 0;   // player level from which it can be bought
    int32_t Cost = 0;    // coins
    int32_t Amount = 0;  // shots per purchase; -1 is unlimited
    std::shared_ptr<const Template> Bullet;
    std::shared_ptr<const Template> Explosion;  // may be null
};
