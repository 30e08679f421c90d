#include "gvxrecordtableitem.h"

#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

struct GVXRecordTableItem::Private
{
    QString field;
    QString tableName;
    QString unitName;
    QString display;
    int id = -1;
    bool lookUp = true;
};

GVXRecordTableItem::GVXRecordTableItem(GVXTableBase* table, EditType et)
    : GVXTableItem(table, et), d(std::make_unique<Private>())
{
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
    // The picker's rows are read once a turn for every cell of the grid and every picker.
    if (d->lookUp)
        d->display = GVXPickerLookup::cellText(lookupQuery(), int(GVXPickerLookup::splitFields(d->field).size()), d->id);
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
