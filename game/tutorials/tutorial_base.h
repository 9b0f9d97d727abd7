// A tutorial view: an animated hand and an instruction line, shown until the gesture it asks
// for happens (or the tutorial is stopped). The component sits on the view's own object.
#pragma once

#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/ui/ui.h"

struct TutorialViewDefinition {
    RectTransform* handImage = nullptr;  // the hand graphic that is animated
    ::Text* text = nullptr;              // the instruction line
};

// Abstract: a view is one of the kinds (tap, drag).
class TutorialBase : public Behaviour {
public:
    using Definition = TutorialViewDefinition;

    RectTransform* HandImage() const { return _handImage.Get(); }
    void SetHandImage(RectTransform* hand) { _handImage = hand; }
    ::Text* Text() const { return _text.Get(); }
    void SetText(::Text* text) { _text = text; }
    float SpeedMultiplier() const { return _speedMultiplier; }
    // The gesture has happened; the tutorial ends at the next per-frame check.
    bool IsClicked() const { return _isClicked; }

    // Shows the view and waits for IsClicked; then hides it, completes the hand's tweens and
    // calls onComplete. An empty text keeps the instruction of the previous run.
    virtual void Animate(std::function<void()> onComplete, std::string text, float speedMultiplier);
    virtual void OnFinish();

protected:
    explicit TutorialBase(const Definition& definition);

    // Between Animate and the end step.
    bool IsPlaying() const { return _playing; }
    // Drops the gesture subscription; called at the end step and when the view is destroyed, so
    // a stopped tutorial leaves no handler on the input events.
    virtual void StopListening() {}
    void OnDestroy() override { StopListening(); }

private:
    ObjectPtr<RectTransform> _handImage;
    ObjectPtr<::Text> _text;
    float _speedMultiplier = 1;
    bool _isClicked = false;
    bool _playing = false;

    void End();
};
