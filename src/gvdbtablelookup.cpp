/*
 * Resolves a unit by name and forwards one question to it: its table, table name, label, cursor or
 * join field; two further functions ask a find window about paging. Header checks at compile time
 * choose between these lookups and fallbacks that answer null, empty, false or 0, so callers need
 * no conditions of their own. An unknown unit gives the same kind of empty answer.
 */
#include "gvdbtablelookup.h"

#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvsqlcursor.h"

// The unit classes and the find window live in the shell; the data layer reaches them only here.
#if __has_include("gvunit.h")
#include "gvappwindow.h"
#include "gvunit.h"
#define GV_HAVE_UNITS 1
#endif
#if __has_include("gvfindwindow.h")
#include "gvfindwindow.h"
#define GV_HAVE_FINDWINDOW 1
#endif

#ifdef GV_HAVE_UNITS
static GVUnit* unitByName(const QString& name)
{
    return GVAppWindow::getUnit(name);
}
#endif

bool GVDbTableLookup::exists(const QString& unitName)
{
#ifdef GV_HAVE_UNITS
    return unitByName(unitName) != nullptr;
#else
    Q_UNUSED(unitName);
    return false;
#endif
}

GVDbTable* GVDbTableLookup::dbTable(const QString& unitName)
{
#ifdef GV_HAVE_UNITS
    GVUnit* u = unitByName(unitName);
    return u ? u->dbTable() : nullptr;
#else
    Q_UNUSED(unitName);
    return nullptr;
#endif
}

QString GVDbTableLookup::tableName(const QString& unitName)
{
#ifdef GV_HAVE_UNITS
    GVUnit* u = unitByName(unitName);
    return u ? u->tableName() : QString();
#else
    Q_UNUSED(unitName);
    return QString();
#endif
}

QString GVDbTableLookup::label(const QString& unitName)
{
#ifdef GV_HAVE_UNITS
    GVUnit* u = unitByName(unitName);
    return u ? u->label() : QString();
#else
    Q_UNUSED(unitName);
    return QString();
#endif
}

GVRefCounter<GVSqlCursor> GVDbTableLookup::createSqlCursor(const QString& unitName)
{
#ifdef GV_HAVE_UNITS
    GVUnit* u = unitByName(unitName);
    if (u)
        return u->createSqlCursor();
#else
    Q_UNUSED(unitName);
#endif
    return GVRefCounter<GVSqlCursor>();
}

GVDbField* GVDbTableLookup::joinField(const QString& unitName)
{
#ifdef GV_HAVE_UNITS
    // Property units offer their join field as a slot; other units have none.
    GVUnit* u = unitByName(unitName);
    GVDbField* field = nullptr;
    // The slot is found by name, so no property unit type is needed here. A direct connection runs
    // it before invokeMethod returns, and field stays null if the slot does not exist.
    if (u && u->metaObject()->indexOfMethod("joinField()") >= 0)
        QMetaObject::invokeMethod(u, "joinField", Qt::DirectConnection, Q_RETURN_ARG(GVDbField*, field));
    return field;
#else
    Q_UNUSED(unitName);
#endif
    return nullptr;
}

bool GVDbTableLookup::pagingUnit(GVFindWindow* fw)
{
#if defined(GV_HAVE_UNITS) && defined(GV_HAVE_FINDWINDOW)
    // Needs both headers, since it goes from the find window to its unit; a null window or unit
    // counts as not paged.
    return fw && fw->unit() && fw->unit()->usePageSplit();
#else
    Q_UNUSED(fw);
    return false;
#endif
}

int GVDbTableLookup::currentPage(GVFindWindow* fw)
{
#ifdef GV_HAVE_FINDWINDOW
    return fw ? fw->getCurrentPage() : 0;
#else
    Q_UNUSED(fw);
    return 0;
#endif
}
