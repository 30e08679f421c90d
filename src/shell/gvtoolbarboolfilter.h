/*
 * Declares a toolbar filter whose check box state becomes a condition on one column; createFilter
 * rebuilds it after a state change and filter() returns the last one built.
 */
#ifndef GVTOOLBARBOOLFILTER_H
#define GVTOOLBARBOOLFILTER_H

#include "gvtoolbarfilter.h"
#include <memory>

class QCheckBox;

// Three-state check box on a fixed 0/1 column: checked lists both, unchecked 1, partial 0.
class GVAPPF_EXPORT GVToolBarBoolFilter : public GVToolBarFilter
{
    Q_OBJECT
public:
    // column goes into the SQL text as it is, so it has to be a reference the list's statement
    // knows.
    GVToolBarBoolFilter(const QString& name, const QString& column, GVFindWindow* fw, const QString& checkedText,
                        const QString& uncheckedText, const QString& partialText, const char* objectName = nullptr,
                        bool active = true);
    ~GVToolBarBoolFilter() override;

    QCheckBox* checkBox() const;

public slots:
    QString filter() override;
    void saveState() override;
    void loadState() override;
    void createFilter();
    int getSelectionNumber();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARBOOLFILTER_H
