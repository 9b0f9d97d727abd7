/*
 * Plays a burst of coins and reports its first and last landing. Play stops the earlier burst,
 * stores the two callbacks and launches the coins; each Launch chains a scatter to a flight, and
 * the flight ends in Arrive. The order of _coins matters: it sets the launch delays, and index 0
 * and the last index are the ones that report.
 */
#include "game/screens/moving_coin_animator.h"

#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "toolkit/utils/random.h"

MovingCoinAnimator::MovingCoinAnimator(const Definition& d) : _targetPosition(d.targetPosition) {
    for (GameObject* coin : d.coins) _coins.emplace_back(coin);
}

void MovingCoinAnimator::Start() {
    for (const auto& coin : _coins)
        if (coin) coin->SetActive(false);
}

void MovingCoinAnimator::SetTargetPosition(Transform& target) {
    // The marker itself moves; coins read its position when their scatter ends, so those not yet
    // flying follow it.
    if (Transform* marker = _targetPosition.Get()) marker->SetPosition(target.Position());
}

void MovingCoinAnimator::MoveFast(std::function<void()> first, std::function<void()> last) {
    Play(Fast, std::move(first), std::move(last));
}

void MovingCoinAnimator::Move(std::function<void()> first, std::function<void()> last) {
    Play(Slow, std::move(first), std::move(last));
}

// Coins still flying from an earlier burst are stopped, so they do not report to this one.
void MovingCoinAnimator::ResetCoins() {
    for (const auto& coin : _coins) {
        GameObject* go = coin.Get();
        if (!go) continue;
        go->transform().DOKill(false);
        go->transform().SetLocalPosition(Vectors::Zero);
        go->transform().SetLocalScale(Vectors::One);
    }
}

void MovingCoinAnimator::Play(const Timings& timings, std::function<void()> first,
                              std::function<void()> last) {
    duration = timings.flight;
    ResetCoins();
    // Wrapped so that the slot is filled even when the caller passes nothing: Arrive takes an
    // empty slot after a call to mean that no new burst has begun.
    _firstCoinCollected = [first = std::move(first)] {
        if (first) first();
    };
    _lastCoinCollected = [last = std::move(last)] {
        if (last) last();
    };
    if (_coins.empty()) {
        // Nothing to fly: the caller would otherwise wait for ever.
        _firstCoinCollected();
        _lastCoinCollected();
        return;
    }
    for (size_t i = 0; i < _coins.size(); ++i) Launch(i, timings);
}

void MovingCoinAnimator::Launch(size_t index, const Timings& timings) {
    GameObject* coin = _coins[index].Get();
    if (!coin) return;
    const float a = static_cast<float>(Random::Range(-150, 150));
    const float b = static_cast<float>(Random::Range(-150, 150));
    coin->SetActive(true);
    ObjectPtr<MovingCoinAnimator> self(this);
    ObjectPtr<GameObject> handle(coin);
    // With Fast, coin 0 lands after about 0.02 + 0.2 + 0.1 + 0.3 = 0.62 seconds and each later one
    // 0.02 after the one before, so index order is landing order.
    coin->transform()
        .DOLocalMove({a, b, 0}, timings.scatter)
        .SetDelay(static_cast<float>(index + 1) * timings.launchStep)
        .OnComplete([self, handle, index, timings] {
            MovingCoinAnimator* animator = self.Get();
            GameObject* go = handle.Get();
            if (!animator || !go) return;
            // Read only now, after the scatter; without a target the coin stays where it is but
            // still reports.
            const Vector3 target =
                (animator->HasTarget() ? animator->_targetPosition->Position() : go->transform().Position()) +
                animator->_targetPositionOffset;
            go->transform()
                .DOMove(target, timings.flight)
                .SetEase(Ease::InSine)
                .SetDelay(timings.flightDelay)
                .OnComplete([self, index] {
                    if (MovingCoinAnimator* owner = self.Get()) owner->Arrive(index);
                });
        });
}

void MovingCoinAnimator::Arrive(size_t index) {
    if (GameObject* coin = _coins[index].Get()) {
        coin->SetActive(false);
        coin->transform().DOKill(false);
    }
    if (CoinArrived.HasListeners()) CoinArrived.Raise();
    // Moved out while they run (a callback may start the next burst, which replaces them), and
    // put back unless it did: a copy would allocate with every landing.
    const auto call = [](std::function<void()>& slot) {
        std::function<void()> callback = std::move(slot);
        // Emptied by hand, as a moved-from std::function is in an unspecified state and the test
        // below relies on it.
        slot = nullptr;
        if (callback) callback();
        if (!slot) slot = std::move(callback);
    };
    // Of ten coins, index 0 reports the first landing and index 9 the last; those between only
    // raise the event.
    if (index == 0) call(_firstCoinCollected);
    if (index + 1 == _coins.size()) call(_lastCoinCollected);
}
