#ifndef GVDBTABLELOOKUP_H
#define GVDBTABLELOOKUP_H

#include "gvrefcounter.h"

#include <QString>

class GVDbField;
class GVDbTable;
class GVFindWindow;
class GVSqlCursor;

// What the data layer needs of the unit registry and of find windows, in one place:
// units by name (table, label, cursor, join field) and the paging state of a find window.
class GVDbTableLookup
{
public:
    static bool exists(const QString& unitName);
    static GVDbTable* dbTable(const QString& unitName);
    static QString tableName(const QString& unitName);
    static QString label(const QString& unitName);
    static GVRefCounter<GVSqlCursor> createSqlCursor(const QString& unitName);
    // The child table's column that holds the parent's id; null when the unit has none.
    static GVDbField* joinField(const QString& unitName);

    static bool pagingUnit(GVFindWindow* fw);
    static int currentPage(GVFindWindow* fw);
};

#endif // GVDBTABLELOOKUP_H
