// The cooldown indicator of the weapon bar: the held weapon fills it after each shot, and it
// hides itself once full (the weapon is ready).
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

class GameObject;
class Image;

struct WeaponCooldownShowerDefinition {
    GameObject* parent = nullptr;  // shown while cooling down; a child, so hiding it keeps this running
    Image* filler = nullptr;       // its fill shows the progress
};

class WeaponCooldownShower final : public Behaviour {
public:
    using Definition = WeaponCooldownShowerDefinition;
    explicit WeaponCooldownShower(const Definition& d = {});

    // 0 just after a shot, 1 when ready; a value outside 0 … 1 is clamped.
    float FillAmount() const;
    void SetFillAmount(float amount);

protected:
    void Start() override;
    void Update() override;

private:
    ObjectPtr<GameObject> _parent;
    ObjectPtr<Image> _filler;
};
