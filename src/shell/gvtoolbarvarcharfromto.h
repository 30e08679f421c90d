/*
 * Offers a range filter whose two edits and column can be reached from outside, while the rest of
 * its state stays in Private. A changed extra clause needs a rebuild by the caller.
 */
#ifndef GVTOOLBARVARCHARFROMTO_H
#define GVTOOLBARVARCHARFROMTO_H

#include "gvtoolbarfilter.h"
#include <memory>

class QComboBox;
class QLineEdit;

// Text range on a chosen text column, with an optional extra condition.
class GVAPPF_EXPORT GVToolBarVarcharFromTo : public GVToolBarFilter
{
    Q_OBJECT
public:
    // An empty label list offers the VARCHAR columns of the list. The default bounds mean an open
    // side, not a comparison.
    GVToolBarVarcharFromTo(const QString& name, GVFindWindow* fw, const QStringList& labels,
                           const QString& whereClause = QString(), const QString& lowerDefault = QStringLiteral("0"),
                           const QString& upperDefault = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"),
                           const char* objectName = nullptr);
    ~GVToolBarVarcharFromTo() override;

    QComboBox* columnCombo() const;
    QLineEdit* fromEdit() const;
    QLineEdit* toEdit() const;

public slots:
    QString filter() override;
    void saveState() override;
    void clearFilter() override;
    void loadState() override;
    void createFilter();
    QString getWhereClause();
    // Only stores the clause; the condition takes it up at the next createFilter().
    void setWhereClause(QString clause);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARVARCHARFROMTO_H
