// The program-wide routine scheduler: runs routines on the hidden worker object, independent of
// any scene component, and tracks them by string key so they can be queried, stopped, replaced or
// refused. Also delayed calls (after a time, a condition or one physics step). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "toolkit/coroutines/kes_coroutine.h"
#include "toolkit/utils/kes_log.h"

class CoroutineController {
public:
    using FinishedCallback = KesCoroutine::FinishedCallback;
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;
    // A key argument; none means the key generated from the routine (its owner class name
    // followed by its definition name; empty for free-standing routines and lambdas).
    using Key = std::optional<std::string>;
    using Table = std::unordered_map<std::string, std::shared_ptr<KesCoroutine>>;

    CoroutineController() = delete;

    // Raised after a tracked routine has been started and registered.
    static inline Event<KesCoroutine&> CoroutineStarted;
    // Raised when a tracked routine leaves the table: true when stopped, false at its own end.
    static inline Event<KesCoroutine&, bool> CoroutineFinished;

    // Starts a tracked routine; its first step comes in the next frame. A key in use refuses the
    // start (error logged, onFinished never called) unless overrideIfExists stops the old one.
    static void StartCoroutine(Routine routine, bool overrideIfExists = false,
                               FinishedCallback onFinished = {});
    static void StartCoroutine(Routine routine, const Key& key, bool overrideIfExists = false,
                               FinishedCallback onFinished = {});
    // Without it a text key would convert to the bool of the first form.
    static void StartCoroutine(Routine routine, const char* key, bool overrideIfExists = false,
                               FinishedCallback onFinished = {});

    // The stopped routine takes no further step; its onFinished(true) comes when its current wait
    // ends, but the key is free (and IsCoroutineRunning false) at once.
    static void StopCoroutine(const Routine& routine);
    static void StopCoroutine(std::string key);
    static bool IsCoroutineRunning(const Routine& routine);
    static bool IsCoroutineRunning(const std::string& key);

    // Runs the action once after `time` seconds, of real time when ignoreTimeScale (so also while
    // the time scale is 0), else of scaled game time. Without a key untracked (it cannot be
    // stopped); with one, a keyed start.
    static void DoAfterGivenTime(float time, Action action, const Key& key = std::nullopt,
                                 bool overrideIfExists = false, bool ignoreTimeScale = true);
    // Runs the action (if any) once the condition first holds; tested once per frame.
    static void DoAfterCondition(Condition condition, Action action = {}, const Key& key = std::nullopt);
    // Runs the action after one fixed physics step's length, as read now.
    static void DoAfterFixedUpdate(Action action, const Key& key = std::nullopt, bool ignoreTimeScale = true);

    // The tracked routines by key, and the scheduler's logger ("CoroutineController", Warning).
    static const Table& Coroutines() { return MutableTable(); }
    static KesLog& Log();

private:
    static Table& MutableTable();
    static std::string GenerateKey(const Routine& routine);
    static void Register(const std::string& key, Routine routine, FinishedCallback onFinished);
    static bool RefuseKeyInUse(const std::string& key);
    static void OnCoroutineFinished(KesCoroutine& coroutine, bool isStopped);

    static Routine Wait(float time, Action action);
    static Routine WaitInRealtime(float time, Action action);
    static Routine WaitUntil(Condition condition, Action action);
};
