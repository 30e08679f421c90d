/*
 * Keeps a date in a table cell, paints it as ISO text and edits it in a GVXDateEdit. Setting a
 * value or taking over an edit moves both stored dates, while setText leaves the value behind.
 */
#include "gvdbfield.h"
#include "gvdatetableitem.h"

#include "gvappwindow.h"
#include "gvxdateedit.h"
#include "gvxtablebase.h"

#include <QPainter>

struct GVDateTableItem::Private
{
    QDate shown;
    QDate value;
    bool editable;
    QPointer<GVXDateEdit> editor;
};

GVDateTableItem::GVDateTableItem(GVXTableBase* table, EditType et, bool editable)
    : GVXTableItem(table, et)
    , d(std::make_unique<Private>())
{
    d->editable = editable;
    d->shown = d->value = GVAppWindow::getSystemDate();
    GVXTableItem::setText(d->shown.toString(Qt::ISODate));
}

GVDateTableItem::~GVDateTableItem() = default;

QDate GVDateTableItem::shownDate() const
{
    return d->shown;
}

QWidget* GVDateTableItem::createEditor() const
{
    GVXTableBase* t = table();
    auto* e = new GVXDateEdit(t ? t->viewport() : nullptr);
    e->setEnabled(d->editable);
    if (t)
        QObject::connect(e, &GVXDateEdit::dateChanged, t, &GVXTableBase::doValueChanged);
    // The editor starts from the shown date, which after setText may differ from the value.
    e->setDate(d->shown);
    d->editor = e;
    return e;
}

void GVDateTableItem::setContentFromEditor(QWidget* w)
{
    auto* e = qobject_cast<GVXDateEdit*>(w);
    if (!e) {
        GVXTableItem::setContentFromEditor(w);
        return;
    }
    d->shown = d->value = e->date();
    GVXTableItem::setText(d->shown.toString(Qt::ISODate));
}

void GVDateTableItem::setText(const QString& t)
{
    // Text that is not an ISO date gives an invalid QDate, so paint draws nothing although the
    // base class keeps the text.
    d->shown = QDate::fromString(t, Qt::ISODate);
    GVXTableItem::setText(t);
}

void GVDateTableItem::setValue(const QDate& date)
{
    d->shown = d->value = date;
    GVXTableItem::setText(date.toString(Qt::ISODate));
}

QDate GVDateTableItem::getValue() const
{
    // While an editor is open its date counts, even before setContentFromEditor has stored it.
    if (auto* e = qobject_cast<GVXDateEdit*>(openEditor()))
        return e->date();
    return d->value;
}

void GVDateTableItem::paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    paintBackground(p, pal, r, selected);
    // Two pixels stay free on each side: a cell 100 wide leaves 96 for the text.
    p->drawText(QRect(2, 0, r.width() - 4, r.height()), Qt::AlignCenter, d->shown.toString(Qt::ISODate));
}
