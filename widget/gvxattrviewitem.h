#ifndef GVXATTRVIEWITEM_H
#define GVXATTRVIEWITEM_H

#include "gvglobal.h"
#include <QString>
#include <QTreeWidgetItem>
#include <memory>

class QTreeWidget;

// A kind row of the attribute view: the kind's id, its name and description as column texts.
class GVAPPF_EXPORT GVXAttrViewItem : public QTreeWidgetItem
{
public:
    GVXAttrViewItem(QTreeWidget* parent, int id, const QString& t0 = QString(), const QString& t1 = QString(),
                    const QString& t2 = QString(), const QString& t3 = QString(), const QString& t4 = QString(),
                    const QString& t5 = QString(), const QString& t6 = QString(), const QString& t7 = QString());
    ~GVXAttrViewItem() override;
    GVXAttrViewItem(QTreeWidgetItem* parent, int id, const QString& t0 = QString(), const QString& t1 = QString(),
                    const QString& t2 = QString(), const QString& t3 = QString(), const QString& t4 = QString(),
                    const QString& t5 = QString(), const QString& t6 = QString(), const QString& t7 = QString());

    int getId() const;
    // Names sort in the user's language, Polish letters in their places.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    void setTexts(const QString& t0, const QString& t1, const QString& t2, const QString& t3, const QString& t4,
                  const QString& t5, const QString& t6, const QString& t7);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXATTRVIEWITEM_H
