#ifndef GVSORTINDEXES_H
#define GVSORTINDEXES_H

#include "gvglobal.h"

#include <QSqlDatabase>
#include <QString>

// Which list orders an index of a table delivers as they stand: "UPPER (T.NAME) COLLATE
// PL_UNICODE ASC" by an ascending index computed by that expression, "T.ID DESC" by a descending
// index on that one column. Read once per database and table from the system tables.
class GVAPPF_EXPORT GVSortIndexes
{
public:
    // Whether one index of table delivers the order text (one expression, ASC or DESC).
    static bool delivers(const QSqlDatabase& db, const QString& table, const QString& order);
};

#endif // GVSORTINDEXES_H
