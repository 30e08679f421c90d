#ifndef GVTEXTEDITTABLEITEMEX_H
#define GVTEXTEDITTABLEITEMEX_H

#include "gvxtableitem.h"

// A cell holding a multi-line text, wrapped in the cell and edited in a plain-text editor.
class GVAPPF_EXPORT GVTextEditTableItemEx : public GVXTableItem
{
public:
    GVTextEditTableItemEx(GVXTableBase* table, EditType et);
    ~GVTextEditTableItemEx() override;

    QWidget* createEditor() const override;
    void setContentFromEditor(QWidget* w) override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;
    QTableWidgetItem* clone() const override;

    QWidget* performCreateEditor(bool inTable) const;
};

#endif // GVTEXTEDITTABLEITEMEX_H
