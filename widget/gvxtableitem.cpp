/*
 * Keeps a cell's text in the item's display role and supplies the default editing and painting.
 * The delegate asks createEditor for a widget, later hands it to setContentFromEditor, and calls
 * paint to draw. Both editing defaults work with a QLineEdit, so a subclass with another kind of
 * editor must override the two together.
 */
#include "gvxtableitem.h"

#include "gvxtablebase.h"

#include <QLineEdit>
#include <QPainter>

GVXTableItem::GVXTableItem(GVXTableBase* table, EditType et, const QString& text)
    : QTableWidgetItem(QTableWidgetItem::UserType), m_table(table), m_editType(et)
{
    QTableWidgetItem::setData(Qt::DisplayRole, text);
}

GVXTableItem::~GVXTableItem() = default;

QString GVXTableItem::cellText() const
{
    return QTableWidgetItem::data(Qt::DisplayRole).toString();
}

QString GVXTableItem::text() const
{
    return cellText();
}

void GVXTableItem::setText(const QString& text)
{
    QTableWidgetItem::setData(Qt::DisplayRole, text);
}

QWidget* GVXTableItem::createEditor() const
{
    auto* e = new QLineEdit(m_table ? m_table->viewport() : nullptr);
    e->setFrame(false);
    e->setText(cellText());
    return e;
}

void GVXTableItem::setContentFromEditor(QWidget* w)
{
    if (auto* le = qobject_cast<QLineEdit*>(w))
        setText(le->text());
}

void GVXTableItem::paintBackground(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    // The painter is already moved to the cell's corner, hence 0, 0. The pen set below stays in
    // force for the text drawn afterwards.
    p->fillRect(0, 0, r.width(), r.height(),
                selected ? pal.brush(QPalette::Highlight) : pal.brush(QPalette::Base));
    p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
}

void GVXTableItem::paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    paintBackground(p, pal, r, selected);
    // A cell 100 pixels wide gives the text 96, with 2 free on each side.
    p->drawText(QRect(2, 0, r.width() - 4, r.height()), Qt::AlignLeft | Qt::AlignVCenter, cellText());
}

QTableWidgetItem* GVXTableItem::clone() const
{
    // A subclass that does not override clone() is copied as a plain GVXTableItem.
    auto* c = new GVXTableItem(m_table, m_editType, cellText());
    c->m_replaceable = m_replaceable;
    return c;
}

QWidget* GVXTableItem::openEditor() const
{
    // Until the item is placed in a table it has no row or column to look up.
    if (!m_table || !tableWidget())
        return nullptr;
    return m_table->cellWidget(row(), column());
}
