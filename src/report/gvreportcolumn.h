#ifndef GVREPORTCOLUMN_H
#define GVREPORTCOLUMN_H

#include "gvglobal.h"
#include <QString>

// One column of a character-report table: alignment (0 left, 1 right, 2 center), width in
// characters (the cell text gets the width less 2) and heading text.
class GVAPPF_EXPORT GVReportColumn
{
public:
    GVReportColumn(QString header, int align, int width);

    int align = 0;
    int width = 0;
    QString header;
};

#endif // GVREPORTCOLUMN_H
