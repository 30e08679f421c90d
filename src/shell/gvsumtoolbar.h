#ifndef GVSUMTOOLBAR_H
#define GVSUMTOOLBAR_H

#include "gvglobal.h"
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

#include <memory>

class GVDbTable;
class GVFindWindow;
class GVXDataTable;

// Bottom toolbar of a find window with the sums of a few list columns, shown as money text.
// Each entry of the map (ordered by key) holds the label and the summed field's name.
class GVAPPF_EXPORT GVSumToolBar : public QToolBar
{
    Q_OBJECT
public:
    GVSumToolBar(QMap<QString, QStringList> sums, GVDbTable* table, GVFindWindow* fw, const char* name);
    ~GVSumToolBar() override;

    void createDesign();
    double findSum(const QString& fieldName, GVXDataTable* selector);

public slots:
    void refreshSum();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSUMTOOLBAR_H
