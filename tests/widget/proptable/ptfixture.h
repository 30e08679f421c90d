/*
 * Sets up what the property-table tests share: a schema with a parent table and a line table, two
 * units mapped onto those tables, and plain SQL helpers. A test first runs schema(), then inserts
 * rows with the helpers, works on them through the units' windows, and reads the result back with
 * docName() or storedLines(). The helpers use QSqlQuery on the default connection and bypass the
 * units, so that connection must be open and the check does not rest on the code being tested.
 */
#ifndef PTFIXTURE_H
#define PTFIXTURE_H

#include "gvappwindow.h"
#include "gvdbfielddate.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvpropunit.h"
#include "gvunit.h"
#include "gvsqlcursor.h"
#include "gvtestdatabase.h"

#include <QSqlQuery>

// Parent documents and their lines: the schema and the units the property-table tests share.
namespace PtFixture {

// The statements must run in this order: GV_PTLINE refers to GV_PTDOC, and each trigger names a
// generator and a table created before it.
inline QStringList schema()
{
    // The triggers fill ID only when it is null, so inserts may leave the key out. QTY accepts
    // null and 0 but refuses -1, which gives tests a row that only the database turns down.
    return {
        QStringLiteral("CREATE TABLE GV_PTDOC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                       "VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE GENERATOR GV_PTDOC_gen"),
        QStringLiteral("CREATE TRIGGER GV_PTDOC_BI FOR GV_PTDOC BEFORE INSERT POSITION 0 AS BEGIN "
                       "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_PTDOC_gen, 1); END"),
        QStringLiteral("CREATE TABLE GV_PTLINE (ID INTEGER NOT NULL PRIMARY KEY, ID_GV_PTDOC INTEGER "
                       "REFERENCES GV_PTDOC(ID), NAME VARCHAR(20), AMOUNT NUMERIC(15,2), DDATE DATE, "
                       "QTY INTEGER CHECK (QTY IS NULL OR QTY >= 0), VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE GENERATOR GV_PTLINE_gen"),
        QStringLiteral("CREATE TRIGGER GV_PTLINE_BI FOR GV_PTLINE BEFORE INSERT POSITION 0 AS BEGIN "
                       "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_PTLINE_gen, 1); END"),
    };
}

// The line unit: a property unit of PTDOC whose join field is ID_GV_PTDOC.
class LineUnit : public GVPropUnit
{
    Q_OBJECT
public:
    // The field lengths and names here have to agree with schema(), since both describe the same
    // table.
    LineUnit()
    {
        setUnitName(QStringLiteral("PTLINE"));
        setTableName(QStringLiteral("GV_PTLINE"));
        setLabel(QStringLiteral("Pozycje"));
        table = new GVDbTable(QStringLiteral("GV_PTLINE"), QStringLiteral("Pozycje"));
        table->addField(new GVDbFieldId());
        // One object serves twice: it is a field of the table and, further down, the join field of
        // the unit.
        join = new GVDbFieldForeignId(QStringLiteral("PTDOC"), QStringLiteral("D"), QStringLiteral("Dokument"));
        table->addField(join);
        // The limit of 20 equals the column's VARCHAR(20), so a text of 28 characters can be
        // refused before any insert is tried.
        auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 20);
        name->setShowFind(1);
        table->addField(name);
        auto* amount = new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota"));
        amount->setShowFind(1);
        table->addField(amount);
        auto* day = new GVDbFieldDate(QStringLiteral("DDATE"), QStringLiteral("Data"));
        day->setShowFind(1);
        table->addField(day);
        auto* qty = new GVDbFieldInteger(QStringLiteral("QTY"), QStringLiteral("Ilość"));
        qty->setShowFind(1);
        table->addField(qty);
        setDbTable(table);
        setJoinField(join);
        // This must be the name under which the document unit is registered. With a name that is
        // not registered, getParentFieldValue() is expected to give 0.
        setParentUnitName(QStringLiteral("PTDOC"));
    }

    // Each call makes a new cursor on the unit's own table description and hands it over inside a
    // reference counter, so callers should keep the counter and not the bare pointer.
    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        auto* c = new GVSqlCursor(QStringLiteral("GV_PTLINE"));
        c->setDbTable(dbTable());
        ++cursorsMade;
        return GVRefCounter<GVSqlCursor>(c);
    }

    GVDbTable* table = nullptr;
    GVDbFieldForeignId* join = nullptr;
    // Goes up by one for each createSqlCursor() call and is not reset here.
    int cursorsMade = 0;
};

// The parent unit: documents with a name, edited in the form ptdoc.ui.
class DocUnit : public GVUnit
{
    Q_OBJECT
public:
    // The form is the path of a .ui file. It is a parameter so that the tests can build it from
    // their source directory.
    explicit DocUnit(const QString& form)
    {
        setUnitName(QStringLiteral("PTDOC"));
        setTableName(QStringLiteral("GV_PTDOC"));
        setLabel(QStringLiteral("Dokument"));
        table = new GVDbTable(QStringLiteral("GV_PTDOC"), QStringLiteral("Dokument"));
        table->addField(new GVDbFieldId());
        table->addField(new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40));
        setDbTable(table);
        setUiForm(form);
    }

    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        auto* c = new GVSqlCursor(QStringLiteral("GV_PTDOC"));
        c->setDbTable(dbTable());
        return GVRefCounter<GVSqlCursor>(c);
    }

    GVDbTable* table = nullptr;
};

// Gives an empty string both when no document has this id and when the query fails, because next()
// is false in either case.
inline QString docName(int id)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT NAME FROM GV_PTDOC WHERE ID=?"));
    q.addBindValue(id);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

// Leaves ID out so that the trigger assigns it, and reads the key back through RETURNING. A
// failure gives -1, which a caller opening an edit window would pass on as "new document".
inline int insertDoc(const QString& name)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_PTDOC (NAME) VALUES (?) RETURNING ID"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The document must already exist because of the foreign key. A negative qty breaks the CHECK and
// gives -1; a null quantity cannot be inserted this way, as qty is a plain int.
inline int insertLine(int doc, const QString& name, double amount, const QDate& day, int qty)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_PTLINE (ID_GV_PTDOC, NAME, AMOUNT, DDATE, QTY) VALUES (?,?,?,?,?) RETURNING ID"));
    q.addBindValue(doc);
    q.addBindValue(name);
    q.addBindValue(amount);
    q.addBindValue(day);
    q.addBindValue(qty);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// "NAME|AMOUNT|DDATE|QTY" per line of the document, in key order.
inline QStringList storedLines(int doc)
{
    // A line "A" with amount 5, date 2026-01-01 and quantity 1 becomes "A|5.00|2026-01-01|1". A
    // null quantity becomes "-", so it differs from 0, while a null amount reads as "0.00".
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT NAME, AMOUNT, DDATE, QTY FROM GV_PTLINE WHERE ID_GV_PTDOC=? ORDER BY ID"));
    q.addBindValue(doc);
    q.exec();
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.value(0).toString())
                   .arg(q.value(1).toDouble(), 0, 'f', 2)
                   .arg(q.value(2).toDate().toString(Qt::ISODate))
                   .arg(q.value(3).isNull() ? QStringLiteral("-") : q.value(3).toString());
    return out;
}

} // namespace PtFixture

#endif
