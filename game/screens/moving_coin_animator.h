// The coin burst: coin images spring out from the animator's place, scatter, then fly one after
// another to the coin counter. The caller hears when the first and when the last coin arrives.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

struct MovingCoinAnimatorDefinition {
    std::vector<GameObject*> coins{};  // children of the animator, in launch order
    Transform* targetPosition = nullptr;
};

class MovingCoinAnimator final : public Behaviour {
public:
    using Definition = MovingCoinAnimatorDefinition;
    explicit MovingCoinAnimator(const Definition& d = {});

    struct Timings {
        float scatter;      // seconds to spring out
        float launchStep;   // seconds between two coins leaving
        float flight;       // seconds to the counter
        float flightDelay;  // seconds between scattered and flying
    };
    static constexpr Timings Fast{0.2f, 0.02f, 0.3f, 0.1f};
    static constexpr Timings Slow{0.5f, 0.05f, 1.0f, 0.2f};

    // The burst of a kill and the burst of the game-over score. A new burst replaces the
    // callbacks of a running one. A burst without coins reports both at once.
    void MoveFast(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected);
    void Move(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected);
    // Moves the target marker to the target's world position.
    void SetTargetPosition(Transform& target);
    float GetDuration() const { return duration; }

    // The flight time of the last burst started.
    float duration = 0;

    // Each coin of any burst as it lands.
    static inline Event<> CoinArrived;

    const std::vector<ObjectPtr<GameObject>>& Coins() const { return _coins; }

protected:
    void Start() override;

private:
    std::vector<ObjectPtr<GameObject>> _coins;
    ObjectPtr<Transform> _targetPosition;
    const Vector3 _targetPositionOffset{0, 0, 0};
    std::function<void()> _firstCoinCollected, _lastCoinCollected;

    bool HasTarget() const { return static_cast<bool>(_targetPosition); }
    void Play(const Timings& timings, std::function<void()> first, std::function<void()> last);
    void ResetCoins();
    void Launch(size_t index, const Timings& timings);
    void Arrive(size_t index);
};
