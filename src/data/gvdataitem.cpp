#include "gvdataitem.h"

GVDataItem::~GVDataItem() = default;

QString GVDataItem::saveRefusal()
{
    return QString();
}
