#ifndef GVTHREADCONNECTION_H
#define GVTHREADCONNECTION_H

#include "gvglobal.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

// A worker thread's own twin of the default connection: opened on the thread's first use, and
// closed and removed by close() on that thread as it ends (a connection is used and closed on the
// thread that opened it).
class GVAPPF_EXPORT GVThreadConnection
{
public:
    // prefix names the connections ("<prefix>-<n>"), one new name per object.
    explicit GVThreadConnection(const QString& prefix);
    ~GVThreadConnection();

    QSqlDatabase database();
    void close();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTHREADCONNECTION_H
