#ifndef GVPROPCOLUMN_H
#define GVPROPCOLUMN_H

#include "gvglobal.h"

#include <QPointer>
#include <QString>
#include <memory>

class GVDbField;
class GVUnit;

// One column of an extended property table: the field it shows and, for a key "ID_GV_<unit>",
// the unit whose record the key names.
class GVAPPF_EXPORT GVPropColumn
{
public:
    GVPropColumn(GVDbField* field, int index);
    ~GVPropColumn();

    GVDbField* field() const;
    // The referenced unit of a key column, looked up again on every call; null for other columns.
    GVUnit* foreignUnit();
    bool isForeign() const;
    void setForeign(bool foreign);
    int index() const;
    QString label() const;
    // The referenced unit's table; a null text for a column that is no key.
    QString foreignTableName();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVPROPCOLUMN_H
