/*
 * Lets the user pick one record of a table in a combo box and passes its id to a bound form field;
 * buttons add the typed text as a record, edit the chosen one or open a find window. Table, fields
 * and unit name can be set in any order, and the setter that completes the three starts the first
 * load. From then on a combo row and the id at the same position belong together. Typing moves the
 * row and tells the field at once, while valueChanged waits until a row is picked or the text is
 * left. Saving asks the picker whether its text and record still hold.
 */
#include "gvxfindcombobox.h"

#include "findrequest.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"
#include "gvxnewrecordrequest.h"
#include "gvxpickerlookup.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

GV_REGISTER_WIDGET(GVXFindComboBox)

using namespace GVXPickerLookup;

// Three ids can differ for a while: the one under the current row (getId), the one last meant for
// the field (currentId) and the one last announced (announcedId). Much of the code below exists to
// bring them back together.
struct GVXFindComboBox::Private
{
    QComboBox* cbox = nullptr;
    QPushButton* add = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* find = nullptr;
    QString tblName, fields, unitName;
    QStringList fieldList;
    // Runs parallel to the combo rows: ids[row] is the record shown in that row, and -1 marks the
    // empty line. A row added to or removed from one must be added to or removed from the other in
    // the same step.
    QList<int> ids;
    // This is the value updateDbField sends. It can name a record the list does not hold yet,
    // between a choice in the find window and the reload when that window closes.
    int currentId = -1;
    // The record the listeners of valueChanged and the form last heard of: chosen in the list,
    // taken from typed text, or set by the program.
    int announcedId = -1;
    // A record chosen in the find window since it opened: its closing lists and shows that one.
    bool choiceInWindow = false;
    // The text of the chosen record last found deleted; whether the picker has named none since.
    QString droppedText;
    bool droppedChoice = false;
    QStringList whereClauses, fromClauses;
    QPointer<GVDbField> field;
    QPointer<GVUnit> unit;
    // Set by init after the first fill; canFillCombos then answers false, so later property
    // changes do not load the list again.
    bool initialised = false;
    // Raised while the program itself changes the combo, so that onTextChanged does not take the
    // change for typing. It is a plain flag, not a counter: a block that raises it must not call a
    // method that does the same, since the inner one would lower it too early.
    bool loading = false;
    // The first load shares rows read for the same statement in this turn of the event loop.
    bool shareRows = false;
    bool emptyLine = true;
    // These flags keep what the owner asked for, apart from the buttons' own enabled state, which
    // also depends on the read-only state and, for adding, on the typed text.
    bool addActive = true, newActive = true, findActive = true;
    bool addVisible = true, newVisible = true, findVisible = true;
    bool defaultValue = false;
    bool editable = true;
};

GVXFindComboBox::GVXFindComboBox(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->cbox = new QComboBox(this);
    setupTableCombo(d->cbox, QStringLiteral("GVXFindComboBox-cbox"));
    auto button = [this](const QString& objectName, const QString& icon, const QString& tip) {
        auto* b = new QPushButton(this);
        b->setObjectName(objectName);
        b->setIcon(GVXPickerLookup::icon(icon));
        b->setMaximumSize(30, 25);
        b->setToolTip(tip);
        // The buttons take no focus, so a click on one leaves the keyboard focus in the combo's
        // edit line.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    d->add = button(QStringLiteral("GVXFindComboBox-add"), QStringLiteral("add"), tr("Dodaj wpisaną wartość do bazy danych"));
    d->edit = button(QStringLiteral("GVXFindComboBox-new"), QStringLiteral("edit"), tr("Edytuj wartość w bazie danych"));
    d->find = button(QStringLiteral("GVXFindComboBox-find"), QStringLiteral("wizard"), tr("Wybierz wartość z listy"));
    layout->addWidget(d->cbox, 1);
    layout->addWidget(d->add, 1);
    layout->addWidget(d->edit, 1);
    layout->addWidget(d->find, 1);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(d->cbox);

    connect(d->cbox, &QComboBox::editTextChanged, this, &GVXFindComboBox::onTextChanged);
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the
    // program's own row changes do not reach onActivated.
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXFindComboBox::onActivated);
    connect(d->find, &QPushButton::clicked, this, &GVXFindComboBox::onFindButtonClicked);
    connect(d->edit, &QPushButton::clicked, this, &GVXFindComboBox::onNewButtonClicked);
    connect(d->add, &QPushButton::clicked, this, &GVXFindComboBox::onAddButtonClicked);
    watchLeaving(d->cbox, this);
}

GVXFindComboBox::~GVXFindComboBox() = default;

QString GVXFindComboBox::getTableName() const { return d->tblName; }

void GVXFindComboBox::setTableName(const QString& name)
{
    // Read before the name is replaced: a change from one table to another applies the default
    // stored for the new table, while the first name waits for init to do so.
    const bool hadName = !d->tblName.isEmpty();
    d->tblName = name;
    if (canFillCombos())
        init();
    else if (d->defaultValue && hadName)
        performSetDefaultValue();
}

QString GVXFindComboBox::getFields() const { return d->fields; }

void GVXFindComboBox::setFields(const QString& fields)
{
    d->fields = fields;
    splitFields(fields);
    if (canFillCombos())
        init();
}

QString GVXFindComboBox::getUnitName() const { return d->unitName; }

void GVXFindComboBox::setUnitName(const QString& name)
{
    d->unitName = name;
    if (canFillCombos())
        init();
}

bool GVXFindComboBox::getAddActive() const { return d->addActive; }
void GVXFindComboBox::setAddActive(bool b)
{
    // Switching adding on does not light the button by itself; updateAddButton still asks whether
    // the text on show can be added.
    d->addActive = b;
    if (b)
        updateAddButton();
    else
        d->add->setEnabled(false);
}

void GVXFindComboBox::resetAddActive() { setAddActive(true); }
bool GVXFindComboBox::getNewActive() const { return d->newActive; }
void GVXFindComboBox::setNewActive(bool b) { d->newActive = b; d->edit->setEnabled(b); }
void GVXFindComboBox::resetNewActive() { setNewActive(true); }
bool GVXFindComboBox::getFindActive() const { return d->findActive; }
void GVXFindComboBox::setFindActive(bool b) { d->findActive = b; d->find->setEnabled(b); }
void GVXFindComboBox::resetFindActive() { setFindActive(true); }
bool GVXFindComboBox::getAddVisible() const { return d->addVisible; }
void GVXFindComboBox::setAddVisible(bool b) { d->addVisible = b; d->add->setVisible(b); }
void GVXFindComboBox::resetAddVisible() { setAddVisible(true); }
bool GVXFindComboBox::getNewVisible() const { return d->newVisible; }
void GVXFindComboBox::setNewVisible(bool b) { d->newVisible = b; d->edit->setVisible(b); }
void GVXFindComboBox::resetNewVisible() { setNewVisible(true); }
bool GVXFindComboBox::getFindVisible() const { return d->findVisible; }
void GVXFindComboBox::setFindVisible(bool b) { d->findVisible = b; d->find->setVisible(b); }
void GVXFindComboBox::resetFindVisible() { setFindVisible(true); }
bool GVXFindComboBox::getDefaultValue() const { return d->defaultValue; }

void GVXFindComboBox::setDefaultValue(bool b)
{
    d->defaultValue = b;
    if (b && !d->tblName.isEmpty())
        performSetDefaultValue();
}

void GVXFindComboBox::resetDefaultValue() { setDefaultValue(false); }
bool GVXFindComboBox::getEditable() const { return d->editable; }

void GVXFindComboBox::setEditable(bool b)
{
    d->editable = b;
    if (GVAppWindow::get()) {
        // Changing this mode can alter the edit text and signal it, which must not count as
        // typing.
        d->loading = true;
        d->cbox->setEditable(b);
        // Without NoInsert, pressing Enter would let Qt add the typed text as a combo row that has
        // no entry in ids.
        if (b)
            d->cbox->setInsertPolicy(QComboBox::NoInsert);
        d->loading = false;
        // Qt makes a new line edit each time a combo turns editable, so the watch has to be set up
        // again on the present one.
        watchLeaving(d->cbox, this);
    }
}

void GVXFindComboBox::resetEditable() { setEditable(true); }
bool GVXFindComboBox::getEmptyLine() const { return d->emptyLine; }

void GVXFindComboBox::setEmptyLine(bool b)
{
    d->emptyLine = b;
    removeEmptyLine();
}

void GVXFindComboBox::resetEmptyLine() { setEmptyLine(true); }

void GVXFindComboBox::setMaxLength(int n)
{
    if (!d->cbox)
        GV_FATAL("if (!d->cbox)");
    // The length goes straight to the line edit and is not kept elsewhere, so it has to be set
    // while the combo is editable.
    if (d->editable && d->cbox->lineEdit())
        d->cbox->lineEdit()->setMaxLength(n);
}

int GVXFindComboBox::getMaxLength() const
{
    if (!d->cbox)
        GV_FATAL("if (!d->cbox)");
    return d->cbox->lineEdit() ? d->cbox->lineEdit()->maxLength() : -1;
}

bool GVXFindComboBox::canFillCombos() const
{
    return !d->initialised && !d->tblName.isEmpty() && !d->fields.isEmpty() && !d->unitName.isEmpty();
}

void GVXFindComboBox::init()
{
    // Returning here leaves initialised false, so a later property setter can still start the
    // load.
    if (!GVAppWindow::get())
        return;
    d->unit = GVAppWindow::getUnit(d->unitName);
    // The list is filled even without a unit; addAllowed and the click handlers test the unit
    // again, so the buttons stay without effect.
    if (!d->unit) {
        d->add->setEnabled(false);
        d->edit->setEnabled(false);
        d->find->setEnabled(false);
        reportMissingUnit(this, d->unitName);
    }
    d->shareRows = true;
    fillCombos(-1);
    d->shareRows = false;
    d->initialised = true;
    // A record deleted in this program leaves every list that offers it.
    if (d->unit)
        connect(d->unit, &GVUnit::recordDeleted, this, &GVXFindComboBox::onRecordDeleted, Qt::UniqueConnection);
    // Has to follow the fill, because a default is accepted when its id is already in the list.
    if (d->defaultValue)
        performSetDefaultValue();
}

void GVXFindComboBox::performSetDefaultValue()
{
    bool ok = false;
    // The default id is stored as text under the table's name: for a table "city" the key is
    // "SETTINGS:city". A missing entry reads as "-1", and that, any other negative number and text
    // that is no number leave the choice alone.
    const int value = GVSettings::readEntry(QStringLiteral("SETTINGS:") + d->tblName, QStringLiteral("-1")).toInt(&ok, 10);
    if (!ok || value < 0)
        return;
    if (d->ids.contains(value))
        setId(value);
}

QString GVXFindComboBox::prepareQuery() const
{
    return comboQuery(d->tblName, d->fieldList, d->fromClauses, d->whereClauses, d->unit);
}

// Reads all rows again and then chooses id. An id missing from the new rows makes setId return
// early, so the field is not told and currentId keeps its old value.
void GVXFindComboBox::fillCombos(int id)
{
    if (!GVAppWindow::get())
        return;
    d->loading = true;
    // The column count comes from the commas: "name,city" has one comma and gives 2.
    fillRows(d->cbox, &d->ids, -1, prepareQuery(), int(d->fields.count(QLatin1Char(','))) + 1, d->shareRows);
    d->loading = false;
    setId(id);
    updateAddButton();
}

// Drops row 0 from the combo and from ids together, which moves every later record up by one in
// both. With ids -1, 5, 9 and row 2 current, row 1 is current afterwards and still means 9. A fill
// brings the empty line back, so this follows each fill, and must run once per fill because it
// does not check what row 0 holds.
void GVXFindComboBox::removeEmptyLine()
{
    if (d->emptyLine || d->cbox->count() == 0)
        return;
    d->loading = true;
    d->cbox->removeItem(0);
    d->ids.removeFirst();
    d->loading = false;
}

// Chooses a record for the program: it counts as announced and goes to the field, but valueChanged
// is not sent. An id that is not listed changes nothing at all.
void GVXFindComboBox::setId(int id)
{
    const int row = int(d->ids.indexOf(id));
    if (row < 0)
        return;
    d->loading = true;
    d->cbox->setCurrentIndex(row);
    d->loading = false;
    d->currentId = id;
    d->announcedId = id;
    d->droppedChoice = false;
    updateDbField();
}

int GVXFindComboBox::getId() const
{
    const int row = d->cbox->currentIndex();
    // The bounds check turns "no current row" and a row without an id into -1, the same answer as
    // for the empty line.
    return row >= 0 && row < d->ids.size() ? d->ids.at(row) : -1;
}

// Moves the row without telling anyone: unlike setId it leaves announcedId and the field alone.
// The type-ahead relies on this, since the difference between currentId and announcedId later
// shows settleTypedText that a choice is still to be announced.
void GVXFindComboBox::setRow(int row)
{
    d->loading = true;
    d->cbox->setCurrentIndex(row);
    d->loading = false;
    d->currentId = getId();
    d->droppedChoice = false;
}

int GVXFindComboBox::getRow() const { return d->cbox->currentIndex(); }
QString GVXFindComboBox::text(int row) const { return d->cbox->itemText(row); }
void GVXFindComboBox::setText(int row, const QString& text) { d->cbox->setItemText(row, text); }
QComboBox* GVXFindComboBox::getCbox() const { return d->cbox; }

// Empties the list and its ids but keeps currentId, announcedId and the field's value as they
// were.
void GVXFindComboBox::clear()
{
    d->loading = true;
    d->cbox->clear();
    d->ids.clear();
    d->loading = false;
}

void GVXFindComboBox::updateDbField()
{
    // The field is held by a QPointer, so it reads as null once the field has been destroyed.
    if (d->field)
        d->field->setValue(QVariant(d->currentId), d->field->fieldName(), GVXBinding::dialogOf(this));
}

void GVXFindComboBox::dbFieldValueChanged(QVariant value, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        setId(value.toInt());
}

void GVXFindComboBox::setDbField(GVDbField* field, GVAppWindow*)
{
    d->field = field;
    if (!field)
        return;
    field->setWidget(this);
    GVXBinding::listen(field, this);
    // The add button passes just the first field name on, so a list built from several fields has
    // it turned off here.
    if (d->fieldList.size() > 1)
        d->add->setEnabled(false);
}

void GVXFindComboBox::onActivated(int row)
{
    setRow(row);
    // Recorded before the signal goes out, so a listener that makes the text settle again finds
    // this choice already announced.
    d->announcedId = getId();
    emit valueChanged(getId(), row, text(row));
    updateDbField();
}

bool GVXFindComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The text is settled before the event goes on, and the event itself is never swallowed here.
    if (leavesText(d->cbox, watched, event))
        settleTypedText();
    return QWidget::eventFilter(watched, event);
}

// The type-ahead moves the current row to the first row of the typed text, or to the empty line,
// and tells the form; only the text left is a choice. A record taken from the text is announced
// as one chosen in the list would be, once.
void GVXFindComboBox::settleTypedText()
{
    if (d->loading || !d->cbox->lineEdit())
        return;
    const QString t = d->cbox->currentText();
    if (t.isEmpty())
        return;
    // An announcedId of -1 gives row -1 although the empty line may sit at row 0, so the empty
    // line never counts as a chosen record.
    const int chosenRow = d->announcedId == -1 ? -1 : int(d->ids.indexOf(d->announcedId));
    const int row = leftRow(d->cbox, t, chosenRow);
    if (row < 0 || row >= d->ids.size() || d->ids.at(row) == -1)
        return;
    // Example with ids -1, 5, 9 and 5 announced: typing the name of 9 moves currentId to 9 and
    // tells the field. On leaving, row 2 differs from chosen row 1, so onActivated announces 9.
    // Leaving again finds row 2 equal to the chosen row with its own text, and nothing more is
    // sent.
    if (row != chosenRow) {
        onActivated(row);
        return;
    }
    if (d->cbox->currentIndex() == row && t == d->cbox->itemText(row))
        return;
    // The chosen record's own name typed again, or in another letter case: it stays chosen, under
    // its own text, and the form hears of it again when the type-ahead told it of another.
    const int told = d->currentId;
    setRow(row);
    d->loading = true;
    d->cbox->setEditText(d->cbox->itemText(row));
    d->loading = false;
    if (d->currentId != told)
        updateDbField();
    updateAddButton();
}

void GVXFindComboBox::onTextChanged(const QString&)
{
    if (d->loading)
        return;
    const QString t = d->cbox->currentText();
    const int matched = typedRow(d->cbox, t);
    // Text that matches no row falls back to row 0.
    const int row = matched < 0 ? 0 : matched;
    // The typed text stays in the edit line while the current row follows it.
    const int cursor = d->cbox->lineEdit() ? d->cbox->lineEdit()->cursorPosition() : 0;
    setRow(row);
    // Moving the row replaces the edit text with the row's own, so a half-typed word would vanish.
    // The text is put back with the cursor position read before the move, which lets typing
    // continue in the middle of a word.
    if (d->cbox->isEditable() && d->cbox->currentText() != t) {
        d->loading = true;
        d->cbox->setEditText(t);
        d->cbox->lineEdit()->setCursorPosition(cursor);
        d->loading = false;
    }
    updateDbField();
    d->add->setEnabled(addAllowed(t, matched));
}

bool GVXFindComboBox::addAllowed(const QString& text, int matchedRow) const
{
    return d->unit && !isDataReadOnly() && canAdd(text, matchedRow);
}

void GVXFindComboBox::updateAddButton()
{
    const QString t = d->cbox->currentText();
    d->add->setEnabled(d->addActive && addAllowed(t, matchingRow(d->cbox, t)));
}

// Added clauses are used by the next query and handed to the find window; the rows already listed
// do not change until a refill.
void GVXFindComboBox::addWhereClause(const QString& s) { d->whereClauses << s; }
void GVXFindComboBox::addFromClause(const QString& s) { d->fromClauses << s; }

void GVXFindComboBox::clearAdditionalClauses()
{
    d->whereClauses.clear();
    d->fromClauses.clear();
}

void GVXFindComboBox::rewriteClauses(GVSqlSelectCursor* cursor)
{
    if (!cursor)
        return;
    for (const QString& f : std::as_const(d->fromClauses))
        cursor->addFromClause(f);
    for (const QString& w : std::as_const(d->whereClauses))
        cursor->addWhereClause(w, GVSqlAnd);
}

void GVXFindComboBox::splitFields(const QString& text) { d->fieldList = GVXPickerLookup::splitFields(text); }
QStringList GVXFindComboBox::splitText() const { return GVXPickerLookup::splitText(d->cbox->currentText(), int(d->fieldList.size())); }
int GVXFindComboBox::findSimilar(const QString& text, QString* out) const { return GVXPickerLookup::findSimilar(d->cbox, text, out); }
int GVXFindComboBox::similar(const QString& a, const QString& b) const { return GVXPickerLookup::similar(a, b); }

void GVXFindComboBox::onFindButtonClicked()
{
    if (!d->unit)
        return;
    auto* request = FindRequest::open(d->unit, this, getId(), d->fromClauses, d->whereClauses);
    connect(request, &FindRequest::chosen, this, &GVXFindComboBox::onCurrentRecordSelected);
    connect(request, &FindRequest::closed, this, &GVXFindComboBox::onFindWindowClosed);
}

void GVXFindComboBox::onCurrentRecordSelected(int id)
{
    // Kept even when setId finds no such row. If the user adds record 57 in the find window and
    // chooses it, the list does not know it yet; currentId stays 57, and the refill on closing can
    // then show it and tell the field.
    d->currentId = id;
    d->choiceInWindow = true;
    setId(id);
}

void GVXFindComboBox::onFindWindowClosed()
{
    // Records added or deleted in the find window meanwhile are listed after the reload. The
    // choice made there was told already; a window closed without one changes nothing.
    if (d->choiceInWindow) {
        d->choiceInWindow = false;
        fillCombos(d->currentId);
        removeEmptyLine();
    } else {
        reloadKeepingChoice();
    }
}

// Gives the row that stands for no record: 0 while the empty line is listed, otherwise -1, which
// QComboBox takes as no current item.
int GVXFindComboBox::noneRow() const
{
    return !d->ids.isEmpty() && d->ids.first() == -1 ? 0 : -1;
}

void GVXFindComboBox::reloadKeepingChoice()
{
    if (!GVAppWindow::get())
        return;
    // The choice and both texts are read first, because the refill replaces the rows they come
    // from.
    const int chosen = getId();
    const QString shown = d->cbox->currentText();
    const int before = d->cbox->currentIndex();
    // Tells the record's own name from text typed over it. If record 9 was shown as "Ash" and is
    // now called "Ash tree", the new name appears; had the user typed "As" over it, "As" would
    // stay.
    const bool named = chosen != -1 && d->cbox->itemText(before) == shown;
    const QString chosenText = chosen != -1 ? d->cbox->itemText(before) : QString();
    d->loading = true;
    fillRows(d->cbox, &d->ids, -1, prepareQuery(), int(d->fields.count(QLatin1Char(','))) + 1, false);
    d->loading = false;
    removeEmptyLine();
    const int row = int(d->ids.indexOf(chosen));
    d->loading = true;
    if (row >= 0 && chosen != -1)
        showRow(d->cbox, row, named ? d->cbox->itemText(row) : shown);
    else
        showRow(d->cbox, noneRow(), shown);
    d->loading = false;
    if (chosen != -1 && row < 0) {
        // Deleted meanwhile by another program: the text stays, naming no record.
        if (named)
            d->droppedText = chosenText;
        d->currentId = getId();
        d->announcedId = d->currentId;
        d->droppedChoice = true;
        updateDbField();
    }
    updateAddButton();
}

void GVXFindComboBox::onRecordDeleted(int id)
{
    // A unit may work on another table than the list does; its ids would then match unrelated rows
    // here.
    if (d->unit && d->unit->tableName() == d->tblName)
        dropRecord(id);
}

void GVXFindComboBox::dropRecord(int id)
{
    // An unknown id and the empty line's -1 are ignored, so callers can pass on whatever id they
    // have.
    const int row = int(d->ids.indexOf(id));
    if (row < 0 || id == -1)
        return;
    // The choice, the text and the fallback row are taken before the removal shifts the rows. The
    // empty line is row 0, so its number stays valid when a later row goes.
    const bool chosen = getId() == id;
    const QString text = d->cbox->itemText(row);
    const int fallback = noneRow();
    d->loading = true;
    removeRow(d->cbox, &d->ids, row, fallback);
    d->loading = false;
    // Done even when typing has moved the row elsewhere, so that settling the text cannot go back
    // to the deleted record.
    if (d->announcedId == id)
        d->announcedId = -1;
    if (chosen) {
        d->droppedText = text;
        d->currentId = getId();
        d->droppedChoice = true;
        updateDbField();
    }
    updateAddButton();
}

Choice GVXFindComboBox::currentChoice() const
{
    Choice choice;
    choice.id = getId();
    // The empty line is reported as row -1, not 0, so no id and no row always go together.
    choice.row = choice.id == -1 ? -1 : d->cbox->currentIndex();
    choice.droppedText = d->droppedText;
    choice.droppedChoice = d->droppedChoice;
    return choice;
}

QString GVXFindComboBox::goneRefusal()
{
    const Choice choice = currentChoice();
    // The reason is worked out while the record is still listed; dropping it first would take its
    // row and text away.
    const QString why = GVXPickerLookup::goneRefusal(this, d->cbox, d->field, choice);
    if (!why.isEmpty())
        dropRecord(choice.id);
    return why;
}

QString GVXFindComboBox::saveRefusal()
{
    if (!GVAppWindow::get())
        return QString();
    const Choice choice = currentChoice();
    bool gone = false;
    // Asks isHidden rather than isVisible because isVisible is also false while the surrounding
    // window is not shown.
    const QString why = refusal(this, d->cbox, d->field, d->tblName, choice, d->add->isEnabled() && !d->add->isHidden(),
                                &gone);
    if (gone)
        dropRecord(choice.id);
    return why;
}

void GVXFindComboBox::onNewButtonClicked()
{
    if (!d->unit)
        return;
    // The text is passed as a function, so the request can read what the edit line holds at the
    // time it asks. An id of 0 or below is passed as -1.
    auto* request = GVXNewRecordRequest::open(d->unit, this, d->unitName, d->fieldList,
                                              [this]() { return d->cbox->currentText(); },
                                              d->currentId > 0 ? d->currentId : -1);
    connect(request, &GVXNewRecordRequest::saved, this, &GVXFindComboBox::onRecordSaved);
}

void GVXFindComboBox::onRecordSaved(int id)
{
    updateDbField();
    // The refill lists the saved record and chooses it. The empty line goes afterwards, since the
    // fill has just put it back.
    fillCombos(id);
    removeEmptyLine();
}

void GVXFindComboBox::onAddButtonClicked()
{
    const int id = addTypedText(this, d->cbox, !d->unit.isNull(), d->unitName, d->fieldList.value(0), QStringLiteral("GVXFindComboBox"));
    // A negative id means no record was added; the list, the choice and the typed text stay as
    // they are.
    if (id < 0)
        return;
    updateDbField();
    fillCombos(id);
    removeEmptyLine();
}

QVariant GVXFindComboBox::dataValue() const { return QVariant(getId()); }
void GVXFindComboBox::setDataValue(const QVariant& value) { setId(value.toInt()); }
void GVXFindComboBox::setDataField(GVDbField* field) { setDbField(field, GVAppWindow::get()); }
GVDbField* GVXFindComboBox::dataField() const { return d->field; }

void GVXFindComboBox::setDataReadOnly(bool readOnly)
{
    // The combo's enabled state is itself the read-only mark. It has to change first, because
    // updateAddButton asks isDataReadOnly.
    d->cbox->setEnabled(!readOnly);
    d->edit->setEnabled(!readOnly && d->newActive);
    d->find->setEnabled(!readOnly && d->findActive);
    updateAddButton();
}

// Qt disables children along with their parent, so a picker inside a disabled form also counts as
// read-only.
bool GVXFindComboBox::isDataReadOnly() const { return !d->cbox->isEnabled(); }
