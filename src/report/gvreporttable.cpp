/*
 * Builds a table from its XML element, with its columns in document order, and does the same for a
 * table nested in it. The table owns its columns and the nested table, and the destructor frees
 * both.
 */
#include "gvreporttable.h"

#include "gvcharreport.h"

GVReportTable::GVReportTable(QDomElement element)
{
    name = element.attribute(QStringLiteral("name"));
    cols = element.attribute(QStringLiteral("cols")).toInt();
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement child = n.toElement();
        // Text and comments between the elements convert to a null element.
        if (child.isNull())
            continue;
        const QString tag = child.tagName();
        if (tag == QLatin1String("column")) {
            columns.append(new GVReportColumn(child.attribute(QStringLiteral("header")),
                                              GVCharReport::getAlign(child),
                                              child.attribute(QStringLiteral("width")).toInt()));
        } else if (tag == QLatin1String("table")) {
            delete nested;   // only the last nested table is kept
            nested = new GVReportTable(child);
            // The enclosing table sets lines and type, so a table that is not nested keeps the
            // defaults here.
            nested->lines = child.attribute(QStringLiteral("lines")).toInt();
            nested->type = child.attribute(QStringLiteral("type"));
        } else if (tag == QLatin1String("header")) {
            emit foundHeader(this, child);
            header = child;
        }
    }
}

GVReportTable::~GVReportTable()
{
    delete nested;
    qDeleteAll(columns);
}

void GVReportTable::clearSumValues()
{
    // The keys stay in the map with the value 0.
    for (auto it = sums.begin(); it != sums.end(); ++it)
        it.value() = 0.0;
}

void GVReportTable::createHeader(QDomElement)
{
}
