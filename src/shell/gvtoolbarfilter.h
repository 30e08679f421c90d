#ifndef GVTOOLBARFILTER_H
#define GVTOOLBARFILTER_H

#include "gvglobal.h"
#include <QToolBar>

class QMainWindow;

// A toolbar of a find window that turns its input into one SQL condition of the list.
class GVAPPF_EXPORT GVToolBarFilter : public QToolBar
{
    Q_OBJECT
public:
    GVToolBarFilter(QMainWindow* parent, const char* name);
    ~GVToolBarFilter() override;

public slots:
    virtual QString filter();
    virtual void saveState();
    virtual void clearFilter();
    virtual void loadState();

signals:
    void filterChanged();

protected:
    QString m_name;
    QString m_column;
    QString m_condition;
};

#endif // GVTOOLBARFILTER_H
