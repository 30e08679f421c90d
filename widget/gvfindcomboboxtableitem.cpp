/*
 * Shows a record picked from another table in a cell and edits it with a find combo box. The
 * table, field and unit names kept by the base class feed both the lookup query and the editor,
 * and the chosen id and text come back through takeFromEditor.
 */
#include "gvfindcomboboxtableitem.h"

#include "gvappwindow.h"
#include "gvxfindcombobox.h"
#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

#include <QComboBox>
#include <QPainter>

GVFindComboBoxTableItem::GVFindComboBoxTableItem(GVXTableBase* table, EditType et)
    : GVXRecordTableItem(table, et)
{
}

QString GVFindComboBoxTableItem::lookupQuery() const
{
    return GVXPickerLookup::comboQuery(tableName(), GVXPickerLookup::splitFields(field()), {}, {},
                                       GVAppWindow::getUnit(unitName()));
}

QWidget* GVFindComboBoxTableItem::performCreateEditor(bool inTable) const
{
    // Outside a table the editor has no parent, so it is hidden to keep it from appearing as a
    // window of its own.
    auto* w = new GVXFindComboBox(inTable && table() ? table()->viewport() : nullptr);
    if (!inTable)
        w->hide();
    w->setFields(field());
    w->setTableName(tableName());
    w->setUnitName(unitName());
    w->setAddVisible(false);
    w->setNewVisible(false);
    w->setFindVisible(true);
    w->setEditable(false);
    w->getCbox()->setFocusPolicy(Qt::NoFocus);
    w->setFocusProxy(nullptr);
    w->setId(id());
    // A cell that holds a listed record offers records only. One that holds none starts on the
    // empty line, so that leaving it chooses nothing.
    if (id() > 0 && w->getId() == id())
        w->setEmptyLine(false);
    // The handler captures the editor and not the cell, and the connection ends with the editor.
    QObject::connect(w, &GVXFindComboBox::valueChanged, w,
                     [w](int chosen, int, const QString& text) { noteChoice(w, chosen, text); });
    return w;
}

void GVFindComboBoxTableItem::setContentFromEditor(QWidget* w)
{
    auto* editor = qobject_cast<GVXFindComboBox*>(w);
    // A widget of another type leaves the cell as it was.
    if (!editor)
        return;
    takeFromEditor(editor, editor->getId(), editor->text(editor->getRow()));
}

void GVFindComboBoxTableItem::paint(QPainter* p, const QPalette&, const QRect& r, bool selected)
{
    if (selected) {
        p->setPen(QPen(QColor(255, 255, 255), 0, Qt::SolidLine));
        p->setBrush(QBrush(QColor(0, 0, 0), Qt::SolidPattern));
    } else {
        p->setPen(QPen(Qt::black));
        p->setBrush(QBrush(Qt::white));
    }
    p->fillRect(r, p->brush());
    // The text baseline is fixed 15 pixels down, whatever the row height.
    p->drawText(3, 15, displayText());
}

QTableWidgetItem* GVFindComboBoxTableItem::clone() const
{
    auto* c = new GVFindComboBoxTableItem(table(), editType());
    c->copyFrom(*this);
    return c;
}
