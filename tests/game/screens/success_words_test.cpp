// The praise word: it pops up, holds a second and shrinks away; shot again while it shows, it
// starts over with a new word and the first call's completion never runs.
#include "game/screens/success_words_element.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/engine_fixture.h"
#include "toolkit/utils/random.h"

namespace {

// The element animates a text on a child object, and the cases step the manual clock through its
// life while reading the text's scale, its active state and the callback counts. The fixed seed
// makes the choice of words repeatable, and the step in SetUp comes before the first check that
// the word is hidden.
class SuccessWordsTest : public EngineTest {
protected:
    GameObject& holder = GameObject::CreateWith<RectTransform>("Words");
    Text& word = GameObject::CreateWith<RectTransform>("Word", &holder.transform()).AddComponent<Text>();
    SuccessWordsElement& element = holder.AddComponent<SuccessWordsElement>({.successWord = &word});

    void SetUp() override {
        Random::SetSeed(5);
        engine.Step(kFrame);
    }
    bool IsAWord() const {
        const auto& words = SuccessWordsElement::Words;
        return std::find(words.begin(), words.end(), word.GetText()) != words.end();
    }
};

}  // namespace

TEST_F(SuccessWordsTest, AWordPopsUpHoldsAndShrinksAway) {
    EXPECT_FALSE(word.gameObject().ActiveSelf());
    int started = 0, completed = 0;
    element.ShootRandomWord([&] { ++started; }, [&] { ++completed; });
    EXPECT_TRUE(word.gameObject().ActiveSelf());
    EXPECT_TRUE(IsAWord());
    EXPECT_EQ(word.transform().LocalScale(), Vectors::Zero);
    // The checks fall at 0.5 seconds (full size), 1.75 (still held) and 2.25 (gone, completion run
    // once).
    engine.RunFor(0.5, kFrame);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(word.transform().LocalScale(), Vectors::One);
    engine.RunFor(1.25, kFrame);
    EXPECT_EQ(completed, 0) << "held for a second";
    engine.RunFor(0.5, kFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(word.gameObject().ActiveSelf());
}

TEST_F(SuccessWordsTest, ShootingAgainWhileAWordShowsStartsOverAndTheFirstCompletionNeverRuns) {
    int first = 0, second = 0;
    element.ShootRandomWord(nullptr, [&] { ++first; });
    // At one second the word is at full size and held, so the second call interrupts the hold.
    engine.RunFor(1.0, kFrame);
    element.ShootRandomWord(nullptr, [&] { ++second; });
    EXPECT_EQ(word.transform().LocalScale(), Vectors::Zero) << "from nothing again";
    EXPECT_TRUE(IsAWord());
    // Five seconds outlast both sequences, so a first completion that had survived would be
    // counted.
    engine.RunFor(5, kFrame);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}
