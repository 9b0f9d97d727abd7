// The simulated social SDK: state in the process, callbacks delivered by an input-stage step of
// the current engine.
#include "platform/services/facebook_sdk.h"

#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/service_events.h"

namespace {

// What the simulated SDK remembers between calls, shared by the static methods and the queued
// callbacks.
struct State {
    bool initialized = false;
    bool initStarted = false;
    std::optional<bool> advertiserTracking;
    int activations = 0;
    FacebookSdk::HideGameCallback onHideGame;
    std::vector<std::function<void()>> deliveries;  // run at the next input stage
    Engine* engine = nullptr;                       // the engine whose input stage delivers
};

State& Current() {
    static State state;
    return state;
}

// Taking the whole list out before running it also keeps the loop valid, since a callback that
// calls Later appends to the fresh list and not to the one being walked.
void Deliver() {
    // A callback may cause another; that one waits for the next frame.
    std::vector<std::function<void()>> due = std::exchange(Current().deliveries, {});
    for (auto& delivery : due) delivery();
}

// Queues a callback and makes sure the current engine has an input stage that runs the queue. The
// stage is added when the engine differs from the remembered one, so repeated calls on one engine
// add it once.
void Later(std::function<void()> delivery) {
    State& s = Current();
    Engine& engine = Engine::Current();
    if (s.engine != &engine) {
        s.engine = &engine;
        engine.AddStage(FrameStage::Input, [] { Deliver(); });
        // Forgetting a destroyed engine matters because a new one could be created at the same
        // address and would then pass for already registered. The comparison leaves a newer
        // engine's registration alone.
        engine.Destroying.Subscribe([&engine] {
            if (Current().engine == &engine) Current().engine = nullptr;
        });
    }
    s.deliveries.push_back(std::move(delivery));
}

}  // namespace

bool FacebookSdk::IsInitialized() { return Current().initialized; }

void FacebookSdk::Init(InitCallback onInitComplete, HideGameCallback onHideGame) {
    State& s = Current();
    const bool fails = Settings::GetBool("facebook.initFails", false);
    ServiceEvents::Record(ServiceName, "init", {{"succeeds", !fails}});
    s.initStarted = true;
    s.onHideGame = std::move(onHideGame);
    // The outcome is fixed when Init is called, but IsInitialized changes when the delivery runs,
    // just before the completion callback, which can therefore query it.
    Later([fails, onInitComplete = std::move(onInitComplete)] {
        Current().initialized = !fails;
        ServiceEvents::Record(ServiceName, "initComplete", {{"initialized", !fails}});
        if (onInitComplete) onInitComplete();
    });
}

void FacebookSdk::SetAdvertiserTrackingEnabled(bool enabled) {
    Current().advertiserTracking = enabled;
    ServiceEvents::Record(ServiceName, "setAdvertiserTrackingEnabled", {{"enabled", enabled}});
}

void FacebookSdk::ActivateApp() {
    ++Current().activations;
    ServiceEvents::Record(
        ServiceName, "activateApp",
        {{"advertiserTrackingEnabled", Current().advertiserTracking
                                           ? nlohmann::ordered_json(*Current().advertiserTracking)
                                           : nlohmann::ordered_json(nullptr)}});
}

std::optional<bool> FacebookSdk::AdvertiserTrackingEnabled() { return Current().advertiserTracking; }

int FacebookSdk::ActivationCount() { return Current().activations; }

bool FacebookSdk::SimulateInterface(bool covering) {
    if (!Current().initStarted) return false;
    ServiceEvents::Record(ServiceName, covering ? "interfaceShown" : "interfaceClosed");
    // The callback is looked up at delivery, so a later Init's callback is the one that hears. The
    // flag is inverted: covering = true calls it with false, meaning the game is hidden.
    Later([covering] {
        if (Current().onHideGame) Current().onHideGame(!covering);
    });
    return true;
}

// The engine pointer must survive the reset. Without it the next Later would add a second Deliver
// stage to the same engine, and that one would run callbacks queued by the first within the same
// frame.
void FacebookSdk::Reset() {
    Engine* engine = Current().engine;
    Current() = State{};
    Current().engine = engine;  // the stage stays registered with it
}
