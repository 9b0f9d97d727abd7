// A springy pop each time its object is shown: the combo text restarts it with every kill.
#pragma once

#include "platform/core/component.h"

struct PopOnEnableDefinition {
    float from = 1.4f;      // scale it starts at
    float seconds = 0.25f;  // to its own size
};

class PopOnEnable final : public Behaviour {
public:
    using Definition = PopOnEnableDefinition;
    explicit PopOnEnable(const Definition& d = {}) : _d(d) {}

protected:
    void OnEnable() override;

private:
    Definition _d;
};
