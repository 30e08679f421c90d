/*
 * Declares a toolbar filter that joins a column, an operator and an amount into one condition;
 * createFilter rebuilds it after user input and filter() returns the latest.
 */
#ifndef GVTOOLBARDOUBLEFILTER_H
#define GVTOOLBARDOUBLEFILTER_H

#include "gvtoolbarfilter.h"
#include <memory>

class GVXCurrencyEdit;
class QComboBox;

// Amount compared with a chosen amount column of the unit's table: (T.C>=1500).
class GVAPPF_EXPORT GVToolBarDoubleFilter : public GVToolBarFilter
{
    Q_OBJECT
public:
    // The offered columns are read once, here, so fw must already have its unit and table.
    GVToolBarDoubleFilter(const QString& name, GVFindWindow* fw, const char* objectName = nullptr);
    ~GVToolBarDoubleFilter() override;

    QComboBox* columnCombo() const;
    QComboBox* operatorCombo() const;
    GVXCurrencyEdit* amountEdit() const;

public slots:
    QString filter() override;
    void saveState() override;
    void loadState() override;
    void createFilter();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARDOUBLEFILTER_H
