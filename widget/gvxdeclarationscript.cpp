// The only source that includes the SpiderMonkey headers; they come before Qt's, whose keyword
// macros (signals, slots, emit) must not reach them.
#include <jsapi.h>
#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Object.h>
#include <js/SourceText.h>

#include "gvxdeclarationscript.h"

#include "gvxdeclaration.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int kTimeLimitMs = 2000;
// Room for the native stack below the point where the engine starts; deep recursion in a
// script then ends in a catchable "too much recursion" instead of overflowing the thread.
constexpr size_t kNativeStackQuota = 2 * 1024 * 1024;
// Reserved slot of the global object that points back to its declaration.
constexpr uint32_t kOwnerSlot = JSCLASS_GLOBAL_SLOT_COUNT;

const JSClass kGlobalClass = {
    "global", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(1), &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

// One engine per process: SpiderMonkey allows one context per thread, and JS_Init/JS_ShutDown
// once per process. Started on first use, shut down when the application object goes.
class Engine
{
public:
    enum State { NotStarted, Running, Failed, ShutDown };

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

    // Watchdog for one run: past the deadline it asks the engine to call the interrupt callback,
    // which then ends the run. A run started from inside another one (a field change reaching
    // another declaration) shares the outer run's deadline.
    void arm()
    {
        if (m_depth++ > 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_expired = false;
            m_armed = true;
            m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeLimitMs);
        }
        m_cv.notify_all();
    }

    // Whether the run was stopped for taking too long.
    bool disarm()
    {
        if (--m_depth > 0)
            return m_expired.load();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_armed = false;
        }
        m_cv.notify_all();
        return m_expired.exchange(false);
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
        m_cx = JS_NewContext(JS::DefaultHeapMaxBytes);
        if (!m_cx || !JS::InitSelfHostedCode(m_cx)) {
            GV_TRACE(QStringLiteral("JavaScript context could not be created"));
            if (m_cx)
                JS_DestroyContext(m_cx);
            m_cx = nullptr;
            JS_ShutDown();
            return;
        }
        JS_SetNativeStackQuota(m_cx, kNativeStackQuota);
        JS_AddInterruptCallback(m_cx, &Engine::interrupted);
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
        JS_DestroyContext(m_cx);
        m_cx = nullptr;
        JS_ShutDown();
        m_state = ShutDown;
    }

    static bool interrupted(JSContext*) { return !instance().m_expired.load(); }

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (!m_armed) {
                m_cv.wait(lock);
                continue;
            }
            m_cv.wait_until(lock, m_deadline);
            if (m_armed && !m_stopping && std::chrono::steady_clock::now() >= m_deadline) {
                m_armed = false;
                m_expired = true;
                JS_RequestInterruptCallback(m_cx);
            }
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
    std::atomic<bool> m_expired{false};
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

QString errorText(JSContext* cx)
{
    if (!JS_IsExceptionPending(cx))
        return QString();
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack))
        return QStringLiteral("unknown error");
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
    return kTimeLimitMs;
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

bool GVXDeclarationScript::run(const QString& text)
{
    if (!start())
        return false;
    Engine& engine = Engine::instance();
    JSContext* cx = engine.context();
    JSAutoRealm realm(cx, *d->global);
    JS::SourceText<char16_t> source;
    if (!source.init(cx, reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()),
                     JS::SourceOwnership::Borrowed)) {
        JS_ClearPendingException(cx);
        return false;
    }
    JS::CompileOptions options(cx);
    options.setFileAndLine("out.txt", 1);
    JS::RootedValue result(cx);
    engine.arm();
    const bool ok = JS::Evaluate(cx, options, source, &result);
    const bool expired = engine.disarm();
    if (ok)
        return true;
    if (expired)
        GV_TRACE(QStringLiteral("Declaration script stopped after %1 ms").arg(kTimeLimitMs));
    else {
        const QString why = errorText(cx);
        GV_TRACE(QStringLiteral("Declaration script error: %1").arg(why.isEmpty() ? QStringLiteral("run ended") : why));
    }
    // Nothing may stay pending on the shared context for the next declaration's run.
    JS_ClearPendingException(cx);
    return false;
}
