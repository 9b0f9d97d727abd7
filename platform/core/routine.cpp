/*
 * Turns coroutine frames into scheduled tasks and works out readable names for them from compiler
 * signatures. Start wraps a routine in a task and steps it at once. A step that ends on a wait
 * goes to Arm, which records when the wait began, and a step that ends the routine goes to Finish,
 * which wakes a waiting parent. The frame loop's stage calls walk the shared task list, ask
 * IsReady about each wait and step the routines that are due. Stopping only marks a task dead and
 * frees its frame when it is not executing; dead entries stay listed until Compact, so indices
 * hold during a pass.
 */
#include "platform/core/routine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

// ---- Names -------------------------------------------------------------------------------

namespace {

// The demangler allocates its result with malloc, hence the free; on failure the mangled name is
// returned instead. The result is compared with a signature's qualifier, so both must spell names
// alike.
std::string Demangle(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && raw ? raw : type.name();
    std::free(raw);
    // Signatures spell the anonymous namespace differently from the demangler.
    const std::string anon = "(anonymous namespace)";
    // Ends because the replacement text does not contain the text searched for.
    for (size_t at; (at = out.find(anon)) != std::string::npos;) out.replace(at, anon.size(), "{anonymous}");
    return out;
}

// Drops template arguments: "ns::Foo<int>::Bar" -> "ns::Foo::Bar".
std::string StripTemplateArgs(std::string_view s) {
    std::string out;
    int depth = 0;
    for (char c : s) {
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

// "ns::Foo" gives "Foo"; a name without "::" comes back whole. The result is a view, so the
// argument's text must outlive it.
std::string_view LastSegment(std::string_view qualified) {
    size_t at = qualified.rfind("::");
    return at == std::string_view::npos ? qualified : qualified.substr(at + 2);
}

}  // namespace

// Traced on "Routine ns::Foo::Bar(int) const" with object type "ns::Foo": the text before the
// parameter list is "Routine ns::Foo::Bar", the part after its last blank is "ns::Foo::Bar", the
// definition is "Bar" and the owner "Foo". A null signature, a lambda or a text without ")" gives
// an empty info.
RoutineInfo ParseRoutineSignature(const char* signature, const char* objectType) {
    std::string_view s = signature ? signature : "";
    if (s.find("<lambda") != std::string_view::npos) return {};
    if (size_t with = s.find(" [with "); with != std::string_view::npos) s = s.substr(0, with);

    // The parameter list is the last balanced "(...)".
    size_t close = s.rfind(')');
    if (close == std::string_view::npos) return {};
    int depth = 0;
    size_t open = close;
    // Scans backwards and counts brackets, so a parameter such as std::function<void(int)> does
    // not end the search at its inner "(".
    for (size_t i = close + 1; i-- > 0;) {
        if (s[i] == ')')
            ++depth;
        else if (s[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    std::string_view head = s.substr(0, open);
    // The name starts after the last blank outside template brackets (the return type ends there).
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '<')
            ++depth;
        else if (head[i] == '>')
            --depth;
        else if (head[i] == ' ' && depth == 0)
            start = i + 1;
    }
    const std::string qualified = StripTemplateArgs(head.substr(start));

    RoutineInfo info;
    size_t sep = qualified.rfind("::");
    info.definition = sep == std::string::npos ? qualified : qualified.substr(sep + 2);
    if (sep != std::string::npos && objectType) {
        const std::string qualifier = qualified.substr(0, sep);
        // Both sides are compared without template arguments, so an object of type "ns::Foo<int>"
        // matches the qualifier "ns::Foo". A free function whose first argument is some other
        // class fails the match and keeps an empty owner.
        if (StripTemplateArgs(objectType) == qualifier) info.ownerClass = std::string(LastSegment(qualifier));
    }
    return info;
}

// ---- Routine -----------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (_handle) _handle.destroy();
        // The source is left null, so exactly one Routine destroys the frame.
        _handle = std::exchange(other._handle, nullptr);
        _info = std::move(other._info);
    }
    return *this;
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

bool Routine::MoveNext() {
    if (!_handle || _handle.done()) return false;
    _handle.resume();
    // The error is taken out of the promise before it is rethrown, so it is reported once. The
    // coroutine is then at its final suspend point, and later calls return false.
    if (auto error = std::exchange(_handle.promise().error, nullptr)) std::rethrow_exception(error);
    return !_handle.done();
}

const WaitInstruction& Routine::Current() const {
    static const WaitInstruction none;
    return _handle && !_handle.done() ? _handle.promise().current : none;
}

const RoutineInfo& Routine::Info() const {
    static const RoutineInfo empty;
    if (_info) return *_info;
    if (!_handle) return empty;
    // One parse per definition: a signature is a string literal of its function, so its
    // address is the key.
    static std::unordered_map<const void*, std::shared_ptr<const RoutineInfo>> cache;
    const auto& p = _handle.promise();
    // The slot is a reference into the map, so a first lookup fills it in place and later routines
    // of the same function share the parsed info. A name given by Named is found earlier and never
    // reaches this cache.
    auto& slot = cache[p.signature];
    if (!slot) {
        const std::string object = p.firstArgument ? Demangle(*p.firstArgument) : std::string();
        slot = std::make_shared<const RoutineInfo>(
            ParseRoutineSignature(p.signature, p.firstArgument ? object.c_str() : nullptr));
    }
    _info = slot;
    return *_info;
}

Routine&& Routine::Named(std::string ownerClass, std::string definition) && {
    _info = std::make_shared<const RoutineInfo>(RoutineInfo{std::move(ownerClass), std::move(definition)});
    return std::move(*this);
}

// ---- Wait instructions that need the full types --------------------------------------------

WaitInstruction::WaitInstruction(Routine&& routine)
    : _kind(Kind::Routine), _routine(std::make_shared<Routine>(std::move(routine))) {}

// Holds a strong reference to the task, so its alive flag can still be read after the scheduler
// has dropped it. An expired handle gives a null task, which IsReady treats as a finished wait.
WaitInstruction::WaitInstruction(const Coroutine& coroutine)
    : _kind(Kind::Coroutine), _task(coroutine._task.lock()) {}

// ---- Scheduler ---------------------------------------------------------------------------

namespace detail {
// Scheduling state of one routine. A parent owns its child while the child points back weakly, so
// the pair forms no ownership cycle. The life block is shared and can be read after the host
// itself is gone.
struct RoutineTask {
    Routine routine;
    Component* host = nullptr;
    std::shared_ptr<Object::Life> hostLife;
    std::weak_ptr<RoutineTask> parent;  // waits for this nested routine
    std::shared_ptr<RoutineTask> child;
    // Frame and pass in which the current wait began; IsReady compares both with the present ones.
    int64_t armedFrame = 0;
    uint64_t armedPass = 0;
    double resumeAt = 0;
    // Cleared once, by Finish or Kill; a dead task is never stepped again.
    bool alive = true;
    // True while the coroutine body executes, when its frame must not be destroyed.
    bool running = false;
};
}  // namespace detail

using detail::RoutineTask;

bool Coroutine::IsRunning() const {
    auto t = _task.lock();
    return t && t->alive;
}

RoutineScheduler::RoutineScheduler() = default;
RoutineScheduler::~RoutineScheduler() { StopAll(); }

Coroutine RoutineScheduler::Start(Routine routine, Component* host) {
    auto task = std::make_shared<RoutineTask>();
    task->routine = std::move(routine);
    task->host = host;
    if (host) {
        task->hostLife = host->LifeBlock();
        ++host->_hostedRoutines;
    }
    _tasks.push_back(task);
    // The handle is made before the first step, but a routine that ends in that step already
    // reports IsRunning as false when the caller gets it.
    Coroutine handle(task);
    Step(task);
    return handle;
}

void RoutineScheduler::Stop(const Coroutine& coroutine) {
    if (auto t = coroutine._task.lock()) Kill(*t);
}

void RoutineScheduler::StopAllOf(const Component* host) {
    if (!host || host->_hostedRoutines == 0) return;
    // Goes by index because destroying a frame runs destructors, and a routine started from one
    // would grow the vector and invalidate iterators.
    for (size_t i = 0; i < _tasks.size(); ++i)
        if (_tasks[i]->alive && _tasks[i]->host == host) Kill(*_tasks[i]);
}

void RoutineScheduler::StopAll() {
    for (size_t i = 0; i < _tasks.size(); ++i)
        if (_tasks[i]->alive) Kill(*_tasks[i]);
    Compact();
}

// A routine waiting for a nested one counts as two, since the nested routine is a task of its own.
size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(
        std::count_if(_tasks.begin(), _tasks.end(), [](const TaskPtr& t) { return t->alive; }));
}

void RoutineScheduler::ResumeFixedStep() { ResumeStage(Stage::FixedStep); }
void RoutineScheduler::ResumeFrame() { ResumeStage(Stage::Frame); }
void RoutineScheduler::ResumeEndOfFrame() { ResumeStage(Stage::EndOfFrame); }

void RoutineScheduler::ResumeStage(Stage stage) {
    ++_pass;
    // Routines started during the pass are appended and get checked too; IsReady refuses any
    // wait armed in this pass, so none resumes twice.
    for (size_t i = 0; i < _tasks.size(); ++i) {
        RoutineTask& t = *_tasks[i];
        // A task with a child is skipped here because Finish resumes it when the child ends.
        if (!t.alive || t.child || !IsReady(t, stage)) continue;
        // Step takes its task by reference, and a push into the list could move the element; this
        // copy keeps both pointer and task valid.
        TaskPtr keep = _tasks[i];
        Step(keep);
    }
    if (_compactPending) Compact();
}

bool RoutineScheduler::IsReady(RoutineTask& t, Stage stage) {
    if (t.armedPass == _pass) return false;
    using K = WaitInstruction::Kind;
    const WaitInstruction& w = t.routine.Current();
    switch (w.GetKind()) {
        case K::FixedStep:
            return stage == Stage::FixedStep;
        case K::EndOfFrame:
            return stage == Stage::EndOfFrame;
        default:
            break;
    }
    // The remaining kinds are checked only in the frame stage of a later frame: a wait begun in
    // frame 10 can end in frame 11 at the earliest, even one of zero seconds.
    if (stage != Stage::Frame || t.armedFrame >= Time::FrameCount()) return false;
    switch (w.GetKind()) {
        case K::NextFrame:
            return true;
        case K::Seconds:
            return Time::TimeSinceStart() >= t.resumeAt;
        case K::RealSeconds:
            return Time::RealtimeSinceStartup() >= t.resumeAt;
        case K::Until:
            // An empty predicate counts as a finished wait, so the routine cannot hang on it.
            return !w.Predicate() || w.Predicate()();
        case K::While:
            return !w.Predicate() || !w.Predicate()();
        case K::Custom:
            return !w.Custom() || !w.Custom()->KeepWaiting();
        case K::Async:
            return !w.Async() || w.Async()->IsDone();
        // If the awaited routine stands earlier in the list and ends in this pass, the waiter can
        // go on in the same pass; otherwise it goes on in a later frame.
        case K::Coroutine: {
            auto* other = static_cast<RoutineTask*>(w.CoroutineTask().get());
            return !other || !other->alive;
        }
        case K::Routine:
            return true;  // a nested routine that has ended
        default:
            return true;
    }
}

void RoutineScheduler::Step(const TaskPtr& task) {
    // A routine whose host is gone ends quietly.
    if (task->host && !task->hostLife->object) {
        Kill(*task);
        return;
    }
    bool more = false;
    task->running = true;
    try {
        // An exception leaves `more` false, so a failed routine is logged and then finished like
        // one that ended normally. A parent waiting for it is resumed and does not see the error.
        more = task->routine.MoveNext();
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ") + task->routine.Definition() + " failed: " + e.what());
    } catch (...) {
        Log::Error("routine " + task->routine.Definition() + " failed");
    }
    task->running = false;
    // Kill left the frame in place because it was executing; now that it is suspended or done, it
    // can be freed.
    if (!task->alive) {  // stopped while it ran
        task->routine = Routine();
        return;
    }
    if (more)
        Arm(task);
    else
        Finish(task);
}

void RoutineScheduler::Arm(const TaskPtr& task) {
    task->armedFrame = Time::FrameCount();
    task->armedPass = _pass;
    const WaitInstruction& w = task->routine.Current();
    using K = WaitInstruction::Kind;
    // The deadline is fixed once, on the clock the wait names: 2 seconds begun at 12.5 are over at
    // 14.5.
    if (w.GetKind() == K::Seconds)
        task->resumeAt = Time::TimeSinceStart() + w.Seconds();
    else if (w.GetKind() == K::RealSeconds)
        task->resumeAt = Time::RealtimeSinceStartup() + w.Seconds();
    else if (w.GetKind() == K::Routine && w.NestedRoutine()) {
        // The nested routine runs as a task of its own on the same host; its end resumes us.
        auto child = std::make_shared<RoutineTask>();
        child->routine = std::move(*w.NestedRoutine());
        child->host = task->host;
        child->hostLife = task->hostLife;
        if (child->host) ++child->host->_hostedRoutines;
        child->parent = task;
        // Both links must be set before the child's first step, because a child that ends in that
        // step goes straight through Finish, which clears this one and steps the parent.
        task->child = child;
        _tasks.push_back(child);
        Step(child);
    }
}

void RoutineScheduler::Finish(const TaskPtr& task) {
    task->alive = false;
    Release(*task);
    task->routine = Routine();
    _compactPending = true;
    if (auto parent = task->parent.lock(); parent && parent->alive) {
        parent->child.reset();
        Step(parent);  // a nested routine's end resumes its caller at once
    }
}

void RoutineScheduler::Kill(RoutineTask& task) {
    if (!task.alive) return;
    // Cleared before anything is released, so a repeated or re-entrant Kill returns at once and
    // the host's count drops only once per task.
    task.alive = false;
    Release(task);
    _compactPending = true;
    if (task.child) {
        Kill(*task.child);
        task.child.reset();
    }
    // Frees the frame (and what it captured) now, unless the routine is the one running.
    if (!task.running) task.routine = Routine();
}

void RoutineScheduler::Release(RoutineTask& task) {
    // The life block is checked before the host is touched, since the host pointer may dangle once
    // the object is gone.
    if (task.host && task.hostLife->object && task.host->_hostedRoutines > 0) --task.host->_hostedRoutines;
}

void RoutineScheduler::Compact() {
    _compactPending = false;
    // A stopped task that is still running stays listed until a later Compact. Erasing keeps the
    // order of the rest, on which the start-order rule depends.
    std::erase_if(_tasks, [](const TaskPtr& t) { return !t->alive && !t->running; });
}
