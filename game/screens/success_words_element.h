// A praise word that pops up with a springy scale and shrinks away after a second.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/animation/tween.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

struct SuccessWordsElementDefinition {
    Text* successWord = nullptr;
};

class SuccessWordsElement final : public Behaviour {
public:
    using Definition = SuccessWordsElementDefinition;
    explicit SuccessWordsElement(const Definition& d = {}) : _successWord(d.successWord) {}

    static inline const std::vector<std::string> Words{"Great", "Excellent", "Perfect", "Amazing",
                                                       "VeryGood"};

    // Shows one random word; again while one shows restarts with a new word, and the earlier
    // call's onCompleteAction never runs.
    void ShootRandomWord(std::function<void()> onStartAction, std::function<void()> onCompleteAction);

protected:
    void Start() override;

private:
    ObjectPtr<Text> _successWord;
    Tween _successWordTween;
};
