#include "gvdbtablelookup.h"

#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvsqlcursor.h"

// The unit classes and the find window live in the shell; the data layer reaches them only here.
#include "gvappwindow.h"
#include "gvunit.h"
#include "gvfindwindow.h"

static GVUnit* unitByName(const QString& name)
{
    return GVAppWindow::getUnit(name);
}

bool GVDbTableLookup::exists(const QString& unitName)
{
    return unitByName(unitName) != nullptr;
}

GVDbTable* GVDbTableLookup::dbTable(const QString& unitName)
{
    GVUnit* u = unitByName(unitName);
    return u ? u->dbTable() : nullptr;
}

QString GVDbTableLookup::tableName(const QString& unitName)
{
    GVUnit* u = unitByName(unitName);
    return u ? u->tableName() : QString();
}

QString GVDbTableLookup::label(const QString& unitName)
{
    GVUnit* u = unitByName(unitName);
    return u ? u->label() : QString();
}

GVRefCounter<GVSqlCursor> GVDbTableLookup::createSqlCursor(const QString& unitName)
{
    GVUnit* u = unitByName(unitName);
    if (u)
        return u->createSqlCursor();
    return GVRefCounter<GVSqlCursor>();
}

GVDbField* GVDbTableLookup::joinField(const QString& unitName)
{
    // Property units offer their join field as a slot; other units have none.
    GVUnit* u = unitByName(unitName);
    GVDbField* field = nullptr;
    if (u && u->metaObject()->indexOfMethod("joinField()") >= 0)
        QMetaObject::invokeMethod(u, "joinField", Qt::DirectConnection, Q_RETURN_ARG(GVDbField*, field));
    return field;
}

bool GVDbTableLookup::pagingUnit(GVFindWindow* fw)
{
    return fw && fw->unit() && fw->unit()->usePageSplit();
}

int GVDbTableLookup::currentPage(GVFindWindow* fw)
{
    return fw ? fw->getCurrentPage() : 0;
}
