// The simulated tracking authorization dialog: state in the process, answers applied and callbacks
// delivered by an input-stage step of the current engine.
#include "platform/device/att.h"

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"

namespace {

// Simulates a one-time permission dialog whose result reaches callers only from inside the frame
// loop. Request either queues a delivery at once, when the status is already decided, or parks the
// callback in the waiting list and opens the dialog. Close, reached from Answer or from a timed
// automatic answer, fixes the status and turns waiting callbacks into deliveries. Step, registered
// once per engine on the input stage, applies a due automatic answer and then runs the deliveries.
struct Delivery {
    TrackingAuthorization::Callback callback;
    TrackingStatus status;
};

struct State {
    std::optional<TrackingStatus> status;  // read from "att.status" on first use
    bool dialogOpen = false;
    int dialogCount = 0;
    std::vector<TrackingAuthorization::Callback> waiting;  // callbacks of the open dialog
    std::optional<TrackingAnswer> autoAnswer;
    // Compared with Time::RealtimeSinceStartup(); it has meaning only while autoAnswer is set.
    double autoAnswerAt = 0;
    std::vector<Delivery> deliveries;  // run at the next input stage
    Engine* engine = nullptr;          // the engine whose input stage runs Step
};

State& Current() {
    static State state;
    return state;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TrackingStatus StatusSetting() {
    const std::string name = Lower(Settings::GetString("att.status", "notDetermined"));
    if (name == "notdetermined") return TrackingStatus::NotDetermined;
    if (name == "restricted") return TrackingStatus::Restricted;
    if (name == "denied") return TrackingStatus::Denied;
    if (name == "authorized") return TrackingStatus::Authorized;
    Settings::ThrowMalformed("att.status", "notDetermined, restricted, denied or authorized");
}

TrackingAnswer AnswerSetting() {
    const std::string name = Lower(Settings::GetString("att.answer", "none"));
    if (name == "allow") return TrackingAnswer::Allow;
    if (name == "deny") return TrackingAnswer::Deny;
    if (name == "restricted") return TrackingAnswer::Restricted;
    if (name == "none") return TrackingAnswer::NoAnswer;
    Settings::ThrowMalformed("att.answer", "allow, deny, restricted or none");
}

// NoAnswer has no status of its own. It does not get here through Close, because Request does not
// store it and Answer turns it down.
TrackingStatus StatusOf(TrackingAnswer answer) {
    switch (answer) {
        case TrackingAnswer::Allow:
            return TrackingStatus::Authorized;
        case TrackingAnswer::Deny:
            return TrackingStatus::Denied;
        case TrackingAnswer::Restricted:
            return TrackingStatus::Restricted;
        case TrackingAnswer::NoAnswer:
            break;
    }
    return TrackingStatus::NotDetermined;
}

// Dropping the automatic answer lets a manual one win over a timer still running. Each callback is
// paired with the status now, so its delivery does not depend on later changes.
void Close(TrackingAnswer answer) {
    State& s = Current();
    s.status = StatusOf(answer);
    s.dialogOpen = false;
    s.autoAnswer.reset();
    for (auto& callback : s.waiting) s.deliveries.push_back({std::move(callback), *s.status});
    s.waiting.clear();
}

void Step() {
    State& s = Current();
    // Closing before the deliveries are collected lets an automatic answer and its callbacks share
    // one step. A dialog opened at 10 s with a delay of 2 is answered by the first step at or
    // after 12 s.
    if (s.dialogOpen && s.autoAnswer && Time::RealtimeSinceStartup() >= s.autoAnswerAt) Close(*s.autoAnswer);
    // A callback may ask again; its delivery then waits for the next frame.
    std::vector<Delivery> due = std::exchange(s.deliveries, {});
    for (auto& d : due)
        if (d.callback) d.callback(d.status);
}

// Adds the stage once per engine, since a second registration would run Step twice a frame. The
// pointer is cleared when the engine is destroyed, so a later engine that happens to get the same
// address is still registered.
void EnsureStage() {
    State& s = Current();
    Engine& engine = Engine::Current();
    if (s.engine == &engine) return;
    s.engine = &engine;
    engine.AddStage(FrameStage::Input, [] { Step(); });
    engine.Destroying.Subscribe([&engine] {
        if (Current().engine == &engine) Current().engine = nullptr;
    });
}

}  // namespace

TrackingStatus TrackingAuthorization::Status() {
    State& s = Current();
    // Read once and then kept, so later changes to the setting have no effect until Reset. A
    // malformed value throws before anything is stored.
    if (!s.status) s.status = StatusSetting();
    return *s.status;
}

void TrackingAuthorization::Request(Callback callback) {
    EnsureStage();
    State& s = Current();
    // Calling Status() also fills s.status, which the next line relies on when it dereferences it.
    if (Status() != TrackingStatus::NotDetermined) {
        s.deliveries.push_back({std::move(callback), *s.status});
        return;
    }
    s.waiting.push_back(std::move(callback));
    // A request made while the dialog is open shares its answer; it neither raises the count nor
    // restarts the timer.
    if (s.dialogOpen) return;
    s.dialogOpen = true;
    ++s.dialogCount;
    if (TrackingAnswer answer = AnswerSetting(); answer != TrackingAnswer::NoAnswer) {
        s.autoAnswer = answer;
        s.autoAnswerAt = Time::RealtimeSinceStartup() + Settings::GetDouble("att.answerDelay", 0.0);
    }
}

bool TrackingAuthorization::IsDialogShown() { return Current().dialogOpen; }

int TrackingAuthorization::DialogCount() { return Current().dialogCount; }

bool TrackingAuthorization::Answer(TrackingAnswer answer) {
    if (!Current().dialogOpen || answer == TrackingAnswer::NoAnswer) return false;
    Close(answer);
    return true;
}

void TrackingAuthorization::Reset() {
    // Carried over the reset, because otherwise the next Request would add a second stage to the
    // same engine.
    Engine* engine = Current().engine;
    Current() = State{};
    Current().engine = engine;  // the stage stays registered with it
}
