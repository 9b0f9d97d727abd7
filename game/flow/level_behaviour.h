// The component at the root of every level: it starts the level (tap tutorial, sky), listens to
// its field and, one real second after the last character is out, reports the level complete.
#pragma once

#include <functional>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/render/effects.h"

class FieldController;

struct LevelBehaviourDefinition {
    MaterialPtr skybox{};
};

class LevelBehaviour final : public Behaviour {
public:
    using Definition = LevelBehaviourDefinition;
    explicit LevelBehaviour(const Definition& d = {}) : _skybox(d.skybox) {}

    static constexpr const char* StartText = "Clear The Area!";
    static constexpr float CompleteDelay = 1.0f;  // real seconds from the last character out

    static inline Event<> Started;
    static inline Event<bool> Completed;

    // Raises Started, plays the tap tutorial, sets the sky, then calls onInitialized.
    void Initialize(std::function<void()> onInitialized);
    void Dispose() {}

    const MaterialPtr& Skybox() const { return _skybox; }
    FieldController* Field() const;

protected:
    void Start() override;
    void OnDisable() override;

private:
    MaterialPtr _skybox;
    ObjectPtr<FieldController> _fieldController;

    void OnAllCharOut();
    void Complete(bool isSuccess, float delayTime);
};
