/*
 * Covers and clears the screen by tweening the colour of one image. BeginTransition fades to the
 * covering colour and runs its callback, from which the caller can change the level and later call
 * EndTransition to fade back. Both complete a running fade first, so that two fades do not work on
 * the same image.
 */
#include "game/flow/crossfade_behaviour.h"

#include "platform/animation/tween.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

CrossfadeBehaviour::CrossfadeBehaviour(const Definition& d)
    : CrossfadeIn(d.crossfadeIn),
      CrossfadeOut(d.crossfadeOut),
      _image(d.image),
      _imageTaken(d.image != nullptr),
      _openColor(d.openColor),
      _closeColor(d.closeColor) {}

void CrossfadeBehaviour::Awake() {
    // BeginTransition sets _triggered before it activates the object, so if Awake runs only at
    // that activation, the cover is not hidden again.
    if (!_triggered) gameObject().SetActive(false);
    if (!s_instance || s_instance.Get() == this)
        s_instance = this;
    else
        Destroy(gameObject());
}

Image* CrossfadeBehaviour::CoverImage() {
    if (!_imageTaken) {
        // Set even when no image is found, so the lookup happens once. An image given in the
        // definition skips this block and keeps the definition's colours.
        _imageTaken = true;
        _image = GetComponent<Image>();
        if (Image* image = _image.Get()) {
            _openColor = image->GetColor();
            _closeColor = _openColor.WithAlpha(0);
        }
    }
    return _image.Get();
}

void CrossfadeBehaviour::CompleteRunningTween() {
    if (Image* image = CoverImage(); image && Tween::IsTweening(*image)) Tween::Complete(*image);
}

void CrossfadeBehaviour::BeginTransition(std::function<void()> transitionActiveCallback) {
    Log::Plain("Begin TRANSITION");
    // Done before the object is shown below, because the end of a fade-out hides it.
    CompleteRunningTween();
    Image* image = CoverImage();
    if (!image) {
        Log::Error("CrossfadeBehaviour: no cover image");
        if (transitionActiveCallback) transitionActiveCallback();
        return;
    }
    image->SetColor(_closeColor);
    _triggered = true;
    gameObject().SetActive(true);
    image->DOColor(_openColor, CrossfadeIn)
        .SetEase(Ease::Linear)
        .SetIgnoreTimeScale(true)
        .OnComplete([callback = std::move(transitionActiveCallback)] {
            if (callback) callback();
        });
}

void CrossfadeBehaviour::EndTransition(std::function<void()> transitionCompleteCallback) {
    Log::Plain("End TRANSITION");
    CompleteRunningTween();
    Image* image = CoverImage();
    if (!image) {
        Log::Error("CrossfadeBehaviour: no cover image");
        if (transitionCompleteCallback) transitionCompleteCallback();
        return;
    }
    // Scaled by the present alpha: at 0.5 the default 0.4 seconds becomes 0.2.
    const float duration = CrossfadeOut * image->GetColor().a;
    ObjectPtr<GameObject> self(gameObject());
    image->DOColor(_closeColor, duration)
        .SetEase(Ease::Linear)
        .SetIgnoreTimeScale(true)
        .OnComplete([self, callback = std::move(transitionCompleteCallback)] {
            // Hidden before the callback runs, so a new transition begun there is not hidden
            // afterwards.
            if (GameObject* go = self.Get()) go->SetActive(false);
            if (callback) callback();
        });
}
