#ifndef GVREPORTTABLE_H
#define GVREPORTTABLE_H

#include "gvglobal.h"
#include "gvreportcolumn.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// A table of a character report as its XML description gives it: name, width, columns,
// the heading description and at most one nested table (lines reserved at each page foot).
class GVAPPF_EXPORT GVReportTable : public QObject
{
    Q_OBJECT
public:
    explicit GVReportTable(QDomElement element);
    ~GVReportTable() override;

    void clearSumValues();

    int cols = 0;
    int lines = 0;
    QString name;
    QString type;
    QDomElement header;
    GVReportTable* nested = nullptr;      // owned
    QList<GVReportColumn*> columns;       // owned, in document order
    QMap<QString, double> sums;           // running sums, by the concrete report's own keys

public slots:
    void createHeader(QDomElement head);

signals:
    void foundHeader(GVReportTable* table, QDomElement head);
};

#endif // GVREPORTTABLE_H
