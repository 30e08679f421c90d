#ifndef GVDBTHREAD_H
#define GVDBTHREAD_H

#include "gvglobal.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class QObject;

// A thread of its own with its own twin of the default connection, for database work the
// window must not wait for. The connection is opened on the thread's first use and closed there
// as the thread ends (a connection is used and closed on the thread that opened it).
class GVAPPF_EXPORT GVDbThread
{
public:
    // name names the thread and, with a number, its connection.
    explicit GVDbThread(const QString& name);
    // stop()
    ~GVDbThread();

    // Runs work on the thread, after what was posted before it.
    void post(std::function<void()> work);
    // An object living on the thread, e.g. for a timer of the thread's own.
    QObject* context() const;
    // The thread's connection; on the thread only.
    QSqlDatabase database();
    // Lets what was posted before run, then ends the thread and waits for it.
    void stop();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVDBTHREAD_H
