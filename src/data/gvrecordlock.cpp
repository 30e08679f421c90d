/*
 * Reads one row WITH LOCK on the default connection and sorts the outcome into held, missing or
 * busy. To protect a reference, call it in the same transaction that writes the row naming the
 * record.
 */
#include "gvrecordlock.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

GVRecordLock::Result GVRecordLock::hold(const QString& table, int id)
{
    if (id <= 0)
        return Gone;
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plainName.match(table).hasMatch()) {
        GV_TRACE(QStringLiteral("not a table name: ") + table);
        return Busy;
    }
    QSqlQuery lock;
    lock.prepare(QStringLiteral("SELECT ID FROM ") + table + QStringLiteral(" WHERE ID = ? WITH LOCK"));
    lock.addBindValue(id);
    if (!lock.exec()) {
        GV_TRACE(table + QStringLiteral(" not locked: ") + lock.lastError().text());
        return Busy;
    }
    // A fetched row is a locked one. No row can mean a missing record or a conflict, so the error
    // has to be looked at before answering Gone.
    if (lock.next())
        return Held;
    // The engine reports a conflicting change as the row is fetched.
    if (lock.lastError().isValid()) {
        GV_TRACE(table + QStringLiteral(" not locked: ") + lock.lastError().text());
        return Busy;
    }
    return Gone;
}
