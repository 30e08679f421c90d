/*
 * Supplies rows whose references are partly broken, and tells afterwards which rows were changed
 * and which were written at all. A test runs statements() in order, takes a snapshot(), lets the
 * code under test work and takes another of the same tables. Comparing the rows of both shows
 * changed values, while rewritten() compares the writing transactions and so also finds a row
 * stored again with equal values. snapshot() reads through the default database connection, which
 * must be open.
 */
#ifndef GVTESTOLDERROWS_H
#define GVTESTOLDERROWS_H

#include "gvreferenceerror.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Rows as a database from before the reference checks may hold them. Lost: city 9, country 77,
// account 88, contractor 999, representative 66, template 888. Nothing: -1 and NULL. There: city 1,
// city 3 (renamed since its name was copied), country 1, account 301, contractors 102 and 103,
// representatives 51 and 52 (each named by a link to a contractor), template 402.
namespace GVTestOlderRows {
// The order matters at the end: city 9 is deleted and city 3 renamed only after the contractors
// and addresses that name them are in. The other lost ids, such as country 77 or contractor 999,
// are never inserted, so the tables must accept a reference to a missing row while these run.
inline QStringList statements()
{
    return {
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (3, 'Stara Wieś')"),
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (9, 'Skasowo')"),
        QStringLiteral("INSERT INTO GV_COUNTRY (ID, COUNTRY) VALUES (1, 'Polska')"),
        QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID, MAIL) VALUES (301, 'biuro@example.com')"),
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (51, 'Anna', 'Kowalska')"),
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (52, 'Jan', 'Nowak')"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (101, 'A', 'A', 9)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (102, 'B', 'B', 1)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY, VERSION) VALUES (103, 'C', 'C', 3, 4)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, CITY, ID_GV_CITY) VALUES (104, 'D', 'Ręczne', -1)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, CITY) VALUES (105, 'E', 'Bez klucza')"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ID_GV_CITY, ID_GV_COUNTRY, ZIP) VALUES (201, 102, 1, 77, '30-001')"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ID_GV_CITY, ID_GV_COUNTRY) VALUES (202, 101, 9, 1)"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ID_GV_CITY, CITY, VERSION) VALUES (203, 999, -1, 'Ręczne', 2)"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ID_GV_CITY, ID_GV_COUNTRY, CITY) VALUES (204, -1, 9, 77, 'x')"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (205, 103, 3)"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ADDRESS) VALUES (206, 'Nigdzie')"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT, BODY, ID_GV_MAIL_ACCOUNT) VALUES (401, 'lost', 'treść', 88)"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT, BODY, ID_GV_MAIL_ACCOUNT) VALUES (402, 'kept', 'treść', 301)"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES (403, 'none', -1)"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT) VALUES (404, 'null')"),
        QStringLiteral("INSERT INTO GV_CONTACT (ID, NOTE, ID_GV_REPRESENTATIVE, ID_GV_CONTRACTOR) VALUES (501, 'n', 66, 999)"),
        QStringLiteral("INSERT INTO GV_CONTACT (ID, NOTE, ID_GV_REPRESENTATIVE, ID_GV_CONTRACTOR) VALUES (502, 'o', 51, 102)"),
        QStringLiteral("INSERT INTO GV_CONTACT (ID, NOTE, ID_GV_REPRESENTATIVE) VALUES (503, 'p', -1)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID, ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (601, 102, 51)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID, ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (602, 999, 66)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID, ID_GV_CONTRACTOR, NAME) VALUES (603, -1, 'Jan')"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID, ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (604, 103, 52)"),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (701, 'm', 402)"),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (702, 'n', 888)"),
        QStringLiteral("DELETE FROM GV_CITY WHERE ID = 9"),
        QStringLiteral("UPDATE GV_CITY SET NAME = 'Nowa Wieś' WHERE ID = 3"),
    };
}

// Every row of some tables as stored: each column but the check columns ("TABLE NAME=value ..."),
// and the transaction that last wrote each row ("TABLE:ID").
struct Snapshot
{
    // Lines follow the order of the tables asked for, then ID, so two snapshots compare line by
    // line only when both were given the same list.
    QStringList rows;
    // A key reads like GV_CITY:3. A table whose query failed has no entries here.
    QHash<QString, qint64> writtenBy;
};

// Each table needs an ID column, which both orders its rows and names them in writtenBy.
inline Snapshot snapshot(const QStringList& tables)
{
    Snapshot out;
    for (const QString& table : tables) {
        QSqlQuery q;
        // T.* is qualified because Firebird takes no bare * beside another column. The table name
        // goes in as text, since a name cannot be bound as a value.
        if (!q.exec(QStringLiteral("SELECT T.*, T.RDB$RECORD_VERSION AS WRITTEN_BY FROM %1 T ORDER BY T.ID").arg(table))) {
            qWarning("%s: %s", qPrintable(table), qPrintable(q.lastError().text()));
            // The failure becomes a line of its own, so an unreadable table does not pass for an
            // empty one; the remaining tables are still read.
            out.rows << QStringLiteral("query failed: ") + table;
            continue;
        }
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList columns;
            for (int i = 0; i < r.count(); ++i) {
                const QString name = r.fieldName(i);
                // The transaction number would make a row look changed after a write of equal
                // values, so it stays out of the text and goes to writtenBy alone.
                if (name == QLatin1String("WRITTEN_BY") || GVReferenceError::isCheckColumn(name))
                    continue;
                const QVariant v = r.value(i);
                // Null is asked first because toString() gives empty text for it: a null NAME
                // reads NAME=NULL, an empty one NAME=. Bytes are written as hex, since decoding
                // them as text could make different values look alike.
                columns << name + QLatin1Char('=')
                               + (v.isNull() ? QStringLiteral("NULL")
                                  : v.metaType().id() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                               : v.toString());
            }
            out.rows << table + QLatin1Char(' ') + columns.join(QLatin1Char(' '));
            out.writtenBy.insert(table + QLatin1Char(':') + r.value(QStringLiteral("ID")).toString(),
                                 r.value(QStringLiteral("WRITTEN_BY")).toLongLong());
        }
    }
    return out;
}

// The rows ("TABLE:ID") written between the two snapshots, sorted.
inline QStringList rewritten(const Snapshot& before, const Snapshot& after)
{
    // The search starts from the earlier snapshot. A row with 40 before and 45 after is listed;
    // one deleted since is too, as value() gives 0 for a missing key. A row inserted in between is
    // not listed.
    QStringList out;
    for (auto it = before.writtenBy.cbegin(); it != before.writtenBy.cend(); ++it)
        if (after.writtenBy.value(it.key()) != it.value())
            out << it.key();
    // QHash has no fixed order, so sorting makes the result comparable with a written list. It
    // sorts as text: GV_CITY:10 comes before GV_CITY:9.
    out.sort();
    return out;
}
} // namespace GVTestOlderRows

#endif // GVTESTOLDERROWS_H
