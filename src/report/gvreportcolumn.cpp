/*
 * Stores one column's settings as given, unchecked, and traces them.
 */
#include "gvreportcolumn.h"

GVReportColumn::GVReportColumn(QString header, int align, int width)
    : align(align), width(width), header(header)
{
    GV_TRACE(QStringLiteral("Found column: %1 align=%2 width=%3").arg(header).arg(align).arg(width));
}
