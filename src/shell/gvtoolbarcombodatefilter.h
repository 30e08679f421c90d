#ifndef GVTOOLBARCOMBODATEFILTER_H
#define GVTOOLBARCOMBODATEFILTER_H

#include "gvtoolbarfilter.h"
#include <QDate>
#include <memory>

class GVXDateEdit;
class QComboBox;

// Date range on a chosen date column of the list.
class GVAPPF_EXPORT GVToolBarComboDateFilter : public GVToolBarFilter
{
    Q_OBJECT
public:
    // An empty label list offers every date column of the list.
    GVToolBarComboDateFilter(const QString& name, GVFindWindow* fw, const QStringList& labels, const QDate& from,
                             const QDate& to, const char* objectName = nullptr);
    ~GVToolBarComboDateFilter() override;

    QComboBox* columnCombo() const;
    GVXDateEdit* fromEdit() const;
    GVXDateEdit* toEdit() const;

public slots:
    QString filter() override;
    void saveState() override;
    void loadState() override;
    void createFilter();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARCOMBODATEFILTER_H
