#ifndef GVTOOLBARVARCHARFILTER_H
#define GVTOOLBARVARCHARFILTER_H

#include "gvtoolbarfilter.h"
#include <memory>

class QComboBox;
class QLineEdit;

// Search text anywhere in a chosen text column, ignoring case.
class GVAPPF_EXPORT GVToolBarVarcharFilter : public GVToolBarFilter
{
    Q_OBJECT
public:
    // An empty label list offers every text column of the list.
    GVToolBarVarcharFilter(const QString& name, GVFindWindow* fw, const QStringList& labels,
                           const char* objectName = nullptr);
    ~GVToolBarVarcharFilter() override;

    QComboBox* columnCombo() const;
    QLineEdit* textEdit() const;

public slots:
    QString filter() override;
    void saveState() override;
    void clearFilter() override;
    void loadState() override;
    void createFilter();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARVARCHARFILTER_H
