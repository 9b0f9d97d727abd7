// The weapon bar as the in-game panel shows it, built in code: the button template, the
// scrollable row along the bottom of the screen and the cooldown indicator above it.
#pragma once

#include "platform/core/object.h"

class GameObject;
class ScrollRect;
class Template;
class Transform;
class WeaponCooldownShower;
class WeaponUIController;

struct WeaponBar {
    ObjectPtr<GameObject> scrollView;  // the scrollable area, shown when the panel opens
    ObjectPtr<ScrollRect> scroll;
    ObjectPtr<WeaponUIController> controller;
    ObjectPtr<WeaponCooldownShower> cooldown;
};

// One weapon button: highlight, slot, icon and its greyed copy, amount or infinity sign, lock
// badge with the unlock level, and the buy button with the price.
const Template& WeaponButtonTemplate();

// Under `canvas` (a rect transform covering the screen).
WeaponBar BuildWeaponBar(Transform& canvas);
