#include "gvxrecordtableitem.h"

#include "gvxpickerlookup.h"
#include "gvxtablebase.h"

#include <QVariant>
#include <QWidget>

namespace {
// The user's last choice in an editor, kept on the editor: it lives exactly as long.
const char* const kChosenId = "gvChosenId";
const char* const kChosenText = "gvChosenText";
} // namespace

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

void GVXRecordTableItem::noteChoice(QWidget* editor, int id, const QString& display)
{
    editor->setProperty(kChosenId, id);
    editor->setProperty(kChosenText, display);
}

void GVXRecordTableItem::takeFromEditor(const QWidget* editor, int id, const QString& display)
{
    if (id < 1) {
        const QVariant chosen = editor->property(kChosenId);
        // A record chosen there and deleted since: the save names it.
        if (chosen.isValid() && chosen.toInt() > 0) {
            takeChoice(editor->property(kChosenText).toString(), chosen.toInt());
            return;
        }
        // The user chose nothing (the cell's record may be gone, for the save to say so), or none
        // in a cell that names none.
        if (!chosen.isValid() || d->id < 1)
            return;
    }
    takeChoice(display, id);
}

void GVXRecordTableItem::copyFrom(const GVXRecordTableItem& other)
{
    *d = *other.d;
}
