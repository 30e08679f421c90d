/*
 * Shows one column of a foreign table in a visible combo and keeps the matching ids, as text, in a
 * hidden one; a row has the same position in both. Binding a field reads the table and chooses the
 * first row. After that a user's pick goes through setForeignId, which turns the position into an
 * id and hands it to the field's join field. setValue goes the other way, from a stored id to a
 * position, and tells the join field nothing.
 */
#include "gvxforeigncombo.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvsqlquery.h"
#include "gvunit.h"
#include "gvwidgetregistry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>

GV_REGISTER_WIDGET(GVXForeignCombo)

struct GVXForeignCombo::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* cbox = nullptr;
    // Never shown: row n holds the id of row n in cbox, so the two must be cleared and filled
    // together.
    QComboBox* idCbox = nullptr;
    QPointer<GVDbField> field;
    // -1 until a field is bound or a value is set; 0 once a position outside the list was asked
    // for.
    int foreignId = -1;
};

GVXForeignCombo::GVXForeignCombo(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->cbox = new QComboBox(this);
    d->cbox->setObjectName(QStringLiteral("cbox"));
    d->cbox->setEditable(false);
    d->idCbox = new QComboBox(this);
    d->idCbox->setObjectName(QStringLiteral("idCbox"));
    d->idCbox->hide();
    d->layout->addWidget(d->cbox, 1);
    setFocusProxy(d->cbox);
}

GVXForeignCombo::~GVXForeignCombo() = default;

void GVXForeignCombo::popupStartList()
{
    d->cbox->setFocus();
}

int GVXForeignCombo::foreignId() const
{
    return d->foreignId;
}

// Takes a row position, not an id. With ids 4 and 9 listed, position 1 stores 9, while -1 or 2
// stores 0.
void GVXForeignCombo::setForeignId(int position)
{
    d->idCbox->setCurrentIndex(position);
    d->foreignId = position >= 0 && position < d->idCbox->count() ? d->idCbox->itemText(position).toInt() : 0;
    if (d->field && d->field->joinField())
        d->field->joinField()->setForeignId(d->foreignId);
}

void GVXForeignCombo::setValue(int id)
{
    d->foreignId = id;
    // The lists show the record the form loaded, so the user sees what a save keeps; nothing is
    // announced, the key field already holds the stored id.
    const int pos = d->idCbox->findText(QString::number(id));
    // An id that is not listed gives -1, so both combos show no choice while foreignId still keeps
    // the id. setCurrentIndex does not emit activated, so setForeignId is not run.
    d->idCbox->setCurrentIndex(pos);
    d->cbox->setCurrentIndex(pos);
}

void GVXForeignCombo::setDbField(GVDbField* field, GVAppWindow* app)
{
    GVAppWindow::set(app);
    if (!field)
        GV_FATAL("GVXForeignCombo::idChanged, dbf not set!");
    d->field = field;
    GVUnit* unit = GVAppWindow::getUnit(field->foreignUnitName());
    if (!unit)
        GV_FATAL(QStringLiteral("GVXForeignCombo::idChanged, field: %1 UNIT not found").arg(field->fieldName()));
    GVSqlQuery q(QStringLiteral("SELECT ID,") + field->foreignFieldName() + QStringLiteral(", ID FROM ") + unit->tableName());
    d->cbox->clear();
    d->idCbox->clear();
    while (q.isActive() && q.next()) {
        d->idCbox->addItem(q.value(0).toString());
        d->cbox->addItem(q.value(1).toString());
    }
    d->idCbox->setCurrentIndex(0);
    d->cbox->setCurrentIndex(0);
    // Hands the first row's id, or 0 for an empty list, to the join field. A stored id must
    // therefore be set after the binding, or this would replace it.
    setForeignId(0);
    // Binding again must not make one pick run the slot twice.
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXForeignCombo::setForeignId, Qt::UniqueConnection);
}

void GVXForeignCombo::setText(const QString&)
{
}

QString GVXForeignCombo::getText() const
{
    return d->cbox->currentText();
}

void GVXForeignCombo::idChanged(int)
{
}

QVariant GVXForeignCombo::dataValue() const { return QVariant(foreignId()); }
void GVXForeignCombo::setDataValue(const QVariant& value) { setValue(value.toInt()); }
void GVXForeignCombo::setDataField(GVDbField* field) { setDbField(field, GVAppWindow::get()); }
GVDbField* GVXForeignCombo::dataField() const { return d->field; }
void GVXForeignCombo::setDataReadOnly(bool readOnly) { d->cbox->setEnabled(!readOnly); }
bool GVXForeignCombo::isDataReadOnly() const { return !d->cbox->isEnabled(); }
