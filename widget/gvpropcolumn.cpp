/*
 * Describes a property column by field, index and label, and finds the unit and table behind a key
 * column on demand. The constructor decides whether the column is a key, setForeign can override
 * that, and both lookups return empty results while the flag is off.
 */
#include "gvpropcolumn.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvunit.h"

struct GVPropColumn::Private
{
    GVDbField* field = nullptr;
    QPointer<GVUnit> foreignUnit;
    bool foreign = false;
    int index;
    QString label;
};

GVPropColumn::GVPropColumn(GVDbField* field, int index)
    : d(std::make_unique<Private>())
{
    d->field = field;
    d->index = index;
    if (!field)
        GV_FATAL("if (!field)");
    d->label = field->label();
    // Both conditions count: ID_GV_USERS with a foreign unit name is a key, the same field without
    // one is not.
    d->foreign = field->fieldName().startsWith(QLatin1String("ID_GV_")) && !field->foreignUnitName().isEmpty();
}

GVPropColumn::~GVPropColumn() = default;

GVDbField* GVPropColumn::field() const
{
    return d->field;
}

bool GVPropColumn::isForeign() const
{
    return d->foreign;
}

void GVPropColumn::setForeign(bool foreign)
{
    d->foreign = foreign;
}

int GVPropColumn::index() const
{
    return d->index;
}

QString GVPropColumn::label() const
{
    return d->label;
}

GVUnit* GVPropColumn::foreignUnit()
{
    if (!d->foreign)
        return nullptr;
    d->foreignUnit = GVAppWindow::getUnit(d->field->foreignUnitName());
    return d->foreignUnit;
}

QString GVPropColumn::foreignTableName()
{
    if (!d->foreign)
        return QString();
    // Reuses the unit of the last lookup while it is alive, otherwise looks it up again.
    GVUnit* unit = d->foreignUnit ? d->foreignUnit.data() : foreignUnit();
    if (!unit)
        GV_FATAL("if (!foreignUnit)");
    GVDbTable* table = unit->dbTable();
    if (!table)
        GV_FATAL("if (!table)");
    return table->tableName();
}
