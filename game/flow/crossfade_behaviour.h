// The full-screen cover that hides level changes: it fades in over the screen, the caller swaps
// the level underneath, and it fades out again. Both fades run on real time.
#pragma once

#include <functional>
#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

struct CrossfadeBehaviourDefinition {
    // Without an image the one on the same object is taken on first use, its colour as the
    // covering colour and the same colour with alpha 0 as the transparent one.
    Image* image = nullptr;
    Color openColor = Color::Black();
    Color closeColor = Color::Clear();
    float crossfadeIn = 0.2f;   // seconds to cover
    float crossfadeOut = 0.4f;  // seconds to clear a fully covered screen
};

class CrossfadeBehaviour final : public Behaviour {
public:
    using Definition = CrossfadeBehaviourDefinition;
    explicit CrossfadeBehaviour(const Definition& d = {});

    // The one cover of the scene; null when there is none.
    static CrossfadeBehaviour* Instance() { return s_instance.Get(); }

    float CrossfadeIn = 0.2f;
    float CrossfadeOut = 0.4f;

    // The callback runs once the screen is covered.
    void BeginTransition(std::function<void()> transitionActiveCallback);
    // The cover is hidden when clear, then the callback (may be empty) runs. A half-covered
    // screen clears in half the time.
    void EndTransition(std::function<void()> transitionCompleteCallback);

    Image* CoverImage();
    bool Triggered() const { return _triggered; }

protected:
    void Awake() override;

private:
    static inline ObjectPtr<CrossfadeBehaviour> s_instance;
    ObjectPtr<Image> _image;
    bool _imageTaken = false;
    Color _openColor, _closeColor;
    bool _triggered = false;

    void CompleteRunningTween();
};
