#ifndef GVPTYPRINTER_H
#define GVPTYPRINTER_H

#include "gvprintermodel.h"
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

// A pseudo-terminal with a printer on its master side. The slave device stands in for the
// serial port; the printer model answers in a thread of its own while the driver blocks.
// The fixture keeps a slave descriptor open, so the master never sees a hang-up.
class GVPtyPrinter
{
public:
    GVPtyPrinter();
    ~GVPtyPrinter();

    bool isValid() const;
    QString slavePath() const;
    int slaveFd() const;        // the fixture's own descriptor, for inspecting the line
    int masterFd() const;

    // Starts the printer thread; without it the master side stays silent.
    void start();
    void stop();
    // Runs f on the model while the printer thread is held.
    void withModel(const std::function<void(GVPrinterModel&)>& f);
    // Raw bytes the master saw, for tests without the printer thread.
    QByteArray readMaster(int timeoutMs);
    void writeMaster(const QByteArray& bytes);
    // Hangs the line up, as a printer switched off with its cable.
    void closeMaster();

private:
    void run();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    GVPrinterModel m_model;
    QMutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
};

#endif // GVPTYPRINTER_H
