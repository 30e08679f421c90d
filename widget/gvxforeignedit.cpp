/*
 * Keeps an editable combo and a key field in step, in both directions. Typed text runs
 * textChanged, which lists the values beginning with it and, on an exact value, passes the
 * record's id to the key through setForeignId. A change reported by the key runs idChanged, which
 * reads the record's text back into the combo. Two flags stop the directions from feeding each
 * other: busy covers the widget's own changes to the text, echoPending the key's answer to an id
 * sent from here.
 */
#include "gvxforeignedit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvsqlcursor.h"
#include "gvsqlquery.h"
#include "gvunit.h"
#include "gvwidgetregistry.h"
#include "gvxpickerlookup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

GV_REGISTER_WIDGET(GVXForeignEdit)

struct GVXForeignEdit::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* cbox = nullptr;
    QPushButton* list = nullptr;
    QPointer<GVDbField> field;
    // The key whose reports are connected at present, remembered so that a later binding can
    // disconnect it.
    QPointer<GVDbFieldForeignId> key;
    int foreignId = -1;
    // True while the code itself changes the combo; textChanged then returns at once instead of
    // querying.
    bool busy = false;
    // True from sending an id to the key until its report comes back, which idChanged then drops.
    bool echoPending = false;
};

GVXForeignEdit::GVXForeignEdit(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The builder sets cbox and list, so both connections below have to come after it.
    d->layout = GVXPickerLookup::buildComboWithList(this, d->cbox, d->list, 0);
    connect(d->list, &QPushButton::clicked, this, &GVXForeignEdit::popupStartList);
    connect(d->cbox, &QComboBox::editTextChanged, this, &GVXForeignEdit::textChanged);
}

GVXForeignEdit::~GVXForeignEdit() = default;

void GVXForeignEdit::popupStartList()
{
    d->cbox->setFocus();
}

int GVXForeignEdit::foreignId() const
{
    return d->foreignId;
}

void GVXForeignEdit::setForeignId(int id)
{
    d->foreignId = id;
    // Set before the key is told, because its report can arrive while the call is still running.
    // Without the flag idChanged would rebuild the list in the middle of textChanged's loop and
    // clear busy too early.
    d->echoPending = true;
    if (d->field && d->field->joinField())
        d->field->joinField()->setForeignId(id);
    else
        d->echoPending = false;
}

void GVXForeignEdit::setStoredForeignId(int id)
{
    d->foreignId = id;
}

void GVXForeignEdit::setDbField(GVDbField* field)
{
    d->field = field;
    if (!field)
        return;
    GVDbFieldForeignId* key = field->joinField();
    // When the widget moves to a field with another key, reports of the former key must no longer
    // change the shown text.
    if (d->key && d->key != key)
        disconnect(d->key, &GVDbFieldForeignId::idChanged, this, &GVXForeignEdit::idChanged);
    d->key = key;
    if (key)
        connect(key, &GVDbFieldForeignId::idChanged, this, &GVXForeignEdit::idChanged, Qt::UniqueConnection);
}

void GVXForeignEdit::setText(const QString& txt)
{
    // Text set by the form is only shown: no lookup runs and foreignId stays as it was.
    d->busy = true;
    d->cbox->setEditText(txt);
    d->busy = false;
}

QString GVXForeignEdit::getText() const
{
    return d->cbox->currentText();
}

void GVXForeignEdit::textChanged(const QString& val)
{
    if (d->busy)
        return;
    // Typing reaches here however the form was set up: without a field or its unit there is
    // nothing to look up, and the text simply stays as typed.
    if (!d->field) {
        GV_TRACE(QStringLiteral("GVXForeignEdit::textChanged, dbf not set!"));
        return;
    }
    GVUnit* unit = GVAppWindow::getUnit(d->field->foreignUnitName());
    if (!unit) {
        GV_TRACE(QStringLiteral("GVXForeignEdit::textChanged, field: %1 UNIT not found").arg(d->field->fieldName()));
        return;
    }
    d->busy = true;
    const QString column = d->field->foreignFieldName();
    // The pattern ends in a wildcard, so for "Oslo" both "Oslo" (id 7) and "Oslo Nord" (id 12) are
    // offered. Only the first equals the text, so 7 goes to the key.
    GVSqlQuery q(QStringLiteral("SELECT ") + column + QStringLiteral(", ID FROM ") + unit->tableName()
                 + QStringLiteral(" WHERE ") + column + QStringLiteral(" LIKE ") + GVSqlCursor::quote(val + QLatin1Char('%'))
                 + QLatin1Char(';'));
    // Red stands for text that names no record; it turns black only when a row equals the text
    // exactly, case included.
    GVXPickerLookup::paintText(d->cbox, Qt::red);
    // Read before the refill, which moves the cursor; otherwise typing in the middle of a word
    // would jump to another place.
    const int cursor = d->cbox->lineEdit() ? d->cbox->lineEdit()->cursorPosition() : 0;
    d->cbox->clear();
    // The typed text becomes row 0 and the current row, so the box goes on showing what the user
    // typed above the values found.
    d->cbox->insertItem(0, val);
    d->cbox->setCurrentIndex(0);
    while (q.isActive() && q.next()) {
        const QString text = q.value(0).toString();
        d->cbox->addItem(text);
        // The loop does not stop at a match: if several records share the value, the last one read
        // is the one chosen.
        if (text == val) {
            setForeignId(q.value(1).toInt());
            GVXPickerLookup::paintText(d->cbox, Qt::black);
        }
    }
    if (d->cbox->lineEdit())
        d->cbox->lineEdit()->setCursorPosition(cursor);
    d->busy = false;
}

void GVXForeignEdit::idChanged(int id)
{
    if (d->echoPending) {
        d->echoPending = false;
        return;
    }
    if (!d->field)
        GV_FATAL("GVXForeignEdit::idChanged, dbf not set!");
    // Taken over before the query, so the id is kept even if no record is found for it.
    d->foreignId = id;
    d->busy = true;
    GVUnit* unit = GVAppWindow::getUnit(d->field->foreignUnitName());
    if (!unit)
        GV_FATAL(QStringLiteral("GVXForeignEdit::idChanged, field: %1 UNIT not found").arg(d->field->fieldName()));
    const QString column = d->field->foreignFieldName();
    GVSqlQuery q(QStringLiteral("SELECT ") + column + QStringLiteral(", ID FROM ") + unit->tableName()
                 + QStringLiteral(" WHERE ID=") + QString::number(id) + QLatin1Char(';'));
    // clear() also empties the edit line, so the text is saved first and put back when the id
    // yields no row.
    const QString shown = d->cbox->currentText();
    d->cbox->clear();
    while (q.isActive() && q.next())
        d->cbox->addItem(q.value(0).toString());
    if (d->cbox->count() > 0)
        d->cbox->setCurrentIndex(0);
    else
        d->cbox->setEditText(shown);
    d->busy = false;
}

// The item's data value is the shown text; the id travels through the join field and foreignId().
QVariant GVXForeignEdit::dataValue() const { return QVariant(getText()); }
void GVXForeignEdit::setDataValue(const QVariant& value) { setText(value.toString()); }
void GVXForeignEdit::setDataField(GVDbField* field) { setDbField(field); }
GVDbField* GVXForeignEdit::dataField() const { return d->field; }
void GVXForeignEdit::setDataReadOnly(bool readOnly) { d->cbox->setEnabled(!readOnly); d->list->setEnabled(!readOnly); }
bool GVXForeignEdit::isDataReadOnly() const { return !d->cbox->isEnabled(); }
