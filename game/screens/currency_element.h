// The coin counter: shows the balance and counts smoothly to each new one, shakes when a
// purchase fails for lack of coins, and can slide out of view and back.
#pragma once

#include <cstdint>

#include "game/screens/coin_bar_pos.h"
#include "platform/animation/easing.h"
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
    bool _subscribed = false;

    void OnCoinChanged();
    void UpdateCoin();
    void ShowCoin(int32_t value);
    void Slide(CoinBarPos to, float dx, Ease ease, Transform* anchor);
};
