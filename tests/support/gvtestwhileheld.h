#ifndef GVTESTWHILEHELD_H
#define GVTESTWHILEHELD_H

#include "gvtestheldchange.h"

#include <functional>

// Runs action while another program holds the change that statements make (each writing a row),
// not committed; that program rolls back once action is over. False, with why in *error, when that
// program could not make its change (action does not run then) or did not end.
inline bool gvTestWhileHeld(const QStringList& statements, const std::function<void()>& action, QString* error)
{
    GVTestHeldChange other(statements);
    if (!other.hold()) {
        *error = other.error.isEmpty() ? QStringLiteral("the other program did not make its change") : other.error;
        return false;
    }
    action();
    other.end.release();
    if (other.wait(60000))
        return true;
    *error = QStringLiteral("the other program did not end");
    return false;
}

#endif // GVTESTWHILEHELD_H
