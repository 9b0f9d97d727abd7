// Lays the in-game HUD out for the screen it is on, portrait or landscape, whenever the
// screen's size (or the bar's width) changes: each part is placed on the rect the layout gives
// it, whatever canvas and frame it sits in.
#pragma once

#include <vector>

#include "game/screens/hud_layout.h"
#include "game/screens/screen_frame.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

struct HudPlacerDefinition {
    RectTransform* kills = nullptr;
    RectTransform* level = nullptr;
    RectTransform* coins = nullptr;  // the coin counter's bar
    // Where the coin counter slides to, kept beside it as they were made.
    RectTransform* coinsLeft = nullptr;
    RectTransform* coinsRight = nullptr;
    float coinsSlide = 300;  // canvas units
    RectTransform* combo = nullptr;
    RectTransform* words = nullptr;
    std::vector<RectTransform*> tutorialLines{};  // each tutorial's instruction band
    std::vector<RectTransform*> tutorialHands{};  // each tutorial's hand, pointed at the field
    ScreenFrame* barFrame = nullptr;              // whose scale sizes the bar
    RectTransform* bar = nullptr;                 // the bar's scroll area
    RectTransform* barContent = nullptr;          // its buttons
    RectTransform* cooldown = nullptr;
    // The game-over card, and how far its ribbon stands above it (canvas units): the two fit
    // the screen's height with room to spare, in the middle.
    RectTransform* card = nullptr;
    float cardRibbon = 85;
};

class HudPlacer final : public Behaviour {
public:
    using Definition = HudPlacerDefinition;
    explicit HudPlacer(const Definition& d);

    // The layout now in use.
    const HudLayout& Layout() const { return _layout; }
    // Lays out now for the current screen.
    void Apply();

    // Moves `rect` onto `screen` (pixels), keeping its pivot, whatever its parent's place and scale.
    static void Place(RectTransform& rect, const UiRect& screen);

protected:
    void Awake() override { Apply(); }
    void Update() override;

private:
    ObjectPtr<RectTransform> _kills, _level, _coins, _coinsLeft, _coinsRight, _combo, _words;
    std::vector<ObjectPtr<RectTransform>> _tutorialLines, _tutorialHands;
    ObjectPtr<ScreenFrame> _barFrame;
    ObjectPtr<RectTransform> _bar, _barContent, _cooldown, _card;
    float _coinsSlide, _cardRibbon;
    HudLayout _layout;
    Vector2 _laidOutFor{0, 0};
    float _barContentFor = -1;
    float _panelScale = 0;

    float BarContentWidth() const;
    float PanelScale() const;
    void FitCard();
};
