/*
 * Runs coroutines under string keys, with at most one table entry per key. A start settles the
 * key, refuses or stops whatever holds it, and then registers the new routine. An entry leaves the
 * table either when its routine ends, through OnCoroutineFinished, or through StopCoroutine, and
 * both raise CoroutineFinished. The delayed calls wrap an action in a waiting routine; with a key
 * it joins the table, without one it runs on the worker alone.
 */
#include "toolkit/coroutines/coroutine_controller.h"

#include "platform/core/time.h"
#include "toolkit/coroutines/coroutine_worker.h"

// The table is built on first use, so it is ready even for a call made while other static objects
// are still being constructed.
CoroutineController::Table& CoroutineController::MutableTable() {
    static Table table;
    return table;
}

KesLog& CoroutineController::Log() {
    static KesLog log("CoroutineController", DebugLevels::Warning);
    return log;
}

std::string CoroutineController::GenerateKey(const Routine& routine) {
    // Routines with the same owner class and definition get the same key, so running two at once
    // needs explicit keys. A null routine, or one without an owner class, gives an empty string.
    if (routine.IsNull() || routine.OwnerClass().empty()) return {};
    return routine.OwnerClass() + routine.Definition();
}

// ---- Tracked routines ------------------------------------------------------------------------

void CoroutineController::StartCoroutine(Routine routine, bool overrideIfExists,
                                         FinishedCallback onFinished) {
    StartCoroutine(std::move(routine), Key(), overrideIfExists, std::move(onFinished));
}

// Without this overload a string literal would turn into the bool parameter of the overload above,
// because that conversion ranks ahead of building an optional string. A null pointer means the key
// is generated.
void CoroutineController::StartCoroutine(Routine routine, const char* key, bool overrideIfExists,
                                         FinishedCallback onFinished) {
    StartCoroutine(std::move(routine), key ? Key(key) : Key(), overrideIfExists, std::move(onFinished));
}

void CoroutineController::StartCoroutine(Routine routine, const Key& key, bool overrideIfExists,
                                         FinishedCallback onFinished) {
    // The key has to be worked out here, while the routine is still intact; the call to Register
    // moves it away.
    const std::string name = key ? *key : GenerateKey(routine);
    if (MutableTable().contains(name)) {
        if (!overrideIfExists) {
            RefuseKeyInUse(name);
            return;
        }
        Log().Info("Coroutine already exists! It will be OVERRIDEN! Key: " + name);
        // Stopping removes the old entry and raises its finished event, so the key is free before
        // the new routine is registered.
        StopCoroutine(name);
    }
    Register(name, std::move(routine), std::move(onFinished));
}

// Returns true when the key is taken and the caller must give up; the error is logged here.
bool CoroutineController::RefuseKeyInUse(const std::string& key) {
    if (!MutableTable().contains(key)) return false;
    Log().Error(
        "Coroutine ALREADY exists! Key: " + key +
        "\nHint: You can override it or if you want multiple instances then give this coroutine a key!");
    return true;
}

void CoroutineController::Register(const std::string& key, Routine routine, FinishedCallback onFinished) {
    // The level is checked first so that the message is not put together when it would be dropped.
    if (Log().Passes(DebugLevels::Debug)) Log().Debug("Coroutine will be started. Key: " + key);
    auto coroutine = KesCoroutine::Create(key, std::move(routine), std::move(onFinished));
    coroutine->Finished.Subscribe(&CoroutineController::OnCoroutineFinished);
    coroutine->Start();
    MutableTable()[key] = coroutine;
    CoroutineStarted.Raise(*coroutine);
}

void CoroutineController::OnCoroutineFinished(KesCoroutine& coroutine, bool isStopped) {
    coroutine.Finished.Unsubscribe(&CoroutineController::OnCoroutineFinished);
    if (isStopped) return;  // the stop already took the key out and raised the event
    Table& table = MutableTable();
    auto it = table.find(coroutine.Key());
    // A key now held by another handle is not this routine's any more.
    if (it == table.end() || it->second.get() != &coroutine) {
        Log().Error("Coroutine does NOT exist! Key: " + coroutine.Key());
        return;
    }
    // The local pointer keeps the handle alive after its entry is erased, so listeners receive a
    // valid object. The key is already free by then, and a listener may start a new routine under
    // it.
    std::shared_ptr<KesCoroutine> keep = std::move(it->second);
    table.erase(it);
    CoroutineFinished.Raise(*keep, false);
}

void CoroutineController::StopCoroutine(const Routine& routine) {
    // A null routine would generate the empty key, and the lookup would then act on whatever is
    // stored under it.
    if (routine.IsNull()) return;
    StopCoroutine(GenerateKey(routine));
}

// The key is a copy, so it stays readable for the last log line even if the caller passed a string
// owned by the handle being dropped.
void CoroutineController::StopCoroutine(std::string key) {
    Table& table = MutableTable();
    auto it = table.find(key);
    if (it == table.end()) {
        Log().Error("Coroutine does NOT exist! Key: " + key);
        return;
    }
    std::shared_ptr<KesCoroutine> coroutine = std::move(it->second);
    coroutine->Stop();
    table.erase(it);
    CoroutineFinished.Raise(*coroutine, true);
    if (Log().Passes(DebugLevels::Debug)) Log().Debug("Coroutine is STOPPED! Key: " + key);
}

bool CoroutineController::IsCoroutineRunning(const Routine& routine) {
    return IsCoroutineRunning(GenerateKey(routine));
}

bool CoroutineController::IsCoroutineRunning(const std::string& key) {
    const Table& table = MutableTable();
    auto it = table.find(key);
    // An entry alone is not enough; the handle must also report that it is running.
    return it != table.end() && it->second->Running();
}

// ---- Delayed calls ---------------------------------------------------------------------------

void CoroutineController::DoAfterGivenTime(float time, Action action, const Key& key, bool overrideIfExists,
                                           bool ignoreTimeScale) {
    Routine wait = ignoreTimeScale ? WaitInRealtime(time, std::move(action)) : Wait(time, std::move(action));
    if (!key) {
        // Without a key the routine never enters the table: the controller cannot stop it by key
        // or report it as running, and its end raises no CoroutineFinished.
        CoroutineWorker::Instance().StartCoroutine(std::move(wait));
        return;
    }
    StartCoroutine(std::move(wait), key, overrideIfExists);
}

// These two register under the key directly. A key in use is refused like a start without
// override: taking the slot would leave the old routine's end to remove the new one's key.
void CoroutineController::DoAfterCondition(Condition condition, Action action, const Key& key) {
    Routine wait = WaitUntil(std::move(condition), std::move(action));
    if (!key) {
        CoroutineWorker::Instance().StartCoroutine(std::move(wait));
        return;
    }
    if (RefuseKeyInUse(*key)) return;
    Register(*key, std::move(wait), {});
}

void CoroutineController::DoAfterFixedUpdate(Action action, const Key& key, bool ignoreTimeScale) {
    // The delay is the length of one fixed step, read once at the call. With a step of 0.02 the
    // action follows a wait of 0.02 seconds, in game time or real time as the flag says.
    const float step = Time::FixedDeltaTime();
    Routine wait = ignoreTimeScale ? WaitInRealtime(step, std::move(action)) : Wait(step, std::move(action));
    if (!key) {
        CoroutineWorker::Instance().StartCoroutine(std::move(wait));
        return;
    }
    if (RefuseKeyInUse(*key)) return;
    Register(*key, std::move(wait), {});
}

// The parameters are taken by value because the body resumes long after the caller has returned;
// references could dangle by then. The action is called without a check, so it must be set.
Routine CoroutineController::Wait(float time, Action action) {
    co_yield WaitForSeconds{time};
    action();
}

Routine CoroutineController::WaitInRealtime(float time, Action action) {
    co_yield WaitForSecondsRealtime{time};
    action();
}

Routine CoroutineController::WaitUntil(Condition condition, Action action) {
    // The leading colons pick the global wait instruction; inside this class the bare name means
    // this method.
    WaitInstruction wait = ::WaitUntil{std::move(condition)};  // built outside the yield: see Routine
    co_yield std::move(wait);
    // An empty action is allowed here, so a keyed call can simply hold its key until the condition
    // is met.
    if (action) action();
}
