#ifndef GVTABLEMETADATA_H
#define GVTABLEMETADATA_H

#include "gvglobal.h"

#include <QSqlDatabase>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QString>

// A table's columns and primary key as the database describes them, read from its system tables
// once per attachment and table: every cursor made on the table later, one for each child unit of
// every delete among them, takes them from here. A table without columns (not made yet) is asked
// again. Statements that change tables make it forget what it read.
class GVAPPF_EXPORT GVTableMetadata
{
public:
    // The driver's record (bare column names, no values) and primary index of the table.
    static void describe(const QSqlDatabase& db, const QString& table, QSqlRecord* fields, QSqlIndex* primary);
    static void forget();
};

#endif // GVTABLEMETADATA_H
