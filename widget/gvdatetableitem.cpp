#include "gvdbfield.h"
#include "gvdatetableitem.h"

#include "gvappwindow.h"
#include "gvxdateedit.h"
#include "gvxtablebase.h"

#include <QPainter>

GVDateTableItem::GVDateTableItem(GVXTableBase* table, EditType et, bool editable)
    : GVXTableItem(table, et), m_editable(editable)
{
    m_shown = m_value = GVAppWindow::getSystemDate();
    GVXTableItem::setText(m_shown.toString(Qt::ISODate));
}

GVDateTableItem::~GVDateTableItem() = default;

QWidget* GVDateTableItem::createEditor() const
{
    GVXTableBase* t = table();
    auto* e = new GVXDateEdit(t ? t->viewport() : nullptr);
    e->setEnabled(m_editable);
    if (t)
        QObject::connect(e, &GVXDateEdit::dateChanged, t, &GVXTableBase::doValueChanged);
    e->setDate(m_shown);
    m_editor = e;
    return e;
}

void GVDateTableItem::setContentFromEditor(QWidget* w)
{
    auto* e = qobject_cast<GVXDateEdit*>(w);
    if (!e) {
        GVXTableItem::setContentFromEditor(w);
        return;
    }
    m_shown = m_value = e->date();
    GVXTableItem::setText(m_shown.toString(Qt::ISODate));
}

void GVDateTableItem::setText(const QString& t)
{
    m_shown = QDate::fromString(t, Qt::ISODate);
    GVXTableItem::setText(t);
}

void GVDateTableItem::setValue(const QDate& d)
{
    m_shown = m_value = d;
    GVXTableItem::setText(d.toString(Qt::ISODate));
}

QDate GVDateTableItem::getValue() const
{
    if (auto* e = qobject_cast<GVXDateEdit*>(openEditor()))
        return e->date();
    return m_value;
}

void GVDateTableItem::paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    paintBackground(p, pal, r, selected);
    p->drawText(QRect(2, 0, r.width() - 4, r.height()), Qt::AlignCenter, m_shown.toString(Qt::ISODate));
}
