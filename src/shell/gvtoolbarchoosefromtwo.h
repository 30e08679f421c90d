/*
 * Declares a toolbar filter made of a column combo box and two exclusive radio buttons; user input
 * leads to createFilter, and filter() returns the condition it built last.
 */
#ifndef GVTOOLBARCHOOSEFROMTWO_H
#define GVTOOLBARCHOOSEFROMTWO_H

#include "gvtoolbarfilter.h"
#include <memory>

class QComboBox;
class QRadioButton;

// One of two radio buttons compared with a chosen column: ( UPPER(column) = 1 ) or 2.
class GVAPPF_EXPORT GVToolBarChooseFromTwo : public GVToolBarFilter
{
    Q_OBJECT
public:
    // labels have to be keys of the window's getFields(), because the chosen text is looked up
    // there to find the column.
    GVToolBarChooseFromTwo(const QString& name, GVFindWindow* fw, const QStringList& labels, const QString& first,
                           const QString& second, int initial = 1, bool active = true,
                           const char* objectName = nullptr);
    ~GVToolBarChooseFromTwo() override;

    QComboBox* columnCombo() const;
    QRadioButton* firstButton() const;
    QRadioButton* secondButton() const;

public slots:
    QString filter() override;
    void saveState() override;
    void clearFilter() override;
    void loadState() override;
    void createFilter();
    int getSelectionNumber();
    void setProperButtonFilter(int button);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARCHOOSEFROMTWO_H
