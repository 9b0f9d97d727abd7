// Resumable routines as C++20 coroutines: each co_yield hands the engine a wait instruction.
// The scheduler resumes routines once per frame in the order they were started.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/object.h"

class Component;
class Routine;
class Coroutine;

// Wait instructions. Seconds-waits name their clock.
struct NextFrame {};
struct WaitForSeconds {  // scaled game time
    float seconds;
};
struct WaitForSecondsRealtime {  // real time, runs while the time scale is 0
    float seconds;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};
struct WaitForFixedUpdate {};
struct WaitForEndOfFrame {};

// A wait the engine asks once per frame whether to go on waiting.
class CustomYieldInstruction {
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool KeepWaiting() = 0;
};

// Work that finishes outside the routine (a network request); polled once per frame.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
};

class WaitInstruction {
public:
    enum class Kind : uint8_t {
        NextFrame,
        Seconds,
        RealSeconds,
        Until,
        While,
        FixedStep,
        EndOfFrame,
        Routine,    // a nested routine, run to its end before this one goes on
        Coroutine,  // a routine started elsewhere
        Custom,
        Async,
    };

    WaitInstruction() = default;
    WaitInstruction(std::nullptr_t) {}
    WaitInstruction(NextFrame) {}
    WaitInstruction(WaitForSeconds w) : _kind(Kind::Seconds), _seconds(w.seconds) {}
    WaitInstruction(WaitForSecondsRealtime w) : _kind(Kind::RealSeconds), _seconds(w.seconds) {}
    WaitInstruction(WaitUntil w) : _kind(Kind::Until), _predicate(std::move(w.predicate)) {}
    WaitInstruction(WaitWhile w) : _kind(Kind::While), _predicate(std::move(w.predicate)) {}
    WaitInstruction(WaitForFixedUpdate) : _kind(Kind::FixedStep) {}
    WaitInstruction(WaitForEndOfFrame) : _kind(Kind::EndOfFrame) {}
    WaitInstruction(Routine&& routine);
    WaitInstruction(const Coroutine& coroutine);
    WaitInstruction(std::shared_ptr<CustomYieldInstruction> custom)
        : _kind(Kind::Custom), _custom(std::move(custom)) {}
    WaitInstruction(std::shared_ptr<AsyncOperation> async) : _kind(Kind::Async), _async(std::move(async)) {}
    template <typename T>
    requires std::is_base_of_v<CustomYieldInstruction, std::remove_cvref_t<T>> WaitInstruction(T&& custom)
        : _kind(Kind::Custom), _custom(std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(custom))) {}
    template <typename T>
    requires std::is_base_of_v<AsyncOperation, T> WaitInstruction(std::shared_ptr<T> async)
        : _kind(Kind::Async), _async(std::move(async)) {}

    Kind GetKind() const { return _kind; }
    float Seconds() const { return _seconds; }
    const std::function<bool()>& Predicate() const { return _predicate; }
    const std::shared_ptr<Routine>& NestedRoutine() const { return _routine; }
    const std::shared_ptr<CustomYieldInstruction>& Custom() const { return _custom; }
    const std::shared_ptr<AsyncOperation>& Async() const { return _async; }
    const std::shared_ptr<void>& CoroutineTask() const { return _task; }

private:
    Kind _kind = Kind::NextFrame;
    float _seconds = 0;
    std::function<bool()> _predicate;
    std::shared_ptr<Routine> _routine;
    std::shared_ptr<CustomYieldInstruction> _custom;
    std::shared_ptr<AsyncOperation> _async;
    std::shared_ptr<void> _task;
};

// The definition a routine was made from: the class it is a member of (empty for free-standing
// routines and lambdas) and the routine function's name.
struct RoutineInfo {
    std::string ownerClass;
    std::string definition;
};

// Parses a compiler function signature ("Routine ns::Foo::Bar(int) const") into owner and name.
// `objectType` is the demangled type of the first argument, which for a member routine is the
// object itself; the owner is kept only when it matches the qualifier.
RoutineInfo ParseRoutineSignature(const char* signature, const char* objectType);

// A resumable routine. Owns its coroutine frame; move-only. A default-constructed routine is
// null: it ends at its first step. A lambda routine must not capture: the closure dies at the
// end of the statement that made the routine, so pass state as parameters instead. Build a wait
// that owns state (a predicate with captures) in a local before `co_yield`: g++ 12 can destroy
// a temporary made inside a co_yield expression twice.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        WaitInstruction current;
        std::exception_ptr error;
        const char* signature = "";
        const std::type_info* firstArgument = nullptr;

        promise_type() = default;
        template <typename First, typename... Rest>
        promise_type(First&, Rest&...) {
            if constexpr (std::is_class_v<std::remove_cvref_t<First>>) firstArgument = &typeid(First);
        }

#if defined(__cpp_lib_source_location)
        Routine get_return_object(std::source_location where = std::source_location::current()) {
            signature = where.function_name();
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
#else
        // clang before 15 has no std::source_location with libstdc++ (the fuzz build): the bare
        // function name, without its owner.
        Routine get_return_object(const char* function = __builtin_FUNCTION()) {
            signature = function;
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
#endif
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(WaitInstruction wait) {
            current = std::move(wait);
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept
        : _handle(std::exchange(other._handle, nullptr)), _info(std::move(other._info)) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    // Runs the routine to its next wait. False once it has ended (a null routine has always
    // ended). An exception thrown inside the routine ends it and is rethrown here.
    bool MoveNext();
    // The wait the routine last yielded; valid until the next MoveNext.
    const WaitInstruction& Current() const;

    bool IsNull() const { return !_handle; }
    bool Done() const { return !_handle || _handle.done(); }
    explicit operator bool() const { return !IsNull(); }

    const std::string& OwnerClass() const { return Info().ownerClass; }
    const std::string& Definition() const { return Info().definition; }
    // Names a routine by hand (for routines made by factories rather than by a definition).
    Routine&& Named(std::string ownerClass, std::string definition) &&;

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : _handle(h) {}
    const RoutineInfo& Info() const;

    std::coroutine_handle<promise_type> _handle;
    mutable std::shared_ptr<const RoutineInfo> _info;
};

namespace detail {
struct RoutineTask;
}

// A handle to a routine the engine runs. Empty when the start was refused.
class Coroutine {
public:
    Coroutine() = default;
    bool IsRunning() const;
    explicit operator bool() const { return !_task.expired(); }

private:
    friend class RoutineScheduler;
    friend class WaitInstruction;
    explicit Coroutine(std::weak_ptr<detail::RoutineTask> task) : _task(std::move(task)) {}
    std::weak_ptr<detail::RoutineTask> _task;
};

// Runs routines for the engine. Each stage resumes the routines whose wait is over, in start
// order; a wait begun during a stage is first checked in a later one.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    // Takes the routine's first step at once. `host` may be null for engine-owned routines.
    Coroutine Start(Routine routine, Component* host);
    // Ends the routine without another step and frees its frame (now, or once it has
    // suspended if it is the one running).
    void Stop(const Coroutine& coroutine);
    void StopAllOf(const Component* host);
    void StopAll();

    // Frame stages, called by the frame loop.
    void ResumeFixedStep();
    void ResumeFrame();
    void ResumeEndOfFrame();

    size_t RunningCount() const;

private:
    enum class Stage : uint8_t { FixedStep, Frame, EndOfFrame };
    using TaskPtr = std::shared_ptr<detail::RoutineTask>;

    std::vector<TaskPtr> _tasks;
    uint64_t _pass = 1;
    bool _compactPending = false;

    void ResumeStage(Stage stage);
    bool IsReady(detail::RoutineTask& task, Stage stage);
    void Step(const TaskPtr& task);
    void Arm(const TaskPtr& task);
    void Finish(const TaskPtr& task);
    void Kill(detail::RoutineTask& task);
    void Release(detail::RoutineTask& task);
    void Compact();
};
