#ifndef GVDATAITEM_H
#define GVDATAITEM_H

#include "gvglobal.h"
#include <QObject>
#include <QVariant>

class GVDbField;

// What every data-aware widget offers the form manager: its value, the field it is bound to,
// and whether the user may change it. Widgets of other libraries go through the by-name path.
class GVAPPF_EXPORT GVDataItem
{
public:
    virtual ~GVDataItem();

    virtual QVariant dataValue() const = 0;
    virtual void setDataValue(const QVariant& value) = 0;
    virtual void setDataField(GVDbField* field) = 0;
    virtual GVDbField* dataField() const = 0;
    virtual void setDataReadOnly(bool readOnly) = 0;
    virtual bool isDataReadOnly() const = 0;
    // Why the value shown cannot be stored, naming the field, for the form's "Złe dane" box; empty
    // when it can. The form asks inside the save's transaction before it writes anything.
    virtual QString saveRefusal();
    // The database refused the save because the record the value names is gone (deleted after
    // saveRefusal looked): why, naming the field, for the same box; the item no longer offers
    // the record. Empty when the item names no record; the form then says it itself.
    virtual QString goneRefusal();
};

#define GVDataItem_iid "pl.gv.GVDataItem/1.0"
Q_DECLARE_INTERFACE(GVDataItem, GVDataItem_iid)

// The data item behind a widget, or null when it is not one.
inline GVDataItem* gvDataItem(QObject* object)
{
    return qobject_cast<GVDataItem*>(object);
}

#endif // GVDATAITEM_H
