#ifndef STANDINCHILDROWS_H
#define STANDINCHILDROWS_H

#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbtable.h"
#include "gvpropunit.h"

// A table of rows that belong to a record of another unit and have no window of their own (links,
// assignments, per-account marks): a property unit known by name, whose join column holds the
// record's id, so that the record's delete takes its rows with it. The owner keeps the object.
// Such a unit is a child of its parent only once registered with it: through setParentUnitName
// when the parent is already loaded, or through the parent's own registerChild while it loads.
inline GVPropUnit* standinChildRows(GVAppWindow* app, QObject* owner, const char* name, const char* table,
                                    const char* joinColumn, const char* label)
{
    auto* unit = new GVPropUnit;
    unit->setParent(owner);
    // The rows are edited, where at all, by a widget of the parent's own form: no page is added.
    unit->initUnit(app, false);
    unit->setUnitName(QString::fromLatin1(name));
    unit->setTableName(QString::fromLatin1(table));
    unit->setLabel(QString::fromUtf8(label));
    auto* t = new GVDbTable(unit->tableName(), unit->label());
    t->setParent(unit);
    GVDbFieldId::addUnseen(t);
    auto* join = new GVDbFieldInteger(QString::fromLatin1(joinColumn), unit->label());
    join->setShowFind(0);
    t->addField(join);
    unit->setDbTable(t);
    unit->setJoinField(join);
    if (app)
        app->registerUnit(unit->unitName(), unit);
    return unit;
}

#endif // STANDINCHILDROWS_H
