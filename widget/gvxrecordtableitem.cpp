#include "gvxrecordtableitem.h"

#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

struct GVXRecordTableItem::Private
{
    QString kind;
    QString field;
    QString tableName;
    QString unitName;
    QString display;
    int id = -1;
    bool lookUp = true;
};

GVXRecordTableItem::GVXRecordTableItem(GVXTableBase* table, EditType et, const QString& kind)
    : GVXTableItem(table, et), d(std::make_unique<Private>())
{
    d->kind = kind;
}

GVXRecordTableItem::~GVXRecordTableItem() = default;

void GVXRecordTableItem::setField(const QString& field) { d->field = field; }
void GVXRecordTableItem::setTableName(const QString& tableName) { d->tableName = tableName; }
void GVXRecordTableItem::setUnitName(const QString& unitName) { d->unitName = unitName; }
QString GVXRecordTableItem::displayText() const { return d->display; }
QString GVXRecordTableItem::field() const { return d->field; }
QString GVXRecordTableItem::tableName() const { return d->tableName; }
QString GVXRecordTableItem::unitName() const { return d->unitName; }
int GVXRecordTableItem::id() const { return d->id; }

QString GVXRecordTableItem::text() const
{
    return QString::number(d->id, 10);
}

void GVXRecordTableItem::setText(const QString& text)
{
    d->id = text.toInt();
    if (d->lookUp) {
        // One hidden picker per column serves every cell the table fills in one go.
        QWidget* picker = GVXPickerLookup::sharedCellEditor(
            table(), col(), d->kind + QLatin1Char('|') + d->tableName + QLatin1Char('|') + d->field + QLatin1Char('|') + d->unitName,
            [this]() { return performCreateEditor(false); });
        if (picker)
            d->display = lookUpText(picker, d->id);
    }
    GVXTableItem::setText(d->display);
    if (table() && tableWidget())
        table()->updateCell(row(), col());
    d->lookUp = true;
}

QWidget* GVXRecordTableItem::createEditor() const
{
    return performCreateEditor(true);
}

void GVXRecordTableItem::takeChoice(const QString& display, int id)
{
    d->display = display;
    d->lookUp = false;
    setText(QString::number(id, 10));
}

void GVXRecordTableItem::copyFrom(const GVXRecordTableItem& other)
{
    *d = *other.d;
}
