#ifndef GVTIMER_H
#define GVTIMER_H

#include "gvglobal.h"
#include <QTimer>

// Process-wide heartbeat: timeoutA() every tick, timeoutB() every 5th, timeoutC() every 15th.
class GVAPPF_EXPORT GVTimer : public QTimer
{
    Q_OBJECT
public:
    GVTimer(QObject* parent = nullptr, const char* name = nullptr, int intervalMs = 60000);
    ~GVTimer() override;

    static void createTimer();
    static void destroyTimer();
    static GVTimer* getTimer();
    quint32 ticks() const { return m_ticks; }

public slots:
    void onTimeout();

signals:
    void timeoutA();
    void timeoutB();
    void timeoutC();

private:
    quint32 m_ticks = 0;
    static GVTimer* s_timer;
};

#endif // GVTIMER_H
