/*
 * Lists the records of one unit in a combo box and passes the chosen record's ID to a bound field.
 * IDs from code or a find window come in through setValue, typed text through filterCombo, and
 * binding starts with fillBasicList; these paths end in contractorSelected, which writes the
 * field. Their queries use a cursor made by the unit, narrowed by rewriteClauses before select.
 * They share foreignId, the current choice, and busy, which keeps the combo's own text changes
 * from starting a search. Unit and column names must be set before the first fill.
 */
#include "gvxdataselect.h"

#include "findrequest.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvfindwindow.h"
#include "gvsqlquery.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"
#include "gvxpickerlookup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

GV_REGISTER_WIDGET(GVXDataSelect)

struct GVXDataSelect::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* cbox = nullptr;
    QPushButton* list = nullptr;
    // Turns null by itself when the field object is destroyed, so the null checks before each use
    // also cover a field that went first.
    QPointer<GVDbField> field;
    // True while code rewrites the combo; filterCombo returns at once then.
    bool busy = false;
    // True from opening a find window until setValue runs, so that closing it can tell a choice
    // from a cancel.
    bool findWindowPending = false;
    QString fldName;
    QString fld2Name;
    QString unitName;
    QStringList whereClauses;
    QStringList fromClauses;
    bool basicList = false;
    // -1 means that no record matches, as before the first fill or after typing an unknown text.
    int foreignId = -1;
};

GVXDataSelect::GVXDataSelect(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Creates the combo and the button and stores them in the two pointers, so it must run before
    // the connects below.
    d->layout = GVXPickerLookup::buildComboWithList(this, d->cbox, d->list, 1);
    connect(d->cbox, &QComboBox::editTextChanged, this, &GVXDataSelect::filterCombo);
    connect(d->list, &QPushButton::clicked, this, &GVXDataSelect::selectContractor);
}

// Defaulted here and not in the header, since Private is complete only in this file.
GVXDataSelect::~GVXDataSelect() = default;

QString GVXDataSelect::getFieldName() const { return d->fldName; }
void GVXDataSelect::setFieldName(const QString& v) { d->fldName = v; }
QString GVXDataSelect::getField2Name() const { return d->fld2Name; }
void GVXDataSelect::setField2Name(const QString& v) { d->fld2Name = v; }
bool GVXDataSelect::getBasicList() const { return d->basicList; }
void GVXDataSelect::setBasicList(bool v) { d->basicList = v; }
QString GVXDataSelect::getUnitName() const { return d->unitName; }
void GVXDataSelect::setUnitName(const QString& v) { d->unitName = v; }
void GVXDataSelect::addWhereClause(const QString& s) { d->whereClauses << s; }
void GVXDataSelect::addFromClause(const QString& s) { d->fromClauses << s; }

void GVXDataSelect::clearAdditionalClauses()
{
    // Affects later queries only; the rows already in the combo stay until the next fill.
    d->fromClauses.clear();
    d->whereClauses.clear();
}

// Adds to whatever the cursor already holds and replaces nothing, so it has to run before select
// or refresh. The WHERE parts are joined with AND, so each one narrows the result further. A null
// cursor is ignored.
void GVXDataSelect::rewriteClauses(GVSqlSelectCursor* cursor)
{
    if (!cursor)
        return;
    for (const QString& f : std::as_const(d->fromClauses))
        cursor->addFromClause(f);
    for (const QString& w : std::as_const(d->whereClauses))
        cursor->addWhereClause(w, GVSqlAnd);
}

void GVXDataSelect::popupDictionaryEdit()
{
    d->cbox->setFocus();
}

int GVXDataSelect::foreignId() const
{
    return d->foreignId;
}

void GVXDataSelect::setForeignId(int id)
{
    contractorSelected(id);
}

int GVXDataSelect::fillBasicList(int id)
{
    return fillBasicList(id, false);
}

// Rebuilds the list and makes id the current choice, even when no row has it: the combo then shows
// the blank row and -1 is returned, but foreignId and the field still get id. With all set, the
// BASIC_LIST condition is left out. An unknown unit returns -1 before the combo or the field is
// touched.
int GVXDataSelect::fillBasicList(int id, bool all)
{
    d->busy = true;
    GVUnit* unit = GVAppWindow::getUnit(d->unitName);
    if (!unit) {
        d->busy = false;
        return -1;
    }
    std::unique_ptr<GVSqlSelectCursor> cursor(unit->createSqlSelectCursor());
    const QString t = unit->tableName();
    d->cbox->clear();
    d->cbox->addItem(QString());
    int position = -1;
    if (cursor) {
        rewriteClauses(cursor.get());
        if (cursor->select(!all && d->basicList ? QStringLiteral("BASIC_LIST=1") : QString())) {
            while (cursor->next()) {
                // Names carry the table prefix, which keeps them distinct when added FROM clauses
                // bring in other tables.
                QString text = cursor->value(t + QLatin1Char('.') + d->fldName).toString();
                if (!d->fld2Name.isEmpty())
                    text += QLatin1Char(' ') + cursor->value(t + QLatin1Char('.') + d->fld2Name).toString();
                d->cbox->addItem(text);
                // The blank row holds index 0, so records start at 1: for IDs 4, 7, 9 and id 7 the
                // position is 2.
                if (cursor->value(t + QStringLiteral(".ID")).toInt() == id)
                    position = d->cbox->count() - 1;
            }
        }
    }
    d->cbox->setCurrentIndex(position < 0 ? 0 : position);
    d->foreignId = id;
    valueChanged(id);
    d->busy = false;
    return position;
}

void GVXDataSelect::setDbField(GVDbField* field, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = field;
    if (!field)
        return;
    field->setWidget(this);
    // Also writes 0 to the field just bound, so the record's own value has to be set after
    // binding.
    fillBasicList(0, false);
}

// Looks first whether the record is in the normal list, and if not, fills the list without the
// BASIC_LIST condition. With basicList on and ID 12 outside the short list, the first query finds
// nothing, inStart stays false and all records are listed, so that 12 can be shown.
void GVXDataSelect::setValue(int id)
{
    // Cleared first, so that the find window closing after a choice does not reset that choice.
    d->findWindowPending = false;
    d->busy = true;
    d->cbox->clear();
    GVUnit* unit = GVAppWindow::getUnit(d->unitName);
    if (!unit) {
        d->busy = false;
        return;
    }
    const QString t = unit->tableName();
    bool inStart = false;
    {
        std::unique_ptr<GVSqlSelectCursor> cursor(unit->createSqlSelectCursor());
        if (cursor) {
            rewriteClauses(cursor.get());
            const QString byId = t + QStringLiteral(".ID=") + QString::number(id);
            if (cursor->select(d->basicList ? t + QStringLiteral(".BASIC_LIST=1 AND ") + byId : byId))
                inStart = cursor->next();
        }
    }
    const int position = fillBasicList(id, !inStart);
    // fillBasicList has switched the flag off at its end; it goes up again for the index change
    // below.
    d->busy = true;
    d->cbox->setCurrentIndex(position < 0 ? 0 : position);
    d->foreignId = id;
    valueChanged(id);
    d->busy = false;
}

int GVXDataSelect::getValue() const
{
    return d->foreignId;
}

void GVXDataSelect::selectContractor()
{
    GVUnit* unit = GVAppWindow::getUnit(d->unitName);
    if (!unit)
        return;
    auto* request = GVXPickerLookup::FindRequest::open(unit, this, d->foreignId, d->fromClauses, d->whereClauses);
    d->findWindowPending = true;
    connect(request, &GVXPickerLookup::FindRequest::chosen, this, &GVXDataSelect::setValue);
    connect(request, &GVXPickerLookup::FindRequest::closed, this, &GVXDataSelect::onFindWindowClosed);
}

void GVXDataSelect::setFindWindowMode(GVFindWindow* fw)
{
    if (!fw)
        GV_FATAL("if (!fw)");
    GVSqlSelectCursor* cur = fw->sqlCursor();
    if (!cur)
        GV_FATAL("if (!cur)");
    // The clauses must be in the cursor before refresh reads the rows.
    rewriteClauses(cur);
    fw->refresh();
    fw->setMode(GVFindWindow::ChooseOne);
    // The window may be passed in more than once; disconnecting first keeps one choice from
    // calling setValue twice.
    disconnect(fw, &GVFindWindow::currentRecordSelected, this, &GVXDataSelect::setValue);
    connect(fw, &GVFindWindow::currentRecordSelected, this, &GVXDataSelect::setValue);
    d->findWindowPending = true;
    connect(fw, &GVMainWindow::closed, this, &GVXDataSelect::onFindWindowClosed, Qt::UniqueConnection);
}

void GVXDataSelect::onFindWindowClosed()
{
    // Still pending means closed without a choice: the list is filled again with ID 0 on the blank
    // row.
    if (d->findWindowPending)
        fillBasicList(0, false);
}

// Ignores its argument and sends the stored ID, so foreignId must be updated before the call.
void GVXDataSelect::valueChanged(int)
{
    contractorSelected(d->foreignId);
}

void GVXDataSelect::contractorSelected(int id)
{
    if (d->field)
        d->field->setValue(QVariant(id), d->field->fieldName(), GVXBinding::dialogOf(this));
}

// Replaces the rows by those containing the typed text and looks for an exact match. The database
// ignores case but the comparison here does not: "ann" lists "Anna" and "Joanna", equals neither,
// and so stays red with ID -1, while "Anna" picks its record and turns black.
void GVXDataSelect::filterCombo(const QString& text)
{
    // With two columns a row's text joins both values, which a search in one column could not
    // match.
    if (!d->fld2Name.isEmpty() || d->busy)
        return;
    // Unbound, the search still runs; there is only no field to tell.
    if (!d->field)
        GV_TRACE(QStringLiteral("GVXForeignEdit::textChanged, dbf not set!"));
    d->busy = true;
    GVUnit* unit = GVAppWindow::getUnit(d->unitName);
    if (!unit) {
        d->busy = false;
        return;
    }
    const QString t = unit->tableName();
    std::unique_ptr<GVSqlSelectCursor> cursor(unit->createSqlSelectCursor());
    GVXPickerLookup::paintText(d->cbox, Qt::red);
    // Clearing and refilling moves the text cursor, so its place is kept and restored below to let
    // typing go on.
    const int pos = d->cbox->lineEdit() ? d->cbox->lineEdit()->cursorPosition() : 0;
    d->cbox->clear();
    // The typed text becomes row 0, otherwise clear would wipe what the user is writing.
    d->cbox->insertItem(0, text);
    d->cbox->setCurrentIndex(0);
    d->foreignId = -1;
    if (cursor) {
        rewriteClauses(cursor.get());
        // Both sides upper-cased by the database, which also knows the Polish letters.
        const QString col = t + QLatin1Char('.') + d->fldName;
        if (cursor->select(QStringLiteral("UPPER(") + col + QStringLiteral(") like UPPER('%") + GVSqlQuery::quote(text)
                           + QStringLiteral("%')"))) {
            while (cursor->next()) {
                const QString value = cursor->value(col).toString();
                d->cbox->addItem(value);
                // When several records share the text, each is sent to the field in turn and the
                // last one read stays.
                if (value == text) {
                    d->foreignId = cursor->value(t + QStringLiteral(".ID")).toInt();
                    contractorSelected(d->foreignId);
                    GVXPickerLookup::paintText(d->cbox, Qt::black);
                }
            }
        }
    }
    // A match was already sent inside the loop; only the lack of one is reported here.
    if (d->foreignId == -1)
        contractorSelected(-1);
    if (d->cbox->lineEdit())
        d->cbox->lineEdit()->setCursorPosition(pos);
    d->busy = false;
}

QVariant GVXDataSelect::dataValue() const { return QVariant(getValue()); }
void GVXDataSelect::setDataValue(const QVariant& value) { setValue(value.toInt()); }
void GVXDataSelect::setDataField(GVDbField* field) { setDbField(field, GVAppWindow::get()); }
GVDbField* GVXDataSelect::dataField() const { return d->field; }
void GVXDataSelect::setDataReadOnly(bool readOnly) { d->cbox->setEnabled(!readOnly); d->list->setEnabled(!readOnly); }
// Reads the combo's enabled state, so disabling the whole widget or its parent also reports
// read-only.
bool GVXDataSelect::isDataReadOnly() const { return !d->cbox->isEnabled(); }
