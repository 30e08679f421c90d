#ifndef GVDBTABLELOOKUP_H
#define GVDBTABLELOOKUP_H

#include "gvglobal.h"
#include "gvrefcounter.h"

#include <QString>

class GVDbField;
class GVDbTable;
class GVFindWindow;
class GVSqlCursor;

// What the data layer needs of the unit registry and of find windows, in one place:
// units by name (table, label, cursor, join field) and the paging state of a find window.
// The shell installs the provider; without one no unit is known.
class GVAPPF_EXPORT GVDbTableLookup
{
public:
    class GVAPPF_EXPORT Provider
    {
    public:
        virtual ~Provider();
        virtual bool exists(const QString& unitName) = 0;
        virtual GVDbTable* dbTable(const QString& unitName) = 0;
        virtual QString tableName(const QString& unitName) = 0;
        virtual QString label(const QString& unitName) = 0;
        virtual GVRefCounter<GVSqlCursor> createSqlCursor(const QString& unitName) = 0;
        virtual GVDbField* joinField(const QString& unitName) = 0;
        virtual bool pagingUnit(GVFindWindow* fw) = 0;
        virtual int currentPage(GVFindWindow* fw) = 0;
    };
    // Not owned.
    static void setProvider(Provider* provider);
    static Provider* provider();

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
