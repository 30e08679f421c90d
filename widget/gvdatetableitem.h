#ifndef GVDATETABLEITEM_H
#define GVDATETABLEITEM_H

#include "gvglobal.h"
#include "gvxtableitem.h"

#include <QDate>
#include <QPointer>
#include <memory>

class GVXDateEdit;

// A table cell holding a date (ISO text year-month-day), edited in a date editor. The shown
// date follows setText; the value date changes only through setValue or an edit.
class GVAPPF_EXPORT GVDateTableItem : public GVXTableItem
{
public:
    GVDateTableItem(GVXTableBase* table, EditType et, bool editable = true);
    ~GVDateTableItem() override;

    QWidget* createEditor() const override;
    void setContentFromEditor(QWidget* w) override;
    void setText(const QString& t) override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;

    void setValue(const QDate& d);
    QDate getValue() const;
    QDate shownDate() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVDATETABLEITEM_H
