// The handle of one keyed routine: a wrapper on the worker runs it step by step, notices a stop
// when the routine's current wait ends, then reports the end through Callback and Finished.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/core/routine.h"

class KesCoroutine : public std::enable_shared_from_this<KesCoroutine> {
public:
    using FinishedCallback = std::function<void(bool isStopped)>;

    // Handles are shared: the scheduler's table holds one, and the running wrapper keeps its
    // handle alive after a stop has taken it out of the table.
    static std::shared_ptr<KesCoroutine> Create(std::string key, Routine routine,
                                                FinishedCallback callback = {});

    // Raised by the wrapper when the routine has ended, after Callback, with isStopped.
    Event<KesCoroutine&, bool> Finished;

    const std::string& Key() const { return _key; }
    const FinishedCallback& Callback() const { return _callback; }
    // True from Start until the routine ends or is stopped.
    bool Running() const { return _running; }

    // Has the worker run the wrapper; the routine takes its first step in the next frame.
    void Start();
    // The wrapper sees this when it is next resumed; the routine takes no further step.
    void Stop();

    // Only Create can make the key, so make_shared can build a handle that nobody else can.
    class Private {
        Private() = default;
        friend class KesCoroutine;
    };
    KesCoroutine(Private, std::string key, Routine routine, FinishedCallback callback);

private:
    static Routine Run(std::shared_ptr<KesCoroutine> self);
    static bool Advance(KesCoroutine& self);

    std::string _key;
    Routine _routine;
    FinishedCallback _callback;
    bool _running = false;
    bool _stopped = false;
};
