#ifndef GVFINDCOMBOBOXTABLEITEM_H
#define GVFINDCOMBOBOXTABLEITEM_H

#include "gvxrecordtableitem.h"

// A cell that holds a record id and shows that record's text; edited with a read-only find
// combo box without the empty row, so its choice is always a listed record.
class GVAPPF_EXPORT GVFindComboBoxTableItem : public GVXRecordTableItem
{
public:
    GVFindComboBoxTableItem(GVXTableBase* table, EditType et);

    void setContentFromEditor(QWidget* w) override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;
    QTableWidgetItem* clone() const override;

    QWidget* performCreateEditor(bool inTable) const override;

protected:
    QString lookupQuery() const override;
};

#endif // GVFINDCOMBOBOXTABLEITEM_H
