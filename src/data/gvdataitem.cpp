#include "gvdataitem.h"

GVDataItem::~GVDataItem() = default;
