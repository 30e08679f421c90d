/*
 * Gives a record cell its find editor, reads the choice back and paints the text.
 * performCreateEditor loads fields, table, unit and id into the widget and ties its activation
 * signals to noteChoice. setContentFromEditor later takes the foreign id together with the text of
 * the current row, so id and shown text change as a pair.
 */
#include "gvfindtableitemex.h"

#include "gvxfind.h"
#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

#include <QComboBox>
#include <QPainter>

GVFindTableItemEx::GVFindTableItemEx(GVXTableBase* table, EditType et)
    : GVXRecordTableItem(table, et)
{
}

QString GVFindTableItemEx::lookupQuery() const
{
    return GVXPickerLookup::prepareQuery(tableName(), GVXPickerLookup::splitFields(field()), {}, {});
}

QWidget* GVFindTableItemEx::performCreateEditor(bool inTable) const
{
    // Outside a table the widget has no parent and would be a window of its own, so it is hidden
    // explicitly.
    auto* w = new GVXFind(inTable && table() ? table()->viewport() : nullptr);
    if (!inTable)
        w->hide();
    w->setFields(field());
    w->setTableName(tableName());
    w->setUnitName(unitName());
    w->setAddActive(false);
    w->setNewActive(false);
    w->setAddButtons(true);
    w->setValue(id());
    // Typing and the list's activation are the user's choices; the editor's own handling of an
    // activation sets its choice before the note made after it.
    const auto note = [w](int row) { noteChoice(w, w->foreignId(), w->text(row)); };
    QObject::connect(w, &GVXFind::comboActivated, w, note);
    // The inner combo box is optional, and w as context object ends both connections with the
    // editor.
    if (auto* list = w->findChild<QComboBox*>())
        QObject::connect(list, qOverload<int>(&QComboBox::activated), w, note);
    return w;
}

void GVFindTableItemEx::setContentFromEditor(QWidget* w)
{
    if (auto* editor = qobject_cast<GVXFind*>(w))
        takeFromEditor(editor, editor->foreignId(), editor->text(editor->currentItem()));
}

void GVFindTableItemEx::paint(QPainter* p, const QPalette&, const QRect& r, bool)
{
    p->fillRect(r, QBrush(p->background().color(), Qt::SolidPattern));
    p->drawText(3, 15, displayText());
}

QTableWidgetItem* GVFindTableItemEx::clone() const
{
    auto* c = new GVFindTableItemEx(table(), editType());
    c->copyFrom(*this);
    return c;
}
