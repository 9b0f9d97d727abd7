// Ends its object on its own: after a span of scaled time (effects), or as soon as no tween
// moves it any more (the missile, which no weapon code destroys).
#pragma once

#include "platform/core/component.h"

struct SelfDestructDefinition {
    float seconds = -1;        // scaled seconds from creation; negative: no time limit
    bool afterTweens = false;  // once the object's tweens are over
};

class SelfDestruct final : public Behaviour {
public:
    using Definition = SelfDestructDefinition;
    explicit SelfDestruct(const Definition& d = {}) : _d(d) {}

protected:
    void Awake() override;
    // Late: the tween that ends this frame has run its completion by then.
    void LateUpdate() override;

private:
    Definition _d;
};
