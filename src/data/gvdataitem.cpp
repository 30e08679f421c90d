/*
 * Supplies the defaults for data items with nothing to refuse: both texts are empty.
 */
#include "gvdataitem.h"

GVDataItem::~GVDataItem() = default;

QString GVDataItem::saveRefusal()
{
    return QString();
}

QString GVDataItem::goneRefusal()
{
    return QString();
}
