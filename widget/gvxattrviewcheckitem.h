#ifndef GVXATTRVIEWCHECKITEM_H
#define GVXATTRVIEWCHECKITEM_H

#include "gvglobal.h"
#include <QString>
#include <QTreeWidgetItem>
#include <memory>

class GVXAttrView;

// An attribute of the attribute view as a check box under its kind row. Every change of its tick
// is reported to the view; in edit mode it asks before an assignment is removed.
class GVAPPF_EXPORT GVXAttrViewCheckItem : public QTreeWidgetItem
{
public:
    GVXAttrViewCheckItem(QTreeWidgetItem* parent, int id, const QString& text);
    ~GVXAttrViewCheckItem() override;

    int getId() const;
    // Names sort in the user's language, Polish letters in their places.
    bool operator<(const QTreeWidgetItem& other) const override;
    void setEditMode(bool on);
    bool editMode() const;
    bool isOn() const;
    void setOn(bool on);

    // Check-state changes, by the user or by code, end here; text changes do not.
    void setData(int column, int role, const QVariant& value) override;

protected:
    virtual void stateChange(bool on);
    bool ask();

private:
    GVXAttrView* view() const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXATTRVIEWCHECKITEM_H
