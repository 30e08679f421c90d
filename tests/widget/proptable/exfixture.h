/*
 * Supplies a small set of lines with two lookup tables, and a way to read the stored result back
 * as text. The statements must run first: the inserts and the read-back use plain queries on the
 * default connection, which therefore has to be open on a database holding these tables. The table
 * descriptions repeat the column names and text widths of the SQL, so the two change together.
 * Rows never pass through the descriptions here, which keeps the read-back independent of the
 * table code under test.
 */
#ifndef EXFIXTURE_H
#define EXFIXTURE_H

#include "gvdbfielddate.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvtesttableunit.h"

#include <QDate>
#include <QSqlQuery>

// Lines of a document that name a city and a country: the schema and the units the extended
// property table tests and the benchmark share. The parent is the document of ptfixture.h.
namespace ExFixture {

// One statement per entry, since the trigger bodies contain semicolons and the list cannot be
// joined and split on them. No foreign keys are declared, so a line may hold a city or country key
// that matches no row.
inline QStringList schema()
{
    // Order matters: the generator and the exception come before the triggers that use them. Two
    // rules make the database refuse work on purpose: an amount of 1000000000 or more fails the
    // CHECK, and a line named LOCKED cannot be deleted.
    return {
        QStringLiteral("CREATE TABLE GV_EXCITY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE TABLE GV_EXCOUNTRY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE TABLE GV_EXLINE (ID INTEGER NOT NULL PRIMARY KEY, ID_GV_PTDOC INTEGER, ID_GV_EXCITY INTEGER, "
                       "ID_GV_EXCOUNTRY INTEGER, STATUS INTEGER, NAME VARCHAR(20), "
                       "AMOUNT NUMERIC(15,2) CHECK (AMOUNT IS NULL OR AMOUNT < 1000000000), DDATE DATE, "
                       "VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE GENERATOR GV_EXLINE_gen"),
        QStringLiteral("CREATE TRIGGER GV_EXLINE_BI FOR GV_EXLINE BEFORE INSERT POSITION 0 AS BEGIN "
                       "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_EXLINE_gen, 1); END"),
        QStringLiteral("CREATE EXCEPTION GV_EXLINE_LOCKED 'Pozycja zablokowana'"),
        QStringLiteral("CREATE TRIGGER GV_EXLINE_BD FOR GV_EXLINE BEFORE DELETE POSITION 0 AS BEGIN "
                       "IF (OLD.NAME = 'LOCKED') THEN EXCEPTION GV_EXLINE_LOCKED; END"),
    };
}

inline GVDbTable* nameTable(const QString& table, const QString& label)
{
    auto* t = new GVDbTable(table, label);
    auto* id = new GVDbFieldId();
    id->setShowFind(1);
    t->addField(id);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    name->setShowFind(1);
    t->addField(name);
    return t;
}

// Field positions of the line table: 0 ID, 1 ID_GV_PTDOC, 2 ID_GV_EXCITY, 3 EXCITY_NAME,
// 4 ID_GV_EXCOUNTRY, 5 EXCOUNTRY_NAME, 6 STATUS, 7 NAME, 8 AMOUNT, 9 DDATE; every field but the
// parent key is shown, so columns are 0 ID, 1 city key, 2 city, 3 country key, 4 country,
// 5 status, 6 name, 7 amount, 8 date.
inline GVDbTable* lineTable()
{
    auto* t = new GVDbTable(QStringLiteral("GV_EXLINE"), QStringLiteral("Pozycje"));
    auto* id = new GVDbFieldId();
    id->setShowFind(1);
    t->addField(id);
    // The one field without setShowFind, hence hidden: from here on a field's column is its
    // position less one, as AMOUNT at position 8 is column 7.
    t->addField(new GVDbFieldForeignId(QStringLiteral("PTDOC"), QStringLiteral("DOC"), QStringLiteral("Dokument")));
    auto* city = new GVDbFieldForeignId(QStringLiteral("EXCITY"), QStringLiteral("CIT"), QStringLiteral("Kod miasta"));
    city->setShowFind(1);
    t->addField(city);
    // Built on the key field's own object, so the key has to be created first; the name is read
    // through it and is no column of GV_EXLINE.
    auto* cityName = new GVDbFieldForeignField(city, QStringLiteral("NAME"));
    cityName->setLabel(QStringLiteral("Miasto"));
    cityName->setShowFind(1);
    t->addField(cityName);
    auto* country = new GVDbFieldForeignId(QStringLiteral("EXCOUNTRY"), QStringLiteral("CNT"), QStringLiteral("Kod kraju"));
    country->setShowFind(1);
    t->addField(country);
    auto* countryName = new GVDbFieldForeignField(country, QStringLiteral("NAME"));
    countryName->setLabel(QStringLiteral("Kraj"));
    countryName->setShowFind(1);
    t->addField(countryName);
    auto* status = new GVDbFieldInteger(QStringLiteral("STATUS"), QStringLiteral("Stan"));
    status->setShowFind(1);
    t->addField(status);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 20);
    name->setShowFind(1);
    t->addField(name);
    auto* amount = new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota"));
    amount->setShowFind(1);
    t->addField(amount);
    auto* day = new GVDbFieldDate(QStringLiteral("DDATE"), QStringLiteral("Data"));
    day->setShowFind(1);
    t->addField(day);
    return t;
}

// Visible columns, not field positions; the order must follow the shown fields of lineTable().
enum Col { IdCol, CityKey, CityName, CountryKey, CountryName, StatusCol, NameCol, AmountCol, DateCol };

// The caller picks the id, because the lookup tables have no generator. The table name is pasted
// in, as SQL cannot bind an identifier.
inline void insertNamed(const QString& table, int id, const QString& name)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO %1 (ID, NAME) VALUES (?, ?)").arg(table));
    q.addBindValue(id);
    q.addBindValue(name);
    q.exec();
}

// Leaves ID out so that the trigger numbers the line, and returns that number, or -1 when the
// insert is refused. An invalid QVariant for city or country stores NULL.
inline int insertLine(int doc, const QVariant& city, const QVariant& country, int status, const QString& name,
                      double amount, const QDate& day)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_EXLINE (ID_GV_PTDOC, ID_GV_EXCITY, ID_GV_EXCOUNTRY, STATUS, NAME, AMOUNT, "
                             "DDATE) VALUES (?,?,?,?,?,?,?) RETURNING ID"));
    q.addBindValue(doc);
    q.addBindValue(city);
    q.addBindValue(country);
    q.addBindValue(status);
    q.addBindValue(name);
    q.addBindValue(amount);
    q.addBindValue(day);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// "city|country|status|name|amount|date" per stored line of the document, in key order.
inline QStringList storedLines(int doc)
{
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID_GV_EXCITY, ID_GV_EXCOUNTRY, STATUS, NAME, AMOUNT, DDATE FROM GV_EXLINE "
                             "WHERE ID_GV_PTDOC=? ORDER BY ID"));
    q.addBindValue(doc);
    q.exec();
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < 4; ++i)
            parts << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        // Two fixed decimals, whatever the locale: 12.5 gives "12.50". A line with city 1 and no
        // country could read "1|-|2|Bolt|12.50|2024-01-31".
        parts << (q.value(4).isNull() ? QStringLiteral("-") : QString::number(q.value(4).toDouble(), 'f', 2));
        parts << (q.value(5).isNull() ? QStringLiteral("-") : q.value(5).toDate().toString(Qt::ISODate));
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace ExFixture

#endif
