#ifndef GVWAITLIMIT_H
#define GVWAITLIMIT_H

#include "gvglobal.h"

#include <QString>

class QSqlDatabase;
class QSqlError;

// How long a write waits for another program. Every transaction the program starts without
// parameters of its own (Qt's driver starts all of its transactions so) waits at most seconds()
// for a change another transaction has not committed yet, wherever the engine meets it: a row the
// write changes, a key a unique index already holds, a foreign key's check or action, a trigger.
// The statement then fails as if it had not waited at all; a write that waits for nobody is never
// cut, however long it takes. The engine counts whole seconds: such a wait ends after more than
// seconds() - 1 and at most seconds().
//
// heldByOther() tells whether a write's failure was that wait, and text() says so to the user.
class GVAPPF_EXPORT GVWaitLimit
{
public:
    GVWaitLimit() = delete;

    // Whether a write that failed with error on db (the default connection when not given) met
    // another program's change not yet committed and waited for it until the limit. Told from the
    // engine's words and, where they cannot tell (a key's refusal), from what another transaction
    // holds uncommitted on the rows the refusal names; never from the time the write took. A
    // refusal whose reason is committed, or lies in the write's own data, is no such wait.
    static bool heldByOther(const QSqlError& error);
    static bool heldByOther(const QSqlError& error, const QSqlDatabase& db);

    static int seconds();
    // Tests shorten the wait (2 seconds at least, which the engine's whole seconds can tell from
    // no wait at all); 0 or below restores the default. Transactions started afterwards take it.
    static void setSeconds(int seconds);
    // What the user is told when a write ended at the limit.
    static QString text();

    // Whether the program's transactions take the limit: the client library's start of a transaction
    // found in this process is the limit's own. False where the program is linked so that the
    // library's own comes first.
    static bool inForce();
};

#endif // GVWAITLIMIT_H
