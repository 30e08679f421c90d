/*
 * Checks three small helpers: a timer whose tick drives three signals at different rates, a store
 * that owns its messages by name, and a filter that cleans a string in place. The timer test calls
 * onTimeout() itself, so nothing waits for the interval to pass.
 */
#include "airwave.h"
#include "gvstringfilter.h"
#include "gvtestenv.h"
#include "gvtimer.h"

#include <QSignalSpy>

namespace {
// Counts destructions in a counter of the test's, which shows when AirWave deletes a message. The
// counter must outlive the shield.
struct Shield : public MessageShield {
    explicit Shield(int* deaths) : deaths(deaths) {}
    ~Shield() override { ++*deaths; }
    int* deaths;
};
} // namespace

class tst_GVTimer : public QObject
{
    Q_OBJECT
private slots:
    void ticks_data();
    void ticks();
    void singleInstance();
    void airWave();
    void filter_data();
    void filter();
};

void tst_GVTimer::ticks_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::newRow("4") << 4 << 4 << 0 << 0;
    QTest::newRow("5") << 5 << 5 << 1 << 0;
    // A comes with each tick, B with each fifth and C with each fifteenth, so 15 ticks give 15, 3
    // and 1.
    QTest::newRow("15") << 15 << 15 << 3 << 1;
}

void tst_GVTimer::ticks()
{
    QFETCH(int, ticks);
    GVTimer t;
    QSignalSpy a(&t, &GVTimer::timeoutA), b(&t, &GVTimer::timeoutB), c(&t, &GVTimer::timeoutC);
    QStringList order;
    connect(&t, &GVTimer::timeoutA, this, [&] { order << "A"; });
    connect(&t, &GVTimer::timeoutB, this, [&] { order << "B"; });
    connect(&t, &GVTimer::timeoutC, this, [&] { order << "C"; });
    for (int i = 0; i < ticks; ++i)
        t.onTimeout();
    QTEST(int(a.count()), "a");
    QTEST(int(b.count()), "b");
    QTEST(int(c.count()), "c");
    // Tick 15 is the one where all three signals fire, so the last three entries are its own and
    // must read A, B, C.
    if (ticks == 15)
        QCOMPARE(order.mid(order.size() - 3), QStringList() << "A" << "B" << "C");
    QCOMPARE(t.interval(), 60000);
}

void tst_GVTimer::singleInstance()
{
    GVTimer::createTimer();
    GVTimer* first = GVTimer::getTimer();
    // A second call keeps the timer that exists, so pointers taken earlier stay good.
    GVTimer::createTimer();
    QCOMPARE(GVTimer::getTimer(), first);
    GVTimer::destroyTimer();
    QVERIFY(!GVTimer::getTimer());
}

void tst_GVTimer::airWave()
{
    int deaths = 0;
    {
        AirWave w;
        auto* one = new Shield(&deaths);
        auto* two = new Shield(&deaths);
        w.record(QStringLiteral("x"), one);
        QCOMPARE(w.getMessage(QStringLiteral("x")), one);
        // Recording under a name in use deletes the shield held there, so deaths is 1; the end of
        // the wave deletes the other and makes it 2. The test must delete neither.
        w.record(QStringLiteral("x"), two);
        QCOMPARE(w.getMessage(QStringLiteral("x")), two);
        QCOMPARE(deaths, 1);
        w.setHaltOnError(false);
        QVERIFY(!w.getMessage(QStringLiteral("missing")));
    }
    QCOMPARE(deaths, 2);
}

void tst_GVTimer::filter_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The ends are trimmed, and a tab or a newline inside becomes one space. Runs of spaces are
    // not merged and a carriage return stays, as the next rows show.
    QTest::newRow("trim and blanks") << "  a\tb\nc  " << "a b c";
    QTest::newRow("inner runs stay") << "a   b" << "a   b";
    QTest::newRow("cr stays") << "a\rb" << "a\rb";
    QTest::newRow("empty") << "" << "";
}

void tst_GVTimer::filter()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    GVStringFilterStrip f;
    f.filter(&in);
    QCOMPARE(in, out);
}

GV_TEST_MAIN(tst_GVTimer)
#include "tst_gvtimer.moc"
