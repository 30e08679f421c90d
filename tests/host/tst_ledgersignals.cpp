#include "gvtestenv.h"
#include "ledgersignals.h"

#include <QSignalSpy>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {
volatile sig_atomic_t g_ownHandlerRan = 0;

void ownHandler(int)
{
    g_ownHandlerRan = 1;
}

// The handler currently installed for a signal.
void (*installed(int signo))(int)
{
    struct sigaction current = {};
    sigaction(signo, nullptr, &current);
    return current.sa_handler;
}

// Restores a signal's disposition when a test ends, whatever it did to it.
class DispositionGuard
{
public:
    explicit DispositionGuard(int signo) : m_signo(signo) { sigaction(signo, nullptr, &m_saved); }
    ~DispositionGuard() { sigaction(m_signo, &m_saved, nullptr); }

private:
    int m_signo;
    struct sigaction m_saved = {};
};
} // namespace

class tst_LedgerSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalArrivesAsEvent_data();
    void signalArrivesAsEvent();
    void previousHandlerComesBack();
    void ignoredSignalStaysIgnored();
    void takesOverFromLaterHandler_data();
    void takesOverFromLaterHandler();
    void ignoredSignalStaysIgnoredPastLaterHandler_data();
    void ignoredSignalStaysIgnoredPastLaterHandler();
    void heldSignalSkipsLaterHandler_data();
    void heldSignalSkipsLaterHandler();
    void threadStartedWhileHeldNeverTakesSignal();
};

void tst_LedgerSignals::signalArrivesAsEvent_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_LedgerSignals::signalArrivesAsEvent()
{
    QFETCH(int, signo);
    const DispositionGuard guard(signo);
    LedgerSignals watcher;
    QVERIFY(watcher.isActive());
    QVERIFY(LedgerSignals::handledSignals().contains(signo));
    QSignalSpy spy(&watcher, &LedgerSignals::received);
    raise(signo);
    // The handler only queued it: nothing is delivered until the event loop runs.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(watcher.caught(), 0);
    QVERIFY(spy.wait());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signo);
    QCOMPARE(watcher.caught(), signo);
    QCOMPARE(LedgerSignals::exitCode(signo), 0);
}

void tst_LedgerSignals::previousHandlerComesBack()
{
    const DispositionGuard guard(SIGTERM);
    std::signal(SIGTERM, ownHandler);
    g_ownHandlerRan = 0;
    {
        LedgerSignals watcher;
        QVERIFY(installed(SIGTERM) != ownHandler);
        QSignalSpy spy(&watcher, &LedgerSignals::received);
        raise(SIGTERM);
        QVERIFY(spy.wait());
        // Replaced, not chained: the handler that was there before does not run.
        QCOMPARE(int(g_ownHandlerRan), 0);
    }
    QVERIFY(installed(SIGTERM) == ownHandler);
    raise(SIGTERM);
    QCOMPARE(int(g_ownHandlerRan), 1);
}

void tst_LedgerSignals::ignoredSignalStaysIgnored()
{
    const DispositionGuard hup(SIGHUP);
    const DispositionGuard term(SIGTERM);
    std::signal(SIGHUP, SIG_IGN);
    LedgerSignals watcher;
    QVERIFY(installed(SIGHUP) == SIG_IGN);
    QSignalSpy spy(&watcher, &LedgerSignals::received);
    raise(SIGHUP);
    raise(SIGTERM);
    QVERIFY(spy.wait());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
}

void tst_LedgerSignals::takesOverFromLaterHandler_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The database engine puts its own handler in front at its first use; the watcher takes the
// signal back, and work that runs without the event loop still learns of it.
void tst_LedgerSignals::takesOverFromLaterHandler()
{
    QFETCH(int, signo);
    const DispositionGuard guard(signo);
    const auto before = installed(signo);
    {
        LedgerSignals watcher;
        QSignalSpy spy(&watcher, &LedgerSignals::received);
        std::signal(signo, ownHandler);
        g_ownHandlerRan = 0;
        watcher.takeOver();
        QVERIFY(installed(signo) != ownHandler);
        watcher.deliverPending();
        QCOMPARE(spy.count(), 0);
        raise(signo);
        QCOMPARE(int(g_ownHandlerRan), 0);
        watcher.deliverPending();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(watcher.caught(), signo);
        // Taken once more, it stays the one handler.
        watcher.takeOver();
        raise(signo);
        watcher.deliverPending();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(int(g_ownHandlerRan), 0);
    }
    QVERIFY(installed(signo) == before);
}

void tst_LedgerSignals::ignoredSignalStaysIgnoredPastLaterHandler_data()
{
    takesOverFromLaterHandler_data();
}

// A signal the starter ignored, which the engine catches all the same once it is used, would
// shut the engine down under a program that goes on running: taken over, it is ignored again.
void tst_LedgerSignals::ignoredSignalStaysIgnoredPastLaterHandler()
{
    QFETCH(int, signo);
    const DispositionGuard guard(signo);
    std::signal(signo, SIG_IGN);
    LedgerSignals watcher;
    QSignalSpy spy(&watcher, &LedgerSignals::received);
    std::signal(signo, ownHandler);
    watcher.takeOver();
    QVERIFY(installed(signo) == SIG_IGN);
    g_ownHandlerRan = 0;
    raise(signo);
    watcher.deliverPending();
    QCOMPARE(int(g_ownHandlerRan), 0);
    QCOMPARE(spy.count(), 0);
}

void tst_LedgerSignals::heldSignalSkipsLaterHandler_data()
{
    QTest::addColumn<int>("signo");
    // The starter ignored the signal.
    QTest::addColumn<bool>("ignored");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGINT ignored") << int(SIGINT) << true;
}

// While held back, a signal reaches no handler, not even one put in meanwhile (as the engine puts
// its own at its first use); once released, it reaches the watcher alone, or stays ignored.
void tst_LedgerSignals::heldSignalSkipsLaterHandler()
{
    QFETCH(int, signo);
    QFETCH(bool, ignored);
    const DispositionGuard guard(signo);
    if (ignored)
        std::signal(signo, SIG_IGN);
    LedgerSignals watcher;
    QSignalSpy spy(&watcher, &LedgerSignals::received);
    g_ownHandlerRan = 0;
    LedgerSignals::holdBack();
    std::signal(signo, ownHandler);
    raise(signo);
    watcher.deliverPending();
    QCOMPARE(int(g_ownHandlerRan), 0);
    QCOMPARE(spy.count(), 0);
    watcher.release();
    watcher.deliverPending();
    QCOMPARE(int(g_ownHandlerRan), 0);
    QCOMPARE(spy.count(), ignored ? 0 : 1);
    QCOMPARE(watcher.caught(), ignored ? 0 : signo);
    // The thread takes signals again.
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    QVERIFY(!sigismember(&blocked, signo));
}

// The threads Qt and the engine start while the signals are held (the program holds them before
// any thread exists) keep them held after the program's own thread lets them through, so that
// none of those threads ever runs a handler the engine put in.
void tst_LedgerSignals::threadStartedWhileHeldNeverTakesSignal()
{
    const DispositionGuard guard(SIGTERM);
    LedgerSignals watcher;
    LedgerSignals::holdBack();
    std::atomic<bool> stop{false};
    std::thread worker([&stop] {
        while (!stop)
            std::this_thread::yield();
    });
    watcher.release();
    std::signal(SIGTERM, ownHandler);
    g_ownHandlerRan = 0;
    pthread_kill(worker.native_handle(), SIGTERM);
    stop = true;
    worker.join();
    QCOMPARE(int(g_ownHandlerRan), 0);
    watcher.deliverPending();
    QCOMPARE(watcher.caught(), 0);
}

GV_TEST_MAIN(tst_LedgerSignals)
#include "tst_ledgersignals.moc"
