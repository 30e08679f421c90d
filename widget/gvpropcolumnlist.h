#ifndef GVPROPCOLUMNLIST_H
#define GVPROPCOLUMNLIST_H

#include "gvglobal.h"

#include <QList>

class GVPropColumn;

// Columns of an extended property table in column order. The list does not delete its columns;
// the table that made them does.
class GVAPPF_EXPORT GVPropColumnList : public QList<GVPropColumn*>
{
public:
    // The columns showing fields of the record that a key column names, in the key's order of
    // fields; empty for a column that is no key.
    GVPropColumnList getForeignColumns(const GVPropColumn* col) const;
};

#endif // GVPROPCOLUMNLIST_H
