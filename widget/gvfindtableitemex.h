#ifndef GVFINDTABLEITEMEX_H
#define GVFINDTABLEITEMEX_H

#include "gvxrecordtableitem.h"

// A cell that holds a record id and shows that record's text; edited with a find widget that
// offers only its find button.
class GVAPPF_EXPORT GVFindTableItemEx : public GVXRecordTableItem
{
public:
    GVFindTableItemEx(GVXTableBase* table, EditType et);

    void setContentFromEditor(QWidget* w) override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;
    QTableWidgetItem* clone() const override;

    QWidget* performCreateEditor(bool inTable) const override;

protected:
    QString lookupQuery() const override;
};

#endif // GVFINDTABLEITEMEX_H
