#include "gvfindcomboboxtableitem.h"

#include "gvxfindcombobox.h"
#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

#include <QComboBox>
#include <QPainter>

struct GVFindComboBoxTableItem::Private
{
    QString field;
    QString tableName;
    QString unitName;
    QString display;
    int id = -1;
    bool lookUp = true;
};

GVFindComboBoxTableItem::GVFindComboBoxTableItem(GVXTableBase* table, EditType et)
    : GVXTableItem(table, et), d(std::make_unique<Private>())
{
}

GVFindComboBoxTableItem::~GVFindComboBoxTableItem() = default;

void GVFindComboBoxTableItem::setField(const QString& field) { d->field = field; }
void GVFindComboBoxTableItem::setTableName(const QString& tableName) { d->tableName = tableName; }
void GVFindComboBoxTableItem::setUnitName(const QString& unitName) { d->unitName = unitName; }
QString GVFindComboBoxTableItem::displayText() const { return d->display; }

QString GVFindComboBoxTableItem::text() const
{
    return QString::number(d->id, 10);
}

void GVFindComboBoxTableItem::setText(const QString& text)
{
    d->id = text.toInt();
    if (d->lookUp) {
        auto* editor = static_cast<GVXFindComboBox*>(GVXPickerLookup::sharedCellEditor(
            table(), col(), QStringLiteral("combo|") + d->tableName + QLatin1Char('|') + d->field + QLatin1Char('|') + d->unitName,
            [this]() { return performCreateEditor(false); }));
        if (editor) {
            editor->setRow(0);
            editor->setId(d->id);
            d->display = editor->text(editor->getRow());
        }
    }
    GVXTableItem::setText(d->display);
    if (table() && tableWidget())
        table()->updateCell(row(), col());
    d->lookUp = true;
}

QWidget* GVFindComboBoxTableItem::createEditor() const
{
    return performCreateEditor(true);
}

QWidget* GVFindComboBoxTableItem::performCreateEditor(bool inTable) const
{
    auto* w = new GVXFindComboBox(inTable && table() ? table()->viewport() : nullptr);
    if (!inTable)
        w->hide();
    w->setFields(d->field);
    w->setTableName(d->tableName);
    w->setUnitName(d->unitName);
    w->setAddVisible(false);
    w->setNewVisible(false);
    w->setFindVisible(true);
    w->setEditable(false);
    w->setEmptyLine(false);
    w->getCbox()->setFocusPolicy(Qt::NoFocus);
    w->setFocusProxy(nullptr);
    w->setId(d->id);
    return w;
}

void GVFindComboBoxTableItem::setContentFromEditor(QWidget* w)
{
    auto* editor = qobject_cast<GVXFindComboBox*>(w);
    if (!editor)
        return;
    d->display = editor->text(editor->getRow());
    d->lookUp = false;
    setText(QString::number(editor->getId(), 10));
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
    p->drawText(3, 15, d->display);
}

QTableWidgetItem* GVFindComboBoxTableItem::clone() const
{
    auto* c = new GVFindComboBoxTableItem(table(), editType());
    *c->d = *d;
    return c;
}
