/*
 * Declares a self-starting timer whose tick count drives two slower signals.
 */
#ifndef GVTIMER_H
#define GVTIMER_H

#include "gvglobal.h"
#include <QTimer>

#include <memory>

// Process-wide heartbeat: timeoutA() every tick, timeoutB() every 5th, timeoutC() every 15th.
class GVAPPF_EXPORT GVTimer : public QTimer
{
    Q_OBJECT
public:
    // With the default 60000 ms the three signals come every 1, 5 and 15 minutes.
    GVTimer(QObject* parent = nullptr, const char* name = nullptr, int intervalMs = 60000);
    ~GVTimer() override;

    static void createTimer();
    static void destroyTimer();
    static GVTimer* getTimer();
    quint32 ticks() const;

public slots:
    void onTimeout();

signals:
    void timeoutA();
    void timeoutB();
    void timeoutC();

private:
    struct Private;
    std::unique_ptr<Private> const d;
    // Has no parent, so destroyTimer() must delete it.
    static GVTimer* s_timer;
};

#endif // GVTIMER_H
