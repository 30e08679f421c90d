#ifndef GVTESTLIMITTOLD_H
#define GVTESTLIMITTOLD_H

#include "gvmessagebox.h"
#include "gvsqlcursor.h"
#include "gvwaitlimit.h"

#include <QString>

// What a cursor tells of a write another program held up until the wait limit: the limit's words
// in its error, nothing of a record changed by another user, and the limit's one box under
// caption where it tells the user itself (none with an empty caption: its caller tells). Empty
// when so; otherwise what differs.
inline QString limitToldByCursor(const GVSqlCursor& c, const QString& caption)
{
    if (!c.waitedTooLong())
        return QStringLiteral("not told as the limit: ") + c.lastError().text();
    if (c.changedByAnotherUser())
        return QStringLiteral("told as a record changed by another user");
    if (c.lastError().text() != GVWaitLimit::text())
        return QStringLiteral("error in other words: ") + c.lastError().text();
    const QList<GVMessageBox::Record> boxes = GVMessageBox::history();
    if (caption.isEmpty())
        return boxes.isEmpty() ? QString() : QStringLiteral("a box shown: ") + boxes.last().text;
    if (boxes.size() != 1)
        return QStringLiteral("%1 boxes shown").arg(boxes.size());
    if (boxes.last().caption != caption || boxes.last().text != GVWaitLimit::text())
        return QStringLiteral("box told: ") + boxes.last().caption + QStringLiteral(": ") + boxes.last().text;
    return QString();
}

#endif // GVTESTLIMITTOLD_H
