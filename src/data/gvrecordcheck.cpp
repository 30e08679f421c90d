/*
 * Looks for one id with a plain SELECT on the default connection and keeps a missing record apart
 * from a failed read.
 */
#include "gvrecordcheck.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

GVRecordCheck::Result GVRecordCheck::exists(const QString& table, int id)
{
    if (id <= 0)
        return Gone;
    // A placeholder cannot stand for a table name, so the name goes into the SQL text and must
    // match this pattern: "GV_CITY" passes, "A B" does not.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plainName.match(table).hasMatch()) {
        GV_TRACE(QStringLiteral("not a table name: ") + table);
        return Unknown;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        GV_TRACE(table + QStringLiteral(" not read: ") + q.lastError().text());
        return Unknown;
    }
    return q.next() ? Present : Gone;
}
