/*
 * Shows the coin balance and animates its container. Start shows the stored balance and subscribes
 * to balance changes and to the insufficient-funds event: a change counts the number to the new
 * balance, a shortage shakes the container. The two slide methods move that same container
 * sideways. Delayed callbacks hold object handles and check them, since the element or container
 * may be gone by then.
 */
#include "game/screens/currency_element.h"

#include <memory>
#include <string>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "game/flow/game_controller.h"
#include "platform/animation/tween.h"
#include "toolkit/coroutines/coroutine_controller.h"

CurrencyElement::CurrencyElement(const Definition& d)
    : _currencyText(d.currencyText),
      _coinContainer(d.coinContainer),
      _tweenLeftParent(d.tweenLeftParent),
      _tweenRightParent(d.tweenRightParent) {}

void CurrencyElement::Start() {
    _currentCoin = PlayerData::Instance().CurrencyAmount();
    ShowCoin(_currentCoin);
    PlayerData::Stats().At(StatKeys::CurrencyAmount).Changed.Subscribe(this, &CurrencyElement::OnCoinChanged);
    GameController::InsufficientFundOccured.Subscribe(this, &CurrencyElement::ShakeElement);
    _subscribed = true;
}

void CurrencyElement::OnDestroy() {
    // Set only at the end of Start, so an element destroyed before it started has nothing to
    // remove.
    if (!_subscribed) return;
    PlayerData::Stats()
        .At(StatKeys::CurrencyAmount)
        .Changed.Unsubscribe(this, &CurrencyElement::OnCoinChanged);
    GameController::InsufficientFundOccured.Unsubscribe(this, &CurrencyElement::ShakeElement);
}

void CurrencyElement::ShowCoin(int32_t value) {
    if (Text* text = _currencyText.Get()) text->SetText(std::to_string(value));
}

void CurrencyElement::OnCoinChanged() { UpdateCoin(); }

// Each change counts from the last settled value on its own; overlapping counts all write the
// text, and the one that ends last shows the newest balance.
void CurrencyElement::UpdateCoin() {
    // Getter and setter share this counter, so each tween has its own running value. With 100
    // settled and quick changes to 150 and then 170, the second count starts from 100 again.
    auto counter = std::make_shared<int32_t>(_currentCoin);
    ObjectPtr<CurrencyElement> self(this);
    Tween::To([counter] { return *counter; },
              [self, counter](int value) {
                  *counter = value;
                  if (CurrencyElement* element = self.Get()) element->ShowCoin(value);
              },
              PlayerData::Instance().CurrencyAmount(), CountSeconds)
        .SetTarget(*this);
    // The settled value moves only when the count's time is up, and takes the balance of that
    // moment, which may already include a later change.
    CoroutineController::DoAfterGivenTime(
        CountSeconds,
        [self] {
            if (CurrencyElement* element = self.Get())
                element->_currentCoin = PlayerData::Instance().CurrencyAmount();
        },
        std::nullopt, false, true);
}

void CurrencyElement::ShakeElement() {
    Transform* container = _coinContainer.Get();
    if (!container) return;
    // Acts on everything running on the container, so a slide in progress is ended along with an
    // earlier shake.
    container->DOKill(true);
    container->SetLocalRotation(Quaternions::Identity);
    container->SetLocalEulerAngles({0, 0, 5});
    ObjectPtr<Transform> handle(container);
    // Each of the three loops restarts at 5 degrees and swings to -5, 0.3 s in all. The last ends
    // tilted, hence the reset on completion.
    container->DOLocalRotate({0, 0, -5}, 0.1f).SetLoops(3, LoopType::Restart).OnComplete([handle] {
        if (Transform* t = handle.Get()) t->SetLocalRotation(Quaternions::Identity);
    });
}

void CurrencyElement::TweenLeftCoinView() {
    Slide(CoinBarPos::CoinBarLeft, -SlideDistance, Ease::OutBack, _tweenLeftParent.Get());
}

void CurrencyElement::TweenRightCoinView() {
    Slide(CoinBarPos::CoinBarRight, SlideDistance, Ease::InBack, _tweenRightParent.Get());
}

void CurrencyElement::Slide(CoinBarPos to, float dx, Ease ease, Transform* anchor) {
    Transform* container = _coinContainer.Get();
    // A repeated call for the same side is ignored, otherwise dx would be added twice. The side is
    // recorded as the slide starts, not when it ends.
    if (_coinBarPos == to || !container) return;
    _coinBarPos = to;
    ObjectPtr<Transform> handle(container), anchorHandle(anchor);
    container->DOLocalMoveX(container->LocalPosition().x + dx, 0.75f)
        .SetSnapping(true)
        .SetEase(ease)
        .OnComplete([handle, anchorHandle] {
            // The tween moves by a fixed distance from wherever the container was; this then puts
            // it exactly on the anchor. Without an anchor it stays where the tween left it.
            CoroutineController::DoAfterGivenTime(
                0.1f,
                [handle, anchorHandle] {
                    if (handle && anchorHandle) handle->SetPosition(anchorHandle->Position());
                },
                std::nullopt, false, true);
        });
}
