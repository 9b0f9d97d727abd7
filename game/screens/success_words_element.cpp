/*
 * Plays a random word in two chained tweens: a half-second pop-in whose completion starts the
 * shrink, which waits one second and takes another half. Without a live text nothing plays and
 * neither callback runs.
 */
#include "game/screens/success_words_element.h"

#include "platform/core/game_object.h"
#include "toolkit/utils/random.h"

void SuccessWordsElement::Start() {
    if (Text* word = _successWord.Get()) word->gameObject().SetActive(false);
}

void SuccessWordsElement::ShootRandomWord(std::function<void()> onStartAction,
                                          std::function<void()> onCompleteAction) {
    Text* word = _successWord.Get();
    if (!word) return;
    word->SetText(Words[static_cast<size_t>(Random::Range(0, static_cast<int>(Words.size())))]);
    Transform& t = word->transform();
    // Scaled to zero before it is activated, so the word never shows at its old size ahead of the
    // pop-in.
    t.SetLocalScale(Vectors::Zero);
    word->gameObject().SetActive(true);
    _successWordTween.Kill(false);
    Tween::Kill(word->gameObject(), false);
    ObjectPtr<SuccessWordsElement> self(this);
    ObjectPtr<Text> handle(word);
    t.DOScale(1.0f, 0.5f)
        .SetEase(Ease::OutBack)
        .OnStart([onStartAction = std::move(onStartAction)] {
            if (onStartAction) onStartAction();
        })
        .OnComplete([self, handle, onCompleteAction = std::move(onCompleteAction)] {
            SuccessWordsElement* element = self.Get();
            Text* text = handle.Get();
            // Element or text may be destroyed during the pop-in; then no shrink starts and
            // onCompleteAction is not called.
            if (!element || !text) return;
            element->_successWordTween =
                text->transform().DOScale(0.0f, 0.5f).SetEase(Ease::InBack).SetDelay(1.0f);
            element->_successWordTween.OnComplete([handle, onCompleteAction] {
                if (onCompleteAction) onCompleteAction();
                if (Text* t2 = handle.Get()) t2->gameObject().SetActive(false);
            });
        });
}
