#ifndef GVWAITLIMIT_H
#define GVWAITLIMIT_H

#include "gvglobal.h"

#include <QSqlDatabase>
#include <QString>

// Bounds a write on a connection while it is in scope: a statement still running after seconds()
// that makes no progress (it waits for another program's change not yet committed: a row it
// updates or deletes, a record its reference names) is cancelled by the engine and fails;
// expired() then tells, and text() says so to the user. A statement the engine still works for
// goes on however long it takes. Nothing is asked of the engine before the limit is reached.
class GVAPPF_EXPORT GVWaitLimit
{
public:
    explicit GVWaitLimit(const QSqlDatabase& db = QSqlDatabase::database());
    ~GVWaitLimit();
    GVWaitLimit(const GVWaitLimit&) = delete;
    GVWaitLimit& operator=(const GVWaitLimit&) = delete;

    // Whether the statement in scope was cancelled at the limit.
    bool expired() const;

    static int seconds();
    // Tests shorten the wait; 0 or below restores the default.
    static void setSeconds(int seconds);
    // What the user is told when a write was cancelled at the limit.
    static QString text();

private:
    unsigned int m_attachment = 0;
    mutable unsigned long m_ticket = 0;
    mutable bool m_expired = false;
};

#endif // GVWAITLIMIT_H
