#include "gvfindtableitemex.h"

#include "gvxfind.h"
#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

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
    return w;
}

void GVFindTableItemEx::setContentFromEditor(QWidget* w)
{
    if (auto* editor = qobject_cast<GVXFind*>(w))
        takeChoice(editor->text(editor->currentItem()), editor->foreignId());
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
