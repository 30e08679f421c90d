#ifndef GVTESTDELETINGPROGRAM_H
#define GVTESTDELETINGPROGRAM_H

#include "gvtestheldchange.h"

// Another program deleting one record and committing at once, or, with endWhenWaiting set,
// once a statement of this program waits for its delete (GVTestHeldChange); deleted: the record
// went.
class GVTestDeletingProgram : public GVTestHeldChange
{
public:
    GVTestDeletingProgram(const QString& table, int id)
        : GVTestHeldChange({QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(table).arg(id)})
    {
        endAtOnce = true;
        requireRows = true;
    }

    // Commits only once a statement of another connection starting with text waits for it.
    void commitWhenWaiting(const QString& text)
    {
        endAtOnce = false;
        endWhenWaiting = text;
    }

    const std::atomic<bool>& deleted = ok;
};

#endif // GVTESTDELETINGPROGRAM_H
