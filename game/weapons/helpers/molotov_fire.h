// The molotov's fire: burns for ten seconds and now and then lights a small fire one to two
// units away. Small fires are only looks; they hit nothing.
#pragma once

#include "platform/core/component.h"
#include "platform/core/routine.h"

class Template;

struct MolotovFireDefinition {
    const Template* smallFire = nullptr;
};

class MolotovFire final : public Behaviour {
public:
    using Definition = MolotovFireDefinition;
    static constexpr float Lifetime = 10.0f;       // scaled seconds
    static constexpr float SpreadInterval = 0.5f;  // scaled seconds between two draws
    static constexpr float SpreadChance = 0.25f;

    explicit MolotovFire(const Definition& d = {}) : _smallFire(d.smallFire) {}

protected:
    void Start() override;

private:
    const Template* _smallFire;

    Routine SpreadFire();
    void CreateFire();
};
