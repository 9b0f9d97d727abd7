/*
 * Keeps a text in step with the player's stored balance. Start reads the balance and subscribes to
 * two events: a change of the balance stat leads through UpdateCoin to a tween that writes numbers
 * by way of ShowCoin, and a failed purchase leads to ShakeElement. The shown number and the
 * settled number are held apart, because the text lags behind the balance while a count runs.
 * Shaking and sliding both animate the same container, so they affect each other.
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
    // Set only once both subscriptions exist, so OnDestroy on an element that never started
    // returns early.
    _subscribed = true;
}

void CurrencyElement::OnDestroy() {
    if (!_subscribed) return;
    PlayerData::Stats()
        .At(StatKeys::CurrencyAmount)
        .Changed.Unsubscribe(this, &CurrencyElement::OnCoinChanged);
    GameController::InsufficientFundOccured.Unsubscribe(this, &CurrencyElement::ShakeElement);
}

// Records the number along with the text, even when the text is gone, since the next count starts
// from _shownCoin.
void CurrencyElement::ShowCoin(int32_t value) {
    _shownCoin = value;
    if (Text* text = _currencyText.Get()) text->SetText(std::to_string(value));
}

void CurrencyElement::OnCoinChanged() { UpdateCoin(); }

// A change counts to the new balance within a second, from the number shown. Counting from the
// last settled value instead, as overlapping counts each would, sends the text back below what it
// already showed (100, 103, then 100 again for a second kill 0.3 s after the first), and two
// counts writing one text make it flicker between them; the newer count replaces the older.
void CurrencyElement::UpdateCoin() {
    _count.Kill();
    ObjectPtr<CurrencyElement> self(this);
    _count = Tween::To([self] { return self ? self->_shownCoin : 0; },
                       [self](int value) {
                           if (CurrencyElement* element = self.Get()) element->ShowCoin(value);
                       },
                       PlayerData::Instance().CurrencyAmount(), CountSeconds)
                 .SetTarget(*this);
    // Settles _currentCoin when the count is due to end. A newer change doesn't cancel this call,
    // but the balance is read when it runs, so an early one can't store an outdated amount.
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
    // Ends the tweens already on the container, a slide included, before the rotation is reset; an
    // older shake would otherwise keep turning it.
    container->DOKill(true);
    container->SetLocalRotation(Quaternions::Identity);
    container->SetLocalEulerAngles({0, 0, 5});
    ObjectPtr<Transform> handle(container);
    // Each of the three loops restarts at +5 degrees and turns to -5 in 0.1 s, so the shake lasts
    // 0.3 s and ends tilted; the completion step sets it upright.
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
    // Asking for the side already taken does nothing, so the offset isn't added twice.
    if (_coinBarPos == to || !container) return;
    _coinBarPos = to;
    ObjectPtr<Transform> handle(container), anchorHandle(anchor);
    // The target is relative: from x = 0 a left slide ends at -300, and a right slide from there
    // returns to 0.
    container->DOLocalMoveX(container->LocalPosition().x + dx, 0.75f)
        .SetSnapping(true)
        .SetEase(ease)
        .OnComplete([handle, anchorHandle] {
            CoroutineController::DoAfterGivenTime(
                0.1f,
                [handle, anchorHandle] {
                    // The anchor's position decides the final place; without an anchor the
                    // container stays where the slide ended.
                    if (handle && anchorHandle) handle->SetPosition(anchorHandle->Position());
                },
                std::nullopt, false, true);
        });
}
