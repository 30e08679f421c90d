#ifndef GVPROPCOLUMN_H
#define GVPROPCOLUMN_H

#include "gvglobal.h"

#include <QPointer>
#include <QString>

class GVDbField;
class GVUnit;

// One column of an extended property table: the field it shows and, for a key "ID_GV_<unit>",
// the unit whose record the key names.
class GVAPPF_EXPORT GVPropColumn
{
public:
    GVPropColumn(GVDbField* field, int index);

    GVDbField* field() const { return m_field; }
    // The referenced unit of a key column, looked up again on every call; null for other columns.
    GVUnit* foreignUnit();
    bool isForeign() const { return m_foreign; }
    void setForeign(bool foreign) { m_foreign = foreign; }
    int index() const { return m_index; }
    QString label() const { return m_label; }
    // The referenced unit's table; a null text for a column that is no key.
    QString foreignTableName();

private:
    GVDbField* m_field;
    QPointer<GVUnit> m_foreignUnit;
    bool m_foreign = false;
    int m_index;
    QString m_label;
};

#endif // GVPROPCOLUMN_H
