// The only source that includes the SpiderMonkey headers; they come before Qt's, whose keyword
// macros (signals, slots, emit) must not reach them.
// GCC takes the engine's stack roots, which link themselves into the context while they live,
// for pointers that outlive the function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include <jsapi.h>
#include <js/AllocPolicy.h>
#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/GCVector.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/MemoryCallbacks.h>
#include <js/Object.h>
#include <js/Promise.h>
#include <js/SourceText.h>
#include <js/UniquePtr.h>

#include "gvxdeclarationscript.h"

#include "gvxdeclaration.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's run-time library, whose headers GCC does not install.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace {

constexpr int kTimeLimitMs = 2000;
// The limit in force; the watchdog takes it when a run starts.
std::atomic<int> timeLimitMs{kTimeLimitMs};
// Memory a run may take: the engine's own heap is capped at this size, and a run whose data
// (array elements, string characters) grow the process by more is stopped.
constexpr uint32_t kMemoryLimitBytes = 64 * 1024 * 1024;
// How often the watchdog looks at the allocations while a run goes on.
constexpr int kMemoryCheckMs = 5;
// Room for the native stack below the point where the engine starts; deep recursion in a
// script then ends in a catchable "too much recursion" instead of overflowing the thread.
constexpr size_t kNativeStackQuota = 2 * 1024 * 1024;
// Reserved slot of the global object that points back to its declaration.
constexpr uint32_t kOwnerSlot = JSCLASS_GLOBAL_SLOT_COUNT;

const JSClass kGlobalClass = {
    "global", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(1), &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

using ObjectVector = JS::GCVector<JSObject*, 0, js::SystemAllocPolicy>;

// Memory the process uses, read often while a script runs: its resident size, which is cheap to
// read; malloc's own totals walk every free block under the allocator's lock.
size_t processMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    // Resident size would count the sanitizer's shadow memory as well.
    return __sanitizer_get_current_allocated_bytes();
#else
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
#endif
}

QString describe(JSContext* cx, const JS::ExceptionStack& stack)
{
    JS::ErrorReportBuilder report(cx);
    if (!report.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
        JS_ClearPendingException(cx);
        return QStringLiteral("unknown error");
    }
    const JSErrorReport* r = report.report();
    const QString what = QString::fromUtf8(report.toStringResult().c_str());
    if (!r || !r->filename)
        return what;
    return QStringLiteral("%1:%2: %3").arg(QString::fromUtf8(r->filename)).arg(r->lineno).arg(what);
}

QString errorText(JSContext* cx)
{
    if (!JS_IsExceptionPending(cx))
        return QString();
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack))
        return QStringLiteral("unknown error");
    return describe(cx, stack);
}

// One engine per process: SpiderMonkey allows one context per thread, and JS_Init/JS_ShutDown
// once per process. Started on first use, shut down when the application object goes.
// The engine is also the context's job queue: promise reactions queued by a script run right
// after it, within the same time and memory limits.
class Engine : public JS::JobQueue
{
public:
    enum State { NotStarted, Running, Failed, ShutDown };
    enum Stop { NotStopped, StoppedForTime, StoppedForMemory };

    static Engine& instance()
    {
        static Engine engine;
        return engine;
    }

    JSContext* context()
    {
        if (m_state == NotStarted)
            startUp();
        return m_state == Running ? m_cx : nullptr;
    }

    void add(JS::PersistentRootedObject** global) { m_globals.insert(global); }
    void remove(JS::PersistentRootedObject** global) { m_globals.erase(global); }

    // Watchdog for one run: past the deadline, or once the run's allocations pass the memory
    // limit, it asks the engine to call the interrupt callback, which then ends the run. A run
    // started from inside another one (a field change reaching another declaration) shares the
    // outer run's deadline and memory.
    void arm()
    {
        if (m_depth++ > 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_expired = false;
            m_overMemory = false;
            m_baseline = processMemory();
            m_armed = true;
            m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs.load());
        }
        m_cv.notify_all();
    }

    // Why the run was stopped, if it was.
    Stop disarm()
    {
        const Stop why = m_overMemory.load() ? StoppedForMemory : m_expired.load() ? StoppedForTime : NotStopped;
        if (--m_depth > 0)
            return why;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_armed = false;
        }
        m_cv.notify_all();
        m_expired = false;
        m_overMemory = false;
        return why;
    }

    bool isOutermost() const { return m_depth == 0; }

    // Collects what a dropped global object held.
    void collect()
    {
        if (m_cx)
            JS_GC(m_cx);
    }

    // Whether the engine's heap is still close to its cap once garbage is collected: what the
    // globals keep would leave the next runs no room.
    bool heapNearlyFull()
    {
        const uint32_t high = kMemoryLimitBytes / 4 * 3;
        if (!m_cx || JS_GetGCParameter(m_cx, JSGC_BYTES) <= high)
            return false;
        JS_GC(m_cx);
        return JS_GetGCParameter(m_cx, JSGC_BYTES) > high;
    }

    // After a stopped run: its queued jobs and rejections are not the next run's.
    void dropJobs()
    {
        m_jobs->get().clear();
        m_rejected->get().clear();
    }

    // Runs the promise jobs that scripts queued, in order, with the jobs they queue in turn.
    // False when a job was stopped (time or memory): the jobs still queued are dropped, as
    // nothing may stay queued for the next declaration's run.
    bool drain(JSContext* cx)
    {
        // A run started inside another run or a job leaves its jobs to the outer run: none runs
        // while a script is still on the stack.
        if (m_draining || m_depth > 1)
            return true;
        m_draining = true;
        bool ok = true;
        JS::RootedObject job(cx);
        JS::RootedValue result(cx);
        while (ok && !m_jobs->get().empty()) {
            job = m_jobs->get()[0];
            m_jobs->get().erase(m_jobs->get().begin());
            JSAutoRealm realm(cx, job);
            if (JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &result))
                continue;
            if (JS_IsExceptionPending(cx))
                GV_TRACE(QStringLiteral("Declaration script error: %1").arg(errorText(cx)));
            else
                ok = false;
        }
        m_jobs->get().clear();
        m_draining = false;
        reportRejections(cx, &job, &result);
        return ok;
    }

    // JS::JobQueue
    JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }

    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                           JS::HandleObject) override
    {
        if (m_jobs->get().append(job))
            return true;
        JS_ReportOutOfMemory(cx);
        return false;
    }

    void runJobs(JSContext* cx) override { drain(cx); }

    bool empty() const override { return m_jobs->get().empty(); }

protected:
    // Only a debugger saves the queue; none runs here, but the queue keeps the contract.
    struct SavedQueue : public JS::JobQueue::SavedJobQueue
    {
        SavedQueue(JSContext* cx, Engine* engine) : engine(engine), jobs(cx)
        {
            std::swap(jobs.get(), engine->m_jobs->get());
        }
        ~SavedQueue() override { std::swap(jobs.get(), engine->m_jobs->get()); }
        Engine* engine;
        JS::PersistentRooted<ObjectVector> jobs;
    };

    js::UniquePtr<JS::JobQueue::SavedJobQueue> saveJobQueue(JSContext* cx) override
    {
        return js::UniquePtr<JS::JobQueue::SavedJobQueue>(js_new<SavedQueue>(cx, this));
    }

private:
    Engine() = default;

    // Reached only when the application object never went away; the engine is left to the
    // operating system, but a running watchdog thread would end the process.
    ~Engine() { stopWatchdog(); }

    void stopWatchdog()
    {
        if (!m_watchdog.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_cv.notify_all();
        m_watchdog.join();
    }

    void startUp()
    {
        m_state = Failed;
        if (!QCoreApplication::instance()) {
            GV_TRACE(QStringLiteral("JavaScript engine needs the application object"));
            return;
        }
        if (const char* why = JS_InitWithFailureDiagnostic()) {
            GV_TRACE(QStringLiteral("JavaScript engine could not start: %1").arg(QLatin1String(why)));
            return;
        }
        m_cx = JS_NewContext(kMemoryLimitBytes);
        if (m_cx) {
            // Promise reactions need a job queue before any script, self-hosted code included.
            m_jobs = std::make_unique<JS::PersistentRooted<ObjectVector>>(m_cx);
            m_rejected = std::make_unique<JS::PersistentRooted<ObjectVector>>(m_cx);
            JS::SetJobQueue(m_cx, this);
            JS::SetPromiseRejectionTrackerCallback(m_cx, &Engine::trackRejection);
        }
        if (!m_cx || !JS::InitSelfHostedCode(m_cx)) {
            GV_TRACE(QStringLiteral("JavaScript context could not be created"));
            if (m_cx)
                destroyContext();
            JS_ShutDown();
            return;
        }
        JS_SetGCParameter(m_cx, JSGC_MAX_BYTES, kMemoryLimitBytes);
        // No room kept under the cap for finishing a collection incrementally: with it, a heap
        // that reached that room started a full collection for every 4 KB allocated, and a script
        // that keeps what it allocates ran a minute and a half of them before the cap stopped it.
        JS_SetGCParameter(m_cx, JSGC_SMALL_HEAP_INCREMENTAL_LIMIT, 100);
        JS_SetGCParameter(m_cx, JSGC_LARGE_HEAP_INCREMENTAL_LIMIT, 100);
        JS_SetNativeStackQuota(m_cx, kNativeStackQuota);
        JS_AddInterruptCallback(m_cx, &Engine::interrupted);
        JS::SetOutOfMemoryCallback(m_cx, &Engine::outOfMemory, nullptr);
        m_watchdog = std::thread([this] { watch(); });
        m_state = Running;
        qAddPostRoutine(&Engine::shutDownAtExit);
        GV_TRACE(QStringLiteral("JavaScript engine started"));
    }

    static void shutDownAtExit() { instance().shutDown(); }

    void shutDown()
    {
        if (m_state != Running)
            return;
        stopWatchdog();
        // Declarations still alive lose their globals; their scripts no longer run.
        for (JS::PersistentRootedObject** global : m_globals) {
            delete *global;
            *global = nullptr;
        }
        m_globals.clear();
        destroyContext();
        JS_ShutDown();
        m_state = ShutDown;
    }

    // Roots go before their context.
    void destroyContext()
    {
        m_jobs.reset();
        m_rejected.reset();
        JS_DestroyContext(m_cx);
        m_cx = nullptr;
    }

    static bool interrupted(JSContext*)
    {
        return !instance().m_expired.load() && !instance().m_overMemory.load();
    }

    static void outOfMemory(JSContext*, void*) { instance().m_overMemory = true; }

    // Rejected promises that no handler has taken yet; told once the run's jobs are done.
    static void trackRejection(JSContext*, bool, JS::HandleObject promise, JS::PromiseRejectionHandlingState state,
                               void*)
    {
        Engine& engine = instance();
        if (!engine.m_rejected)
            return;
        ObjectVector& rejected = engine.m_rejected->get();
        if (state == JS::PromiseRejectionHandlingState::Handled)
            rejected.eraseIfEqual(promise.get());
        else if (!rejected.append(promise.get()))
            GV_TRACE(QStringLiteral("Declaration script error: a rejected promise could not be noted"));
    }

    // Works in the drain's roots.
    void reportRejections(JSContext* cx, JS::MutableHandleObject promise, JS::MutableHandleValue reason)
    {
        while (!m_rejected->get().empty()) {
            promise.set(m_rejected->get()[0]);
            m_rejected->get().erase(m_rejected->get().begin());
            JSAutoRealm realm(cx, promise);
            reason.set(JS::GetPromiseResult(promise));
            // Told as the exception it would have been: an Error names its file and line.
            JS_SetPendingException(cx, reason, JS::ExceptionStackBehavior::DoNotCapture);
            GV_TRACE(QStringLiteral("Declaration script error: %1").arg(errorText(cx)));
        }
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (!m_armed) {
                m_cv.wait(lock);
                continue;
            }
            m_cv.wait_until(lock, std::min(m_deadline, std::chrono::steady_clock::now()
                                                            + std::chrono::milliseconds(kMemoryCheckMs)));
            if (!m_armed || m_stopping)
                continue;
            if (std::chrono::steady_clock::now() >= m_deadline)
                m_expired = true;
            else if (processMemory() > m_baseline + kMemoryLimitBytes)
                m_overMemory = true;
            else
                continue;
            m_armed = false;
            JS_RequestInterruptCallback(m_cx);
        }
    }

    State m_state = NotStarted;
    JSContext* m_cx = nullptr;
    int m_depth = 0;
    std::set<JS::PersistentRootedObject**> m_globals;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopping = false;
    bool m_armed = false;
    std::chrono::steady_clock::time_point m_deadline;
    size_t m_baseline = 0;
    std::atomic<bool> m_expired{false};
    std::atomic<bool> m_overMemory{false};
    bool m_draining = false;
    std::unique_ptr<JS::PersistentRooted<ObjectVector>> m_jobs;
    std::unique_ptr<JS::PersistentRooted<ObjectVector>> m_rejected;
};

QString toQString(JSContext* cx, JSString* str)
{
    JS::RootedString rooted(cx, str);
    JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, rooted);
    return utf8 ? QString::fromUtf8(utf8.get()) : QString();
}

// The declaration whose global object the running script belongs to.
GVXDeclaration* ownerOf(JSContext* cx)
{
    JSObject* global = JS::CurrentGlobalOrNull(cx);
    if (!global)
        return nullptr;
    const JS::Value& v = JS::GetReservedSlot(global, kOwnerSlot);
    return v.isUndefined() ? nullptr : static_cast<GVXDeclaration*>(v.toPrivate());
}

bool widgetValue(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GVXDeclaration* owner = ownerOf(cx);
    if (!owner) {
        JS_ReportErrorASCII(cx, "widgetValue: no declaration");
        return false;
    }
    if (args.length() < 1 || !args[0].isString()) {
        args.rval().setUndefined();
        return true;
    }
    const QString name = toQString(cx, args[0].toString());
    const double value = owner->getWidgetValue(name.toUtf8().constData()).toDouble();
    args.rval().setNumber(value);
    return true;
}

bool setValue(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GVXDeclaration* owner = ownerOf(cx);
    if (!owner) {
        JS_ReportErrorASCII(cx, "setValue: no declaration");
        return false;
    }
    double number = 0;
    if (!JS::ToNumber(cx, args.get(1), &number))
        return false;
    args.rval().setUndefined();
    if (args.length() < 1 || !args[0].isString()) {
        GV_TRACE(QStringLiteral("setValue: the field name is not a string"));
        return true;
    }
    // NaN and infinities would show as "nan" or "inf" in amount fields and have no integer.
    if (!std::isfinite(number))
        number = 0;
    owner->setWidgetValue(toQString(cx, args[0].toString()), QVariant(number));
    return true;
}


} // namespace

struct GVXDeclarationScript::Private
{
    GVXDeclaration* owner = nullptr;
    // Owned here; the engine clears it when it shuts down first.
    JS::PersistentRootedObject* global = nullptr;
};

GVXDeclarationScript::GVXDeclarationScript(GVXDeclaration* owner)
    : d(std::make_unique<Private>())
{
    d->owner = owner;
}

GVXDeclarationScript::~GVXDeclarationScript()
{
    stop();
}

int GVXDeclarationScript::timeLimit()
{
    return timeLimitMs.load();
}

void GVXDeclarationScript::setTimeLimit(int ms)
{
    timeLimitMs.store(ms > 0 ? ms : kTimeLimitMs);
}

bool GVXDeclarationScript::isStarted() const
{
    return d->global != nullptr;
}

bool GVXDeclarationScript::start()
{
    if (d->global)
        return true;
    Engine& engine = Engine::instance();
    JSContext* cx = engine.context();
    if (!cx)
        return false;
    JS::RealmOptions options;
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) {
        JS_ClearPendingException(cx);
        GV_TRACE(QStringLiteral("JavaScript global object could not be created"));
        return false;
    }
    JSAutoRealm realm(cx, global);
    JS::SetReservedSlot(global, kOwnerSlot, JS::PrivateValue(d->owner));
    if (!JS::InitRealmStandardClasses(cx)
        || !JS_DefineFunction(cx, global, "widgetValue", &widgetValue, 1, 0)
        || !JS_DefineFunction(cx, global, "setValue", &setValue, 2, 0)) {
        JS_ClearPendingException(cx);
        JS::SetReservedSlot(global, kOwnerSlot, JS::UndefinedValue());
        GV_TRACE(QStringLiteral("JavaScript global object could not be set up"));
        return false;
    }
    d->global = new JS::PersistentRootedObject(cx, global);
    engine.add(&d->global);
    return true;
}

void GVXDeclarationScript::stop()
{
    if (!d->global)
        return;
    // A stray reference to the global must not reach a declaration that is gone.
    JS::SetReservedSlot(*d->global, kOwnerSlot, JS::UndefinedValue());
    Engine::instance().remove(&d->global);
    delete d->global;
    d->global = nullptr;
}

bool GVXDeclarationScript::run(const QString& text, const QString& fileName)
{
    if (!start())
        return false;
    Engine& engine = Engine::instance();
    JSContext* cx = engine.context();
    bool ok = false;
    bool jobsOk = true;
    QString error;
    Engine::Stop stopped = Engine::NotStopped;
    {
        JSAutoRealm realm(cx, *d->global);
        JS::SourceText<char16_t> source;
        if (!source.init(cx, reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()),
                         JS::SourceOwnership::Borrowed)) {
            JS_ClearPendingException(cx);
            return false;
        }
        // The engine keeps the pointer only while it compiles.
        const QByteArray file = fileName.isEmpty() ? QByteArray("script") : QFile::encodeName(fileName);
        JS::CompileOptions options(cx);
        options.setFileAndLine(file.constData(), 1);
        JS::RootedValue result(cx);
        engine.arm();
        ok = JS::Evaluate(cx, options, source, &result);
        if (!ok)
            error = errorText(cx);
        // The promise reactions the script queued run now, under the same watch. A run stopped
        // from outside (no exception) is not continued through its jobs.
        if (ok || !error.isEmpty())
            jobsOk = engine.drain(cx);
        else
            engine.dropJobs();
        stopped = engine.disarm();
        if (stopped != Engine::NotStopped)
            engine.dropJobs();
    }
    if (engine.isOutermost() && stopped != Engine::StoppedForMemory && engine.heapNearlyFull())
        stopped = Engine::StoppedForMemory;
    if (stopped == Engine::StoppedForMemory) {
        GV_TRACE(QStringLiteral("Declaration script stopped: it needed more than %1 MB of memory")
                     .arg(kMemoryLimitBytes / (1024 * 1024)));
        // What the script's variables hold goes with them; the next run starts with a fresh global.
        if (engine.isOutermost()) {
            stop();
            engine.collect();
        }
    } else if (stopped == Engine::StoppedForTime) {
        GV_TRACE(QStringLiteral("Declaration script stopped after %1 ms").arg(timeLimitMs.load()));
    } else if (!ok) {
        GV_TRACE(QStringLiteral("Declaration script error: %1").arg(error.isEmpty() ? QStringLiteral("run ended") : error));
    }
    // Nothing may stay pending on the shared context for the next declaration's run.
    JS_ClearPendingException(cx);
    return ok && jobsOk && stopped == Engine::NotStopped;
}
