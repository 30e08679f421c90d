/*
 * Edits a cell's text as plain text and paints it wrapped. performCreateEditor loads the cell text
 * into the editor, and setContentFromEditor brings it back through setText.
 */
#include "gvtextedittableitemex.h"

#include "gvxtablebase.h"
#include "gvxtextedit.h"

#include <QPainter>

GVTextEditTableItemEx::GVTextEditTableItemEx(GVXTableBase* table, EditType et)
    : GVXTableItem(table, et)
{
}

GVTextEditTableItemEx::~GVTextEditTableItemEx() = default;

QWidget* GVTextEditTableItemEx::createEditor() const
{
    return performCreateEditor(true);
}

QWidget* GVTextEditTableItemEx::performCreateEditor(bool inTable) const
{
    auto* e = new GVXTextEdit(inTable && table() ? table()->viewport() : nullptr);
    e->setLineWidth(0);
    e->setFrameShadow(QFrame::Plain);
    e->setAcceptRichText(false);
    e->setPlainText(cellText());
    return e;
}

void GVTextEditTableItemEx::setContentFromEditor(QWidget* w)
{
    // A widget of another type leaves the cell's text unchanged.
    if (auto* e = qobject_cast<QTextEdit*>(w))
        setText(e->toPlainText());
}

void GVTextEditTableItemEx::paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    // Long texts wrap inside the cell.
    paintBackground(p, pal, r, selected);
    // Two pixels stay free on each side, so a cell 100 pixels wide wraps its text at 96.
    p->drawText(QRect(2, 0, r.width() - 4, r.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cellText());
}

QTableWidgetItem* GVTextEditTableItemEx::clone() const
{
    auto* c = new GVTextEditTableItemEx(table(), editType());
    c->setText(cellText());
    return c;
}
