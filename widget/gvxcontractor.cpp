/*
 * Keeps a contractor id in step with a combo box of symbols and a bound field. An id arrives
 * through setValue, used by code, the find request and a find window, or through filterCombo,
 * which runs when the edit text changes. Both pass it on to the field through contractorSelected.
 * The shared busy flag keeps refills made by the code from being taken for typing, so it must be
 * set around every change of the combo.
 */
#include "gvxcontractor.h"

#include "findrequest.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvfindwindow.h"
#include "gvsqlcursor.h"
#include "gvsqlquery.h"
#include "gvunit.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"
#include "gvxpickerlookup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

GV_REGISTER_WIDGET(GVXContractor)

namespace {
const char* const unitName = "CONTRACTOR";
}

struct GVXContractor::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* cbox = nullptr;
    QPushButton* list = nullptr;
    QPointer<GVDbField> field;
    // True while the code changes the combo; filterCombo then returns at once.
    bool busy = false;
    // -1 means no contractor: it is the start value and the result of a search without an exact
    // match.
    int foreignId = -1;
};

GVXContractor::GVXContractor(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->layout = GVXPickerLookup::buildComboWithList(this, d->cbox, d->list, 1);
    d->list->setFocusPolicy(Qt::NoFocus);
    connect(d->cbox, &QComboBox::editTextChanged, this, &GVXContractor::filterCombo);
    connect(d->list, &QPushButton::clicked, this, &GVXContractor::selectContractor);
}

GVXContractor::~GVXContractor() = default;

void GVXContractor::popupDictionaryEdit()
{
    d->cbox->setFocus();
}

int GVXContractor::foreignId() const
{
    return d->foreignId;
}

void GVXContractor::setForeignId(int id)
{
    contractorSelected(id);
}

// Loads the symbols of the records that match the filter and returns the combo row of id, or -1 if
// the unit is missing or id is not among them. Row 0 is an empty entry, so a found record sits at
// 1 or higher: for the second record read, the count is 3 after adding it and the result is 2.
int GVXContractor::fill(const QString& filter, int id)
{
    d->busy = true;
    GVUnit* unit = GVAppWindow::getUnit(QString::fromLatin1(unitName));
    if (!unit) {
        d->busy = false;
        return -1;
    }
    GVRefCounter<GVSqlCursor> cursor = unit->createSqlCursor();
    const QString t = unit->tableName();
    d->cbox->clear();
    d->cbox->addItem(QString());
    int position = -1;
    if (cursor.get() && cursor->select(filter)) {
        while (cursor->next()) {
            d->cbox->addItem(cursor->value(t + QStringLiteral(".SYMBOL")).toString());
            if (cursor->value(t + QStringLiteral(".ID")).toInt() == id)
                position = d->cbox->count() - 1;
        }
    }
    d->busy = false;
    return position;
}

int GVXContractor::fillBasicList(int id)
{
    return fill(QStringLiteral("BASIC_LIST=1"), id);
}

int GVXContractor::fillCombos(int id)
{
    return fill(QString(), id);
}

void GVXContractor::setDbField(GVDbField* field, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = field;
    if (!field)
        return;
    field->setWidget(this);
    GVXBinding::listen(field, this);
    // The returned row is ignored: binding a field loads the short list but selects no record.
    fillBasicList(0);
}

// Loads the short list if it contains the id, otherwise all contractors, so that the symbol can be
// found. An id found in neither is still stored and sent to the field, while the combo shows the
// empty row 0. Without the unit the combo is left empty and the former id stays.
void GVXContractor::setValue(int id)
{
    d->busy = true;
    d->cbox->clear();
    GVUnit* unit = GVAppWindow::getUnit(QString::fromLatin1(unitName));
    if (!unit) {
        d->busy = false;
        return;
    }
    const QString t = unit->tableName();
    bool inBasicList = false;
    GVRefCounter<GVSqlCursor> cursor = unit->createSqlCursor();
    if (cursor.get() && cursor->select(t + QStringLiteral(".BASIC_LIST=1 AND ") + t + QStringLiteral(".ID=") + QString::number(id)))
        inBasicList = cursor->next();
    const int position = inBasicList ? fillBasicList(id) : fillCombos(id);
    // fill has cleared the flag on its way out; without setting it again, the next line would
    // start a search through filterCombo.
    d->busy = true;
    d->cbox->setCurrentIndex(position < 0 ? 0 : position);
    // Must be stored before valueChanged, which ignores its argument and sends d->foreignId.
    d->foreignId = id;
    valueChanged(id);
    d->busy = false;
}

int GVXContractor::getValue() const
{
    return d->foreignId;
}

void GVXContractor::selectContractor()
{
    GVUnit* unit = GVAppWindow::getUnit(QString::fromLatin1(unitName));
    if (!unit)
        return;
    auto* request = GVXPickerLookup::FindRequest::open(unit, this, d->foreignId, QStringList(), QStringList());
    connect(request, &GVXPickerLookup::FindRequest::chosen, this, &GVXContractor::setValue);
}

void GVXContractor::setFindWindowMode(GVFindWindow* fw)
{
    if (!fw)
        return;
    // Removing an earlier connection first keeps a repeated call for the same window from running
    // setValue twice per record.
    disconnect(fw, &GVFindWindow::currentRecordSelected, this, &GVXContractor::setValue);
    connect(fw, &GVFindWindow::currentRecordSelected, this, &GVXContractor::setValue);
}

void GVXContractor::valueChanged(int)
{
    contractorSelected(d->foreignId);
}

void GVXContractor::contractorSelected(int id)
{
    if (d->field)
        d->field->setValue(QVariant(id), d->field->fieldName(), GVXBinding::dialogOf(this));
}

// Lists every contractor whose symbol contains the text, ignoring case, below the typed text in
// row 0. An id is taken only if a symbol equals the text exactly, case included: "abc" may list
// "ABC" and "abcd", but neither sets the id. Until an exact match turns up the text is red.
void GVXContractor::filterCombo(const QString& text)
{
    if (d->busy)
        return;
    // Unbound, the search still runs; there is only no field to tell.
    if (!d->field)
        GV_TRACE(QStringLiteral("GVXForeignEdit::textChanged, dbf not set!"));
    d->busy = true;
    GVUnit* unit = GVAppWindow::getUnit(QString::fromLatin1(unitName));
    if (!unit) {
        d->busy = false;
        return;
    }
    const QString t = unit->tableName();
    // Both sides upper-cased by the database, which also knows the Polish letters.
    const QString pattern = GVSqlQuery::quote(text);
    GVRefCounter<GVSqlCursor> cursor = unit->createSqlCursor();
    GVXPickerLookup::paintText(d->cbox, Qt::red);
    // Refilling the combo moves the text cursor, so its position is saved here and put back at the
    // end; otherwise typing in the middle of a word would jump.
    const int pos = d->cbox->lineEdit() ? d->cbox->lineEdit()->cursorPosition() : 0;
    d->cbox->clear();
    d->cbox->insertItem(0, text);
    d->cbox->setCurrentIndex(0);
    d->foreignId = -1;
    if (cursor.get()
        && cursor->select(QStringLiteral("UPPER(") + t + QStringLiteral(".SYMBOL) like UPPER('%") + pattern + QStringLiteral("%')"))) {
        while (cursor->next()) {
            const QString value = cursor->value(t + QStringLiteral(".SYMBOL")).toString();
            d->cbox->addItem(value);
            if (value == text) {
                d->foreignId = cursor->value(t + QStringLiteral(".ID")).toInt();
                contractorSelected(d->foreignId);
                GVXPickerLookup::paintText(d->cbox, Qt::black);
            }
        }
    }
    // Without an exact match the field gets -1, so it does not keep the id that belonged to an
    // earlier text.
    if (d->foreignId == -1)
        contractorSelected(-1);
    if (d->cbox->lineEdit())
        d->cbox->lineEdit()->setCursorPosition(pos);
    d->busy = false;
}

void GVXContractor::dbFieldValueChanged(QVariant value, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        d->foreignId = value.toInt();
}

QVariant GVXContractor::dataValue() const { return QVariant(getValue()); }
void GVXContractor::setDataValue(const QVariant& value) { setValue(value.toInt()); }
void GVXContractor::setDataField(GVDbField* field) { setDbField(field, GVAppWindow::get()); }
GVDbField* GVXContractor::dataField() const { return d->field; }
void GVXContractor::setDataReadOnly(bool readOnly) { d->cbox->setEnabled(!readOnly); d->list->setEnabled(!readOnly); }
// Also true while a parent widget is disabled, since Qt disables the children along with it.
bool GVXContractor::isDataReadOnly() const { return !d->cbox->isEnabled(); }
