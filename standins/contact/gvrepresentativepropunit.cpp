/*
 * Adds a child row to the representative's property table and opens it for typing at once. The row
 * goes to the end, whatever position the caller passes.
 */
#include "gvrepresentativepropunit.h"

#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvxproptable.h"

GVRepresentativePropUnit::GVRepresentativePropUnit() = default;

bool GVRepresentativePropUnit::insertToProp(GVXPropTable* table, int row)
{
    Q_UNUSED(row)
    if (!table)
        return false;
    table->addNewRow();
    const int added = table->numRows() - 1;
    // A table without the NAME column gives -1 here, which becomes column 0.
    const int column = qMax(0, table->fields().indexOf(tableName() + QStringLiteral(".NAME")));
    table->setCurrentCell(added, column);
    table->setFocus();
    table->editCell(added, column);
    return true;
}
