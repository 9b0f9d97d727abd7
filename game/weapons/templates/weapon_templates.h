// The projectiles and effects the weapon definitions name ("Bullet", "Explosion"), built in
// code and registered in the resource store's "WeaponTemplates" folder.
#pragma once

class Template;

namespace WeaponTemplates {

inline constexpr const char* Missile = "Missile";
inline constexpr const char* Blade = "Blade";
inline constexpr const char* DynamiteStick = "DynamiteStick";
inline constexpr const char* Grenade = "Grenade";
inline constexpr const char* Bottle = "Bottle";
inline constexpr const char* Bat = "Bat";
inline constexpr const char* Explosion = "Explosion";
inline constexpr const char* GrenadeBlast = "GrenadeBlast";
inline constexpr const char* BigExplosion = "BigExplosion";
inline constexpr const char* Spark = "Spark";    // the blade's strike
inline constexpr const char* BatHit = "BatHit";  // each of the bat's many small hits
inline constexpr const char* Fire = "Fire";      // the molotov's spreading fire

// Registers every template under "WeaponTemplates/<name>"; safe to call again.
void Register();

// Projectiles.
const Template& MissileTemplate();
const Template& BladeTemplate();
const Template& DynamiteStickTemplate();
const Template& GrenadeTemplate();
const Template& BottleTemplate();
const Template& BatTemplate();
// Effects.
const Template& ExplosionTemplate();
const Template& GrenadeBlastTemplate();
const Template& BigExplosionTemplate();
const Template& SparkTemplate();
const Template& BatHitTemplate();
const Template& FireTemplate();
const Template& SmallFireTemplate();

}  // namespace WeaponTemplates
