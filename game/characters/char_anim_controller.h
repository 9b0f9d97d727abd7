// References to a figure's legacy clip players and its animator, for whoever drives them; it
// does nothing by itself.
#pragma once

#include <vector>

#include "platform/animation/animation.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

struct CharAnimControllerDefinition {
    std::vector<LegacyAnimation*> legacyAnimations{};
    Animator* animator = nullptr;
};

class CharAnimController final : public Behaviour {
public:
    using Definition = CharAnimControllerDefinition;
    explicit CharAnimController(const Definition& d = {}) : AnimatorController(d.animator) {
        for (LegacyAnimation* a : d.legacyAnimations) LegacyAnimations.emplace_back(a);
    }

    std::vector<ObjectPtr<LegacyAnimation>> LegacyAnimations;
    ObjectPtr<Animator> AnimatorController;
};
