// The simulated tracking authorization dialog: answers from a test or the settings, delivered in
// the frame loop; no dialog once the status is determined.
#include "platform/device/att.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core/settings.h"
#include "support/engine_fixture.h"

namespace {

// Collects each delivered status in answers, so the tests can tell both how many callbacks ran and
// whether one ran too early.
class AttTest : public EngineTest {
protected:
    std::vector<TrackingStatus> answers;

    void SetUp() override {
        Settings::Reset();
        TrackingAuthorization::Reset();
    }
    void TearDown() override { Settings::Reset(); }

    void Ask() {
        TrackingAuthorization::Request([this](TrackingStatus status) { answers.push_back(status); });
    }
};

}  // namespace

TEST_F(AttTest, AnAnswerSetsTheStatusAndReachesTheCallerInTheNextFrameNotInTheCall) {
    struct Case {
        TrackingAnswer answer;
        TrackingStatus status;
    };
    for (Case c : {Case{TrackingAnswer::Allow, TrackingStatus::Authorized},
                   Case{TrackingAnswer::Deny, TrackingStatus::Denied},
                   Case{TrackingAnswer::Restricted, TrackingStatus::Restricted}}) {
        // Once a status is determined no dialog is shown, so without this the second pass would
        // stop at the dialog check.
        TrackingAuthorization::Reset();
        answers.clear();
        Ask();
        ASSERT_TRUE(TrackingAuthorization::IsDialogShown());
        ASSERT_TRUE(TrackingAuthorization::Answer(c.answer));
        // The status changes inside Answer, but the callback waits for the next step of the
        // engine. Code that reads Status can therefore know the answer before the callback does.
        EXPECT_EQ(TrackingAuthorization::Status(), c.status);
        EXPECT_TRUE(answers.empty()) << "delivered inside Answer";
        engine.Step(kFrame);
        EXPECT_EQ(answers, std::vector<TrackingStatus>{c.status});
        EXPECT_FALSE(TrackingAuthorization::IsDialogShown());
    }
}

TEST_F(AttTest, WithoutAnAnswerTheDialogStaysOpenAndTheCallerWaits) {
    Ask();
    // NoAnswer is not taken as an answer: the call returns false and the request stays pending,
    // here through 60 s of frames.
    EXPECT_FALSE(TrackingAuthorization::Answer(TrackingAnswer::NoAnswer));
    engine.RunFor(60, 0.25);
    EXPECT_TRUE(TrackingAuthorization::IsDialogShown());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(TrackingAuthorization::Status(), TrackingStatus::NotDetermined);
}

TEST_F(AttTest, TheAnswerSettingAnswersByItselfAfterItsDelayOfRealTime) {
    Settings::Set("att.answer", "deny");
    Settings::Set("att.answerDelay", 1.0);
    // With game time standing still, a delay counted in it would never run out.
    Time::SetTimeScale(0);  // real time, not game time
    Ask();
    // Brackets the delay of 1 s: nothing has arrived after 0.875 s, and the answer comes with the
    // next frame.
    engine.RunFor(0.875, kFrame);
    EXPECT_TRUE(answers.empty());
    engine.Step(kFrame);
    EXPECT_EQ(answers, std::vector<TrackingStatus>{TrackingStatus::Denied});
    // The time scale is shared state and is put back for the tests that follow.
    Time::SetTimeScale(1);
}

TEST_F(AttTest, RequestsWhileTheDialogIsOpenShareItAndADeterminedStatusShowsNone) {
    Ask();
    Ask();
    // Counts dialogs, not requests. Both callers still get their own callback.
    EXPECT_EQ(TrackingAuthorization::DialogCount(), 1);
    TrackingAuthorization::Answer(TrackingAnswer::Allow);
    engine.Step(kFrame);
    EXPECT_EQ(answers.size(), 2u);

    answers.clear();
    // A determined status is also delivered through the frame loop, so the callback does not run
    // inside Request here either, and the dialog count stays at 1.
    Ask();
    EXPECT_FALSE(TrackingAuthorization::IsDialogShown());
    EXPECT_TRUE(answers.empty());
    engine.Step(kFrame);
    EXPECT_EQ(answers, std::vector<TrackingStatus>{TrackingStatus::Authorized});
    EXPECT_EQ(TrackingAuthorization::DialogCount(), 1);
}

TEST_F(AttTest, TheStatusSettingStandsForAnEarlierRunAndAWrongValueIsAnError) {
    Settings::Set("att.status", "Restricted");
    EXPECT_EQ(TrackingAuthorization::Status(), TrackingStatus::Restricted);

    // Drops the status taken from the setting above, so the new value is read. The error comes
    // from reading the status, not from storing the setting.
    TrackingAuthorization::Reset();
    Settings::Set("att.status", "maybe");
    EXPECT_THROW(TrackingAuthorization::Status(), SettingsError);
}
