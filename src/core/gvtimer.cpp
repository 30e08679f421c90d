#include "gvtimer.h"

GVTimer* GVTimer::s_timer = nullptr;

GVTimer::GVTimer(QObject* parent, const char* name, int intervalMs) : QTimer(parent)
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
    ++m_ticks;
    emit timeoutA();
    if (m_ticks % 5 == 0)
        emit timeoutB();
    if (m_ticks % 15 == 0)
        emit timeoutC();
}
