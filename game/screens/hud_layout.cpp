#include "game/screens/hud_layout.h"

#include <algorithm>

#include "platform/ui/canvas_scaler.h"

namespace {

// The panels' scaling: units of a 1080 x 1920 portrait screen, matched half by width and half
// by height.
constexpr Vector2 kReference{1080, 1920};
// Wider than this (width over height), the landscape layout.
constexpr float kLandscapeFrom = 1.2f;

// Sizes in canvas units.
constexpr float kKillsWidth = 240, kCoinsWidth = 340, kRowHeight = 112;
constexpr float kGap = 20;
constexpr float kBarUnitsHigh = 124;  // the bar's strip, in bar units
constexpr float kBarPad = 20;         // bar units either side of its buttons
constexpr float kDisc = 120;          // the cooldown disc
constexpr float kWeaponWidth = 300;

UiRect Box(float x, float y, float w, float h) { return {{x, y}, {x + w, y + h}}; }

struct Units {
    float w, h;
};

HudLayout Portrait(Units c, HudLayout l) {
    constexpr float side = 40, top = 90, bottom = 36;
    l.barScale = 2;
    const float rowBottom = c.h - top - kRowHeight;
    l.kills = Box(side, rowBottom, kKillsWidth, kRowHeight);
    l.coins = Box(c.w - side - kCoinsWidth, rowBottom, kCoinsWidth, kRowHeight);
    l.level = {{l.kills.max.x + kGap, rowBottom}, {l.coins.min.x - kGap, rowBottom + kRowHeight}};
    l.combo = Box(side, rowBottom - 10 - 120, c.w - 2 * side, 120);
    l.words = Box(side, l.combo.min.y - 96, c.w - 2 * side, 96);

    const float barHigh = kBarUnitsHigh * l.barScale;
    l.bar = Box(side / 2, bottom, c.w - side, barHigh);
    const float status = l.bar.max.y + 10, statusHigh = 240;
    l.cooldown = Box(side, status + (statusHigh - kDisc) / 2, kDisc, kDisc);
    l.weapon = Box(c.w - side - kWeaponWidth, status, kWeaponWidth, statusHigh);
    l.tutorial = {{l.cooldown.max.x + kGap, status + 70}, {l.weapon.min.x - kGap, status + statusHigh - 70}};
    l.field = {{side / 2, status + statusHigh + 10}, {c.w - side / 2, l.words.min.y - 10}};
    return l;
}

HudLayout Landscape(Units c, HudLayout l, float barContent) {
    constexpr float side = 60, top = 50, bottom = 24;
    l.barScale = 1.5f;
    const float rowBottom = c.h - top - kRowHeight;
    l.kills = Box(side, rowBottom, kKillsWidth, kRowHeight);
    l.coins = Box(c.w - side - kCoinsWidth, rowBottom, kCoinsWidth, kRowHeight);

    // The bottom band: the disc, the bar no wider than its buttons, the weapon.
    const float barHigh = kBarUnitsHigh * l.barScale, bandHigh = barHigh + 30;
    l.weapon = Box(c.w - side - kWeaponWidth, bottom, kWeaponWidth, bandHigh);
    const float room = 2 * (l.weapon.min.x - kGap - c.w / 2);  // centred, clear of the weapon
    const float wanted = barContent > 0 ? (barContent + 2 * kBarPad) * l.barScale : room;
    const float barWide = std::max(0.0f, std::min(room, wanted));
    l.bar = Box((c.w - barWide) / 2, bottom, barWide, barHigh);
    l.cooldown = Box(l.bar.min.x - kGap - kDisc, bottom + (barHigh - kDisc) / 2, kDisc, kDisc);

    // Side columns between the top row and the band: the level, the combo and the praise left,
    // the tutorial right. The top's middle stays empty: the lobbed projectiles' arcs rise there.
    const float column = std::clamp(0.18f * c.w, 300.0f, 420.0f);
    const float upper = rowBottom - 10, lower = bottom + bandHigh + 10;
    const float middle = (upper + lower) / 2;
    l.level = Box(side, upper - kRowHeight, column, kRowHeight);
    l.combo = Box(side, middle + 10, column, 120);
    l.words = Box(side, middle - 10 - 96, column, 96);
    l.tutorial = Box(c.w - side - column, middle - 60, column, 120);
    l.field = {{side + column + kGap, lower}, {c.w - side - column - kGap, upper}};
    return l;
}

UiRect Scaled(const UiRect& r, float s) { return {r.min * s, r.max * s}; }

}  // namespace

HudLayout LayOutHud(Vector2 screen, float barContent) {
    HudLayout l;
    const CanvasScaler::Definition scaling{.referenceResolution = kReference, .matchWidthOrHeight = 0.5f};
    l.canvasScale = CanvasScaler::ScaleFactorFor(scaling, screen);
    const Units c{screen.x / l.canvasScale, screen.y / l.canvasScale};
    l.landscape = screen.x >= kLandscapeFrom * screen.y;
    l = l.landscape ? Landscape(c, l, barContent) : Portrait(c, l);
    for (UiRect* r : {&l.kills, &l.level, &l.coins, &l.combo, &l.words, &l.tutorial, &l.bar, &l.cooldown,
                      &l.weapon, &l.field})
        *r = Scaled(*r, l.canvasScale);
    return l;
}
