// One tracked step: running time rounded to whole seconds (halves to even), paused time left out,
// and its stored JSON, alone and as the dictionary's stored form.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_fixture.h"
#include "toolkit/gm/player_progress.h"
#include "toolkit/utils/serializable_dictionary_json.h"

class PlayerProgressTest : public EngineTest {};

// A new step starts running by itself. SaveDuration adds the rounded stretch to the total and
// stops the clock; rounding halves up would give 3 + 4 = 7 here instead of 2 + 4 = 6.
TEST_F(PlayerProgressTest, SavedDurationsRoundEachStretchHalvesToEvenAndSkipPausedTime) {
    PlayerProgress step("L003");
    engine.RunFor(2.5, 0.125);
    step.SaveDuration();  // 2.5 -> 2
    EXPECT_EQ(step.stepDuration, 2);
    EXPECT_FALSE(step.IsRunning());

    // Starts a new stretch after the save. Pause does not round, so 3.0 and 0.5 are joined to 3.5
    // first; rounded apart they would add 3 + 0.
    step.Resume();
    engine.RunFor(3.0, 0.125);
    step.Pause();
    engine.RunFor(100.0, 0.25);  // paused: not counted
    step.Resume();
    step.Resume();  // a second resume changes nothing
    engine.RunFor(0.5, 0.125);
    step.Finalize(0);  // 3.5 -> 4
    EXPECT_EQ(step.stepDuration, 6);
    EXPECT_EQ(step.stepCount, 1);
    // The key is the step name followed by the status given to Finalize.
    EXPECT_EQ(step.Key(), "L0030");
}

TEST_F(PlayerProgressTest, ARecordReadFromJsonIsNotRunningAndTheStopwatchIsNotStored) {
    PlayerProgress step("L012");
    engine.RunFor(1.0, 0.125);
    step.Finalize(1);
    EXPECT_EQ(ToJson(step), R"({"stepName":"L012","stepCount":1,"stepDuration":1,"status":1})");

    auto read =
        FromJson<PlayerProgress>(R"({"stepName":"GameStart","stepCount":2,"stepDuration":45,"status":1})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Key(), "GameStart1");
    EXPECT_FALSE(read->IsRunning());
    engine.RunFor(5.0, 0.25);
    // With no stopwatch running there is no stretch to add, so the 45 read from the text stays.
    read->SaveDuration();
    EXPECT_EQ(read->stepDuration, 45);
}

TEST_F(PlayerProgressTest, ADictionaryOfStepsIsStoredAsParallelKeyAndRecordArrays) {
    SerializableDictionary<std::string, PlayerProgress> steps;
    PlayerProgress level("L003");
    level.Finalize(0);
    // Set after Finalize, which would otherwise add to both fields.
    level.stepDuration = 45;
    level.stepCount = 2;
    steps.Add(level.Key(), level);
    // The key is stored as given: this record's status is 0, so its own Key() would not end in 1.
    steps.Add("GameStart1", PlayerProgress("GameStart"));

    const std::string text = ToJson(steps);
    EXPECT_EQ(
        text,
        R"({"m_keys":["L0030","GameStart1"],"m_values":[{"stepName":"L003","stepCount":2,"stepDuration":45,)"
        R"("status":0},{"stepName":"GameStart","stepCount":0,"stepDuration":0,"status":0}]})");
    auto back = FromJson<SerializableDictionary<std::string, PlayerProgress>>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Keys(), (std::vector<std::string>{"L0030", "GameStart1"}));
    EXPECT_EQ(back->At("L0030").stepDuration, 45);
}
