/*
 * Runs from construction and passes each timeout on at three rates. One shared instance lives
 * between createTimer() and destroyTimer(); outside that span getTimer() returns nullptr.
 */
#include "gvtimer.h"

struct GVTimer::Private
{
    quint32 ticks = 0;
};

GVTimer* GVTimer::s_timer = nullptr;

GVTimer::GVTimer(QObject* parent, const char* name, int intervalMs)
    : QTimer(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    connect(this, &QTimer::timeout, this, &GVTimer::onTimeout);
    start(intervalMs);
    if (!isActive())
        GV_FATAL(QStringLiteral("if (!ret)"));
}

GVTimer::~GVTimer()
{
    stop();
}

void GVTimer::createTimer()
{
    if (!s_timer)
        s_timer = new GVTimer();
}

void GVTimer::destroyTimer()
{
    delete s_timer;
    s_timer = nullptr;
}

GVTimer* GVTimer::getTimer()
{
    return s_timer;
}

void GVTimer::onTimeout()
{
    // Counted before the tests, so tick 15 emits timeoutA(), timeoutB() and timeoutC() in that
    // order.
    ++d->ticks;
    emit timeoutA();
    if (d->ticks % 5 == 0)
        emit timeoutB();
    if (d->ticks % 15 == 0)
        emit timeoutC();
}

quint32 GVTimer::ticks() const { return d->ticks; }
