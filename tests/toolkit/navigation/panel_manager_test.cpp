// Panels: one at a time, changes one physics step after the close, parameters copied shallowly.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/navigation_fixture.h"

namespace {
// Exercises the panel manager through the navigation fixture's scene: opening, changing, refused
// opens, copied parameters and undefined types. ScoreParams carries one plain value and one shared
// list, so a test can tell a shallow copy from a deep one. A change made while a panel is active
// closes it at once and opens the next one later, so such tests let engine time pass before they
// look at the result.
class ScoreParams : public PanelParams {
public:
    using PanelParams::PanelParams;
    int Score = 0;
    std::shared_ptr<std::vector<int>> Rewards = std::make_shared<std::vector<int>>();
    // The copy constructor duplicates Score but copies just the pointer in Rewards, so both
    // objects end up sharing one vector.
    std::shared_ptr<PanelParams> CreateShallowCopy() const override {
        return std::make_shared<ScoreParams>(*this);
    }
};
}  // namespace

TEST_F(NavigationTest, ChangePanelToTheActiveTypeNeitherClosesNorReopensIt) {
    auto first = std::make_shared<ScoreParams>(NavTypes::GameOver);
    scene.panels->Open(first);
    int closed = 0, opening = 0;
    scene.panels->Closed.Subscribe([&](std::string) { ++closed; });
    scene.panels->Opening.Subscribe([&](std::string) { ++opening; });
    auto second = std::make_shared<ScoreParams>(NavTypes::GameOver);
    second->Score = 7;
    scene.panels->ChangePanel(second);
    Settle();
    // Neither counter can go below zero, so a sum of 0 proves that neither event came.
    EXPECT_EQ(closed + opening, 0);
    // The pointer comparison shows that the second object, with its Score of 7, was dropped and
    // not merged into the active one.
    EXPECT_EQ(scene.panels->ActiveParams, first);
    EXPECT_EQ(gameOver->Params(), first);
}

TEST_F(NavigationTest, ChangePanelOpensAtOnceWhenNothingIsActiveAndOneStepAfterTheCloseOtherwise) {
    scene.panels->ChangePanel(NavTypes::InGame);
    EXPECT_EQ(scene.panels->ActivePanelView(), inGame);

    scene.panels->ChangePanel(NavTypes::GameOver);
    EXPECT_EQ(scene.panels->ActivePanelView(), nullptr);
    EXPECT_FALSE(Shown(inGame));
    engine.Step(0.015625);  // under one physics step
    EXPECT_EQ(scene.panels->ActivePanelView(), nullptr);
    // The two steps add up to 0.03125 seconds, which is past one physics step, where the first
    // 0.015625 was not.
    engine.Step(0.015625);
    EXPECT_EQ(scene.panels->ActivePanelView(), gameOver);
    EXPECT_TRUE(Shown(gameOver));
}

TEST_F(NavigationTest, ASecondOpenWhileAPanelIsActiveIsRefused) {
    EXPECT_EQ(scene.panels->Open(NavTypes::InGame), inGame);
    // A refused Open returns null and leaves the active panel in place.
    EXPECT_EQ(scene.panels->Open(NavTypes::GameOver), nullptr);
    EXPECT_TRUE(log.Contains(
        LogType::Error, "[PanelManager] [Open]: InGamePanel is ALREADY opened. Close it or use ChangePanel"));
    EXPECT_EQ(ActivePanel(), NavTypes::InGame);
    EXPECT_FALSE(Shown(gameOver));
}

TEST_F(NavigationTest, GetParametersIsAShallowCopy) {
    auto params = std::make_shared<ScoreParams>(NavTypes::GameOver);
    params->Score = 150;
    scene.panels->Open(params);
    auto copy = std::dynamic_pointer_cast<ScoreParams>(gameOver->GetParameters());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, params);
    // The write to Score stays in the copy, so the original keeps 150. The push goes through the
    // shared pointer, so the original's list reads {5} as well.
    copy->Score = 1;
    copy->Rewards->push_back(5);
    EXPECT_EQ(params->Score, 150);
    EXPECT_EQ(*params->Rewards, std::vector<int>{5});
}

TEST_F(NavigationTest, UndefinedPanelsAreRefused) {
    try {
        scene.panels->GetPanelView("Nowhere");
        FAIL() << "no error raised";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Content type Nowhere is not defined as a panel!");
    }
    EXPECT_EQ(scene.panels->GetPanelView(NavTypes::InGame), inGame);

    // A change to an undefined panel still closes the active one.
    scene.panels->Open(NavTypes::InGame);
    scene.panels->ChangePanel("Nowhere");
    Settle(0.25);
    EXPECT_TRUE(log.Contains(LogType::Error, "Content Definition could NOT be found!"));
    EXPECT_EQ(ActivePanel(), "");
    EXPECT_FALSE(Shown(inGame));
}
