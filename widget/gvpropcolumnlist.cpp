/*
 * Finds the columns that show a key's foreign fields; the key's fields form the outer loop, which
 * gives the result their order, and two columns with the same field name are both taken.
 */
#include "gvpropcolumnlist.h"

#include "gvdbfieldforeignid.h"
#include "gvpropcolumn.h"

GVPropColumnList GVPropColumnList::getForeignColumns(const GVPropColumn* col) const
{
    GVPropColumnList result;
    if (!col || !col->isForeign())
        return result;
    auto* key = qobject_cast<GVDbFieldForeignId*>(col->field());
    if (!key)
        return result;
    for (int i = 0; i < key->foreignFieldsCount(); ++i) {
        GVDbField* shown = key->foreignField(i);
        if (!shown)
            continue;
        const QString name = shown->fieldName();
        for (GVPropColumn* c : *this)
            if (c->field()->fieldName() == name)
                result.append(c);
    }
    return result;
}
