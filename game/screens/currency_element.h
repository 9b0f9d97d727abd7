// The coin counter: shows the balance and counts smoothly to each new one (a change that comes
// while it counts carries the count on from the number shown, so it never runs backwards),
// shakes when a purchase fails for lack of coins, and can slide out of view and back.
#pragma once

#include <cstdint>

#include "game/screens/coin_bar_pos.h"
#include "platform/animation/easing.h"
#include "platform/animation/tween.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

struct CurrencyElementDefinition {
    Text* currencyText = nullptr;
    Transform* coinContainer = nullptr;  // shaken and slid
    Transform* tweenLeftParent = nullptr;
    Transform* tweenRightParent = nullptr;
};

class CurrencyElement final : public Behaviour {
public:
    using Definition = CurrencyElementDefinition;
    explicit CurrencyElement(const Definition& d = {});

    static constexpr float CountSeconds = 1.0f;
    static constexpr float SlideDistance = 300.0f;

    void ShakeElement();
    void TweenLeftCoinView();
    void TweenRightCoinView();

    int32_t CurrentCoin() const { return _currentCoin; }
    int32_t ShownCoin() const { return _shownCoin; }
    CoinBarPos BarPos() const { return _coinBarPos; }
    Transform* CoinContainer() const { return _coinContainer.Get(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    ObjectPtr<Text> _currencyText;
    ObjectPtr<Transform> _coinContainer;
    ObjectPtr<Transform> _tweenLeftParent, _tweenRightParent;
    CoinBarPos _coinBarPos = CoinBarPos::None;
    int32_t _currentCoin = 0;
    int32_t _shownCoin = 0;
    Tween _count;  // the running count, if any
    bool _subscribed = false;

    void OnCoinChanged();
    void UpdateCoin();
    void ShowCoin(int32_t value);
    void Slide(CoinBarPos to, float dx, Ease ease, Transform* anchor);
};
