#include "gvfindtableitemex.h"

#include "gvxfind.h"
#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

#include <QPainter>

struct GVFindTableItemEx::Private
{
    QString field;
    QString tableName;
    QString unitName;
    QString display;
    int id = -1;
    bool lookUp = true;
};

GVFindTableItemEx::GVFindTableItemEx(GVXTableBase* table, EditType et)
    : GVXTableItem(table, et), d(std::make_unique<Private>())
{
}

GVFindTableItemEx::~GVFindTableItemEx() = default;

void GVFindTableItemEx::setField(const QString& field) { d->field = field; }
void GVFindTableItemEx::setTableName(const QString& tableName) { d->tableName = tableName; }
void GVFindTableItemEx::setUnitName(const QString& unitName) { d->unitName = unitName; }
QString GVFindTableItemEx::displayText() const { return d->display; }

QString GVFindTableItemEx::text() const
{
    return QString::number(d->id, 10);
}

void GVFindTableItemEx::setText(const QString& text)
{
    d->id = text.toInt();
    if (d->lookUp) {
        // One hidden editor per column serves every cell the table fills in one go.
        auto* editor = static_cast<GVXFind*>(GVXPickerLookup::sharedCellEditor(
            table(), col(), QStringLiteral("find|") + d->tableName + QLatin1Char('|') + d->field + QLatin1Char('|') + d->unitName,
            [this]() { return performCreateEditor(false); }));
        if (editor) {
            editor->setCurrentItem(0);
            editor->setValue(d->id);
            d->display = editor->getText();
        }
    }
    GVXTableItem::setText(d->display);
    if (table() && tableWidget())
        table()->updateCell(row(), col());
    d->lookUp = true;
}

QWidget* GVFindTableItemEx::createEditor() const
{
    return performCreateEditor(true);
}

QWidget* GVFindTableItemEx::performCreateEditor(bool inTable) const
{
    auto* w = new GVXFind(inTable && table() ? table()->viewport() : nullptr);
    if (!inTable)
        w->hide();
    w->setFields(d->field);
    w->setTableName(d->tableName);
    w->setUnitName(d->unitName);
    w->setAddActive(false);
    w->setNewActive(false);
    w->setAddButtons(true);
    w->setValue(d->id);
    return w;
}

void GVFindTableItemEx::setContentFromEditor(QWidget* w)
{
    auto* editor = qobject_cast<GVXFind*>(w);
    if (!editor)
        return;
    d->display = editor->text(editor->currentItem());
    d->lookUp = false;
    setText(QString::number(editor->foreignId(), 10));
}

void GVFindTableItemEx::paint(QPainter* p, const QPalette&, const QRect& r, bool)
{
    p->fillRect(r, QBrush(p->background().color(), Qt::SolidPattern));
    p->drawText(3, 15, d->display);
}

QTableWidgetItem* GVFindTableItemEx::clone() const
{
    auto* c = new GVFindTableItemEx(table(), editType());
    *c->d = *d;
    return c;
}
