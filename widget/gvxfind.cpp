/*
 * Lets the user pick one record of a table by typing, from a drop-down list or in a find window,
 * and writes its id to a bound database field. Table name, fields and unit name may come in any
 * order; the last of them triggers init, which loads the rows. List rows and ids run in parallel,
 * with the none row at 0. A choice sets the chosen id and reaches the field through valueChanged;
 * a change of the field returns through setValue. While rows are replaced, a loading flag keeps
 * the list's own signals from counting as choices.
 */
#include "gvxfind.h"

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
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

GV_REGISTER_WIDGET(GVXFind)

using namespace GVXPickerLookup;

struct GVXFind::Private
{
    QComboBox* cbox = nullptr;
    QPushButton* add = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* find = nullptr;
    QString tblName, fields, filter, order, orderType, unitName;
    QStringList fieldList;
    // Record ids by list row; row 0 holds noneValue. Rows added through insertStringList have no
    // entry here, so a row must be checked against the size before it is used.
    QList<int> ids;
    int chosenId = -1;
    // The record chosen by the program, in the list or the find window, or taken from a text left;
    // not moved by the type-ahead, so that of two records of one name the chosen one stays.
    int settledId = -1;
    int lastSelectedId = -1;
    // A record chosen in the find window since it opened: its closing lists and shows that one.
    bool choiceInWindow = false;
    // The text of the chosen record last found deleted; whether the picker has named none since.
    QString droppedText;
    bool droppedChoice = false;
    int rowCount = 0;
    QStringList whereClauses, fromClauses;
    QPointer<GVDbField> field;
    QPointer<GVUnit> unit;
    bool initialised = false;
    // Set while code changes the list's rows or text; onTextChanged, setHighForeignId and
    // settleTypedText then return at once. Without it, clearing the list would be taken for typing
    // and could write another id to the field.
    bool loading = false;
    // The first load shares rows read for the same statement in this turn of the event loop.
    bool shareRows = false;
    int noneValue = -1;
    bool addActive = true, newActive = true, addButtons = true;
    bool defaultValue = false;
    bool editable = true;
    bool oldFocus = true;
    bool highlightingActive = true;
    bool addWhereClausesToSelector = true;
    bool refreshSelector = true;
};

GVXFind::GVXFind(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->cbox = new QComboBox(this);
    setupTableCombo(d->cbox, QStringLiteral("GVXFind-cbox"));
    auto button = [this](const QString& objectName, const QString& icon, const QString& tip) {
        auto* b = new QPushButton(this);
        b->setObjectName(objectName);
        b->setIcon(GVXPickerLookup::icon(icon));
        b->setMaximumSize(30, 25);
        b->setToolTip(tip);
        return b;
    };
    d->add = button(QStringLiteral("GVXFind-add"), QStringLiteral("add"), tr("Dodaj wpisaną wartość do bazy danych"));
    d->edit = button(QStringLiteral("GVXFind-new"), QStringLiteral("edit"), tr("Edytuj wartość w bazie danych"));
    d->find = button(QStringLiteral("GVXFind-find"), QStringLiteral("wizard"), tr("Wybierz wartość z listy"));
    layout->addWidget(d->cbox, 1);
    layout->addWidget(d->add, 1);
    layout->addWidget(d->edit, 1);
    layout->addWidget(d->find, 1);
    setFocusPolicy(Qt::StrongFocus);

    connect(d->cbox, &QComboBox::editTextChanged, this, &GVXFind::onTextChanged);
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, [this](int) { valueChanged(); });
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXFind::comboActivated);
    connect(d->find, &QPushButton::clicked, this, &GVXFind::onFindButtonClicked, Qt::UniqueConnection);
    connect(d->edit, &QPushButton::clicked, this, &GVXFind::onNewButtonClicked);
    connect(d->add, &QPushButton::clicked, this, &GVXFind::onAddButtonClicked);
    connect(d->cbox, qOverload<int>(&QComboBox::highlighted), this, &GVXFind::setHighForeignId);
    watchLeaving(d->cbox, this);
}

GVXFind::~GVXFind() = default;

// Properties. Each setter that can complete the set-up starts it, whatever order a form uses.

QString GVXFind::getTableName() const { return d->tblName; }

void GVXFind::setTableName(const QString& name)
{
    const bool hadName = !d->tblName.isEmpty();
    d->tblName = name;
    if (canFillCombos())
        init();
    else if (d->defaultValue && hadName)
        performSetDefaultValue();
}

QString GVXFind::getFields() const { return d->fields; }

void GVXFind::setFields(const QString& fields)
{
    d->fields = fields;
    splitFields(fields);
    if (canFillCombos())
        init();
}

QString GVXFind::filter() const { return d->filter; }
void GVXFind::setFilter(const QString& filter) { d->filter = filter; }
QString GVXFind::getOrder() const { return d->order; }
void GVXFind::setOrder(const QString& order) { d->order = order; }
QString GVXFind::getOrderType() const { return d->orderType; }

void GVXFind::setOrderType(const QString& type)
{
    d->orderType = (type == QLatin1String("DESC") || type == QLatin1String("desc")) ? QStringLiteral("DESC")
                                                                                    : QStringLiteral("ASC");
}

QString GVXFind::getUnitName() const { return d->unitName; }

void GVXFind::setUnitName(const QString& name)
{
    d->unitName = name;
    if (canFillCombos())
        init();
}

bool GVXFind::getAddActive() const { return d->addActive; }
void GVXFind::setAddActive(bool b) { d->addActive = b; d->add->setVisible(b); }
void GVXFind::resetAddActive() { setAddActive(true); }
bool GVXFind::getNewActive() const { return d->newActive; }
void GVXFind::setNewActive(bool b) { d->newActive = b; d->edit->setVisible(b); }
void GVXFind::resetNewActive() { setNewActive(true); }
bool GVXFind::getAddButtons() const { return d->addButtons; }
void GVXFind::setAddButtons(bool b) { d->addButtons = b; d->find->setVisible(b); }
bool GVXFind::getDefaultValue() const { return d->defaultValue; }

void GVXFind::setDefaultValue(bool b)
{
    d->defaultValue = b;
    if (b && !d->tblName.isEmpty())
        performSetDefaultValue();
}

void GVXFind::resetDefaultValue() { setDefaultValue(false); }
bool GVXFind::getEditable() const { return d->editable; }

void GVXFind::setEditable(bool b)
{
    d->editable = b;
    // The form designer keeps the list editable.
    if (GVAppWindow::get()) {
        d->cbox->setEditable(b);
        // Making the list editable gives it a new line edit, which has to be watched afresh for
        // the user leaving the text.
        watchLeaving(d->cbox, this);
    }
}

void GVXFind::resetEditable() { setEditable(true); }
bool GVXFind::getOldFocus() const { return d->oldFocus; }

void GVXFind::setOldFocus(bool b)
{
    d->oldFocus = b;
    const Qt::FocusPolicy policy = b ? Qt::StrongFocus : Qt::NoFocus;
    setFocusProxy(b ? nullptr : d->cbox);
    d->add->setFocusPolicy(policy);
    d->edit->setFocusPolicy(policy);
    d->find->setFocusPolicy(policy);
}

void GVXFind::resetOldFocus() { setOldFocus(true); }

void GVXFind::setMaxLength(int n)
{
    if (!d->cbox)
        GV_FATAL("if (!d->cbox)");
    if (d->editable && d->cbox->lineEdit())
        d->cbox->lineEdit()->setMaxLength(n);
}

int GVXFind::getMaxLength() const
{
    if (!d->cbox)
        GV_FATAL("if (!d->cbox)");
    return d->cbox->lineEdit() ? d->cbox->lineEdit()->maxLength() : -1;
}

bool GVXFind::getHighlightingActive() const { return d->highlightingActive; }
void GVXFind::setHighlightingActive(bool b) { d->highlightingActive = b; }
void GVXFind::resetHighlightingActive() { setHighlightingActive(true); }
int GVXFind::getNoneValue() const { return d->noneValue; }
void GVXFind::setNoneValue(int v) { d->noneValue = v; }
void GVXFind::resetNoneValue() { setNoneValue(-1); }
void GVXFind::setAddWhereClausesToSelector(bool b) { d->addWhereClausesToSelector = b; }
void GVXFind::setRefreshSelectorInOnFindWindowCreatedMethod(bool b) { d->refreshSelector = b; }

bool GVXFind::canFillCombos() const
{
    // The initialised test makes the set-up run once; changing the table, fields or unit name
    // later does not reload the rows by itself.
    return !d->initialised && !d->tblName.isEmpty() && !d->fields.isEmpty() && !d->unitName.isEmpty();
}

void GVXFind::init()
{
    // The unit comes first because fillCombos ends by updating the add button, which is allowed
    // only with a unit.
    setUnit();
    d->shareRows = true;
    fillCombos(-1);
    d->shareRows = false;
    d->initialised = true;
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXFind::setForeignId, Qt::UniqueConnection);
    // A record deleted in this program leaves every list that offers it.
    if (d->unit)
        connect(d->unit, &GVUnit::recordDeleted, this, &GVXFind::onRecordDeleted, Qt::UniqueConnection);
    // A default set before the table was complete is applied now.
    if (d->defaultValue)
        performSetDefaultValue();
}

void GVXFind::setUnit()
{
    if (!GVAppWindow::get())
        return;
    d->unit = GVAppWindow::getUnit(d->unitName);
    if (!d->unit) {
        // The form still opens; only what needs the unit is switched off.
        d->add->setEnabled(false);
        d->edit->setEnabled(false);
        d->find->setEnabled(false);
        reportMissingUnit(this, d->unitName);
    }
}

void GVXFind::performSetDefaultValue()
{
    bool ok = false;
    // A missing setting reads as -1 and is turned away below, as is a text that is not a number. A
    // stored id that is no longer in the list leaves the present choice alone.
    const int value = GVSettings::readEntry(QStringLiteral("SETTINGS:") + d->tblName, QStringLiteral("-1")).toInt(&ok, 10);
    if (!ok || value < 0)
        return;
    if (d->ids.contains(value))
        setValue(value);
}

// Rows and choice.

QString GVXFind::prepareQuery() const
{
    return GVXPickerLookup::prepareQuery(d->tblName, d->fieldList, d->fromClauses, d->whereClauses);
}

void GVXFind::fillCombos()
{
    fillCombos(-1);
}

void GVXFind::fillCombos(int id)
{
    if (!GVAppWindow::get())
        return;
    d->loading = true;
    // The number of columns comes from the commas in the field list: NAME,CITY has one comma and
    // gives 2.
    d->rowCount = fillRows(d->cbox, &d->ids, d->noneValue, prepareQuery(), int(d->fields.count(QLatin1Char(','))) + 1,
                           d->shareRows);
    d->loading = false;
    // Loading is off again before this, so the choice is told in the usual way. The add button is
    // updated separately afterwards, because setValue runs the type-ahead only if the text
    // changes.
    setValue(id);
    updateAddButton();
}

// Chooses a record by id. With ids -1, 7, 9 the id 9 moves the list to row 2; an id not listed,
// such as 8, leaves the list where it is, but setForeignId(-1) takes row 0, so the chosen id
// becomes -1. The list moves first because its change of text runs the type-ahead, which may pick
// another record of the same name; setForeignId then puts the exact row right.
void GVXFind::setValue(int id)
{
    const int row = int(d->ids.indexOf(id));
    if (row >= 0)
        d->cbox->setCurrentIndex(row);
    setForeignId(row);
    valueChanged();
}

void GVXFind::setForeignId(int row)
{
    chooseRow(row, true);
}

// Common end of choosing by row: a negative row means the none row, and a row past the ids leaves
// the chosen id as it was, though both signals are still sent. It clears droppedChoice, so code
// that drops a record sets that flag after this call. Writing the field is left to valueChanged.
void GVXFind::chooseRow(int row, bool settled)
{
    const int r = row < 0 ? 0 : row;
    if (r < d->ids.size())
        d->chosenId = d->ids.at(r);
    if (settled)
        d->settledId = d->chosenId;
    d->droppedChoice = false;
    emit foreignIdChanged();
    emit foreignIdWasChangedInto(d->chosenId);
}

int GVXFind::foreignId() const
{
    return d->chosenId;
}

void GVXFind::setHighForeignId(int row)
{
    // The list's own moves while the program changes its rows are no highlight of the user's.
    if (!d->highlightingActive || d->loading)
        return;
    const int r = row < 0 ? 0 : row;
    if (r < d->ids.size())
        d->chosenId = d->ids.at(r);
    // When this changes the text of an editable list, the type-ahead runs, so moving through the
    // open list already writes to the field; settledId stays, as nothing has been picked yet.
    d->cbox->setEditText(d->cbox->itemText(r));
    emit foreignHighIdWasChanged(d->chosenId);
    emit foreignIdChanged();
}

void GVXFind::onTextChanged(const QString&)
{
    if (d->loading)
        return;
    const QString t = d->cbox->currentText();
    // No match gives -1, which chooses row 0, so a text that names no record does not leave an old
    // id in the field. The add button is given the unaltered -1, since 0 would stand for a row
    // that was found.
    const int matched = typedRow(d->cbox, t);
    const int row = matched < 0 ? 0 : matched;
    chooseRow(row, false);
    valueChanged();
    d->add->setEnabled(addAllowed(t, matched));
    emit comboActivated(row);
}

bool GVXFind::eventFilter(QObject* watched, QEvent* event)
{
    if (leavesText(d->cbox, watched, event))
        settleTypedText();
    return QWidget::eventFilter(watched, event);
}

void GVXFind::settleTypedText()
{
    if (d->loading || !d->cbox->lineEdit())
        return;
    const QString t = d->cbox->currentText();
    if (t.isEmpty())
        return;
    const int settledRow = d->settledId == d->noneValue ? -1 : int(d->ids.indexOf(d->settledId));
    const int row = leftRow(d->cbox, t, settledRow);
    // Row 0 is the none row; rows a caller put in have no record.
    if (row <= 0 || row >= d->ids.size())
        return;
    if (d->cbox->currentIndex() != row || t != d->cbox->itemText(row)) {
        // The row under its own text, without running the type-ahead again.
        d->loading = true;
        d->cbox->setCurrentIndex(row);
        d->cbox->setEditText(d->cbox->itemText(row));
        d->loading = false;
        updateAddButton();
    }
    // With ids -1, 7, 9 and 9 settled, the type-ahead may have moved chosenId to 7, a record of
    // the same name. If leftRow answers row 2, the ids differ, so setForeignId brings 9 back and
    // the field is written again; had chosenId still been 9, there would be nothing to tell.
    if (row == settledRow && d->chosenId == d->settledId)
        return;
    setForeignId(row);
    valueChanged();
    // Another record than the settled one is told as a choice in the list; the settled one's own
    // name typed again, or in another letter case, only puts right what the type-ahead told.
    if (row != settledRow)
        emit comboActivated(row);
}

void GVXFind::valueChanged()
{
    if (d->field)
        d->field->setValue(QVariant(d->chosenId), d->field->fieldName(), GVXBinding::dialogOf(this));
}

void GVXFind::setDbField(GVDbField* field, GVAppWindow*)
{
    d->field = field;
    if (!field)
        return;
    field->setWidget(this);
    GVXBinding::listen(field, this);
    if (d->fieldList.size() > 1)
        d->add->setEnabled(false);
}

void GVXFind::dbFieldValueChanged(QVariant value, const QString& name, QDialog*)
{
    // A null value reads as 0; unless 0 is among the ids, setValue then chooses the none row.
    if (GVXBinding::shows(d->field, name))
        setValue(value.toInt());
}

// Accessors.

void GVXFind::setText(const QString& text) { d->cbox->setEditText(text); }
QString GVXFind::getText() const { return d->cbox->currentText(); }
QString GVXFind::text(int row) const { return d->cbox->itemText(row); }
int GVXFind::currentItem() const { return d->cbox->currentIndex(); }
void GVXFind::setCurrentItem(int row) { d->cbox->setCurrentIndex(row); }
int GVXFind::count() const { return d->rowCount; }

// Empties the list without touching the chosen id or the field; the loading flag keeps the change
// of text from being taken as typing.
void GVXFind::clear()
{
    d->loading = true;
    d->cbox->clear();
    d->ids.clear();
    d->loading = false;
}

void GVXFind::insertStringList(QStringList& list) { d->cbox->addItems(list); }
void GVXFind::addWhereClause(const QString& s) { d->whereClauses << s; }
void GVXFind::addFromClause(const QString& s) { d->fromClauses << s; }

void GVXFind::clearAdditionalClauses()
{
    d->whereClauses.clear();
    d->fromClauses.clear();
}

void GVXFind::rewriteClauses(GVSqlSelectCursor* cursor)
{
    if (!cursor)
        return;
    for (const QString& f : std::as_const(d->fromClauses))
        cursor->addFromClause(f);
    if (d->addWhereClausesToSelector) {
        for (const QString& w : std::as_const(d->whereClauses))
            cursor->addWhereClause(w, GVSqlAnd);
    }
}

QLineEdit* GVXFind::getLineEdit() const { return d->cbox ? d->cbox->lineEdit() : nullptr; }

void GVXFind::setLineEditFocus()
{
    if (QLineEdit* e = getLineEdit())
        setFocusProxy(e);
}

void GVXFind::splitFields(const QString& text) { d->fieldList = GVXPickerLookup::splitFields(text); }
QStringList GVXFind::splitText() const { return GVXPickerLookup::splitText(d->cbox->currentText(), int(d->fieldList.size())); }
int GVXFind::findSimilar(const QString& text, QString* out) const { return GVXPickerLookup::findSimilar(d->cbox, text, out); }
int GVXFind::similar(const QString& a, const QString& b) const { return GVXPickerLookup::similar(a, b); }

// Buttons.

void GVXFind::onFindButtonClicked()
{
    // The unit is null if it was missing at set-up or has been destroyed since. The button's state
    // alone does not rule this out, because setDataReadOnly(false) enables it without asking for
    // the unit.
    if (!d->unit)
        return;
    auto* request = FindRequest::open(d->unit, this, foreignId(), d->fromClauses,
                                      d->addWhereClausesToSelector ? d->whereClauses : QStringList());
    connect(request, &FindRequest::chosen, this, &GVXFind::onCurrentRecordSelected);
    connect(request, &FindRequest::closed, this, &GVXFind::onFindWindowClosed);
}

// The id is taken as it comes, without looking for its row, because a record added in the find
// window gets a row only when the closing reloads the list. The field is told here already, before
// that reload.
void GVXFind::onCurrentRecordSelected(int id)
{
    d->chosenId = id;
    d->settledId = id;
    d->lastSelectedId = id;
    d->droppedChoice = false;
    d->choiceInWindow = true;
    valueChanged();
}

void GVXFind::onFindWindowClosed()
{
    // Records added or deleted in the find window meanwhile are listed after the reload. The
    // choice made there was told already; a window closed without one changes nothing.
    if (d->choiceInWindow) {
        d->choiceInWindow = false;
        fillCombos(d->chosenId);
    } else {
        reloadKeepingChoice();
    }
}

// Reads the rows again while keeping the text and the choice, as far as the record still exists.
// If the shown text was the chosen record's own, its new name is shown after the reload: record 7
// renamed from Oak to Elm shows Elm. A half-typed text is kept as it is.
void GVXFind::reloadKeepingChoice()
{
    if (!GVAppWindow::get())
        return;
    const int chosen = d->chosenId;
    const QString shown = d->cbox->currentText();
    const int before = chosen == d->noneValue ? -1 : int(d->ids.indexOf(chosen));
    const bool named = before > 0 && d->cbox->itemText(before) == shown;
    const QString chosenText = before > 0 ? d->cbox->itemText(before) : QString();
    d->loading = true;
    d->rowCount = fillRows(d->cbox, &d->ids, d->noneValue, prepareQuery(), int(d->fields.count(QLatin1Char(','))) + 1,
                           false);
    const int row = chosen == d->noneValue ? -1 : int(d->ids.indexOf(chosen));
    showRow(d->cbox, row > 0 ? row : 0, named && row > 0 ? d->cbox->itemText(row) : shown);
    d->loading = false;
    if (before > 0 && row <= 0) {
        // Deleted meanwhile by another program: the text stays, naming no record.
        if (named)
            d->droppedText = chosenText;
        chooseRow(0, true);
        d->droppedChoice = true;
        valueChanged();
    }
    updateAddButton();
}

void GVXFind::onRecordDeleted(int id)
{
    // Ids are unique only within a table, so an equal id deleted from another table must not drop
    // a row here.
    if (d->unit && d->unit->tableName() == d->tblName)
        dropRecord(id);
}

// Takes one record off the list without reading the table again. With ids -1, 7, 9 and 7 chosen,
// deleting 9 leaves -1, 7 and the field unchanged; deleting 7 instead makes the chosen id -1,
// writes that to the field and keeps the name in droppedText. An id not listed, or the none row,
// changes nothing.
void GVXFind::dropRecord(int id)
{
    const int row = int(d->ids.indexOf(id));
    // Row 0 is the none row.
    if (row <= 0)
        return;
    const QString text = d->cbox->itemText(row);
    d->loading = true;
    removeRow(d->cbox, &d->ids, row, 0);
    d->loading = false;
    if (d->rowCount > 0)
        --d->rowCount;
    if (d->settledId == id)
        d->settledId = d->noneValue;
    if (d->lastSelectedId == id)
        d->lastSelectedId = -1;
    if (d->chosenId == id) {
        d->droppedText = text;
        chooseRow(0, true);
        d->droppedChoice = true;
        valueChanged();
    }
    updateAddButton();
}

Choice GVXFind::currentChoice() const
{
    Choice choice;
    // Row 0 is the none row.
    const int row = d->chosenId == d->noneValue ? -1 : int(d->ids.indexOf(d->chosenId));
    choice.row = row > 0 ? row : -1;
    choice.id = d->chosenId;
    choice.droppedText = d->droppedText;
    choice.droppedChoice = d->droppedChoice;
    return choice;
}

// A non-empty answer is the reason for refusing, and it also takes the record off the list. That
// resets the choice to none, so asking again works from the dropped text.
QString GVXFind::goneRefusal()
{
    const Choice choice = currentChoice();
    const QString why = GVXPickerLookup::goneRefusal(this, d->cbox, d->field, choice);
    if (!why.isEmpty())
        dropRecord(choice.id);
    return why;
}

QString GVXFind::saveRefusal()
{
    if (!GVAppWindow::get())
        return QString();
    const Choice choice = currentChoice();
    bool gone = false;
    // isHidden is false for a button that was not hidden itself, even when its page is not
    // showing; isVisible would be false there and make adding look impossible.
    const QString why = refusal(this, d->cbox, d->field, d->tblName, choice, d->add->isEnabled() && !d->add->isHidden(),
                                &gone);
    if (gone)
        dropRecord(d->chosenId);
    return why;
}

void GVXFind::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A form's field given the focus by the program (a refused save puts it back there, and it
    // arrives once the window is active again) passes it to its list, where the user types; Tab
    // and clicks keep their own way, and a table's cell editor, which its table watches, keeps it.
    const bool byProgram = event->reason() == Qt::OtherFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    if (byProgram && d->field && d->cbox->isEnabled() && d->cbox->isVisibleTo(this))
        d->cbox->setFocus(Qt::OtherFocusReason);
}

void GVXFind::onNewButtonClicked()
{
    if (!d->unit)
        return;
    // The text is handed over as a function, so each call reads the list as it is then, not as it
    // was at the click. Only a positive id counts as a record; a none value such as 0 or -1 is
    // passed as -1.
    auto* request = GVXNewRecordRequest::open(d->unit, this, d->unitName, d->fieldList,
                                              [this]() { return d->cbox->currentText(); },
                                              d->chosenId > 0 ? d->chosenId : -1);
    connect(request, &GVXNewRecordRequest::saved, this, &GVXFind::onRecordSaved);
}

void GVXFind::onRecordSaved(int id)
{
    valueChanged();
    // The reload brings the saved record into the list, and setValue at its end chooses it and
    // writes its id to the field. If the added clauses keep the record out of the list, the none
    // row is chosen.
    fillCombos(id);
}

void GVXFind::onAddButtonClicked()
{
    const int id = addTypedText(this, d->cbox, !d->unit.isNull(), d->unitName, d->fieldList.value(0), QStringLiteral("GVXFind"));
    if (id < 0)
        return;
    valueChanged();
    fillCombos(id);
}

// Data item.

QVariant GVXFind::dataValue() const { return QVariant(foreignId()); }
void GVXFind::setDataValue(const QVariant& value) { setValue(value.toInt()); }
void GVXFind::setDataField(GVDbField* field) { setDbField(field, GVAppWindow::get()); }
GVDbField* GVXFind::dataField() const { return d->field; }

void GVXFind::setDataReadOnly(bool readOnly)
{
    d->cbox->setEnabled(!readOnly);
    d->edit->setEnabled(!readOnly);
    d->find->setEnabled(!readOnly);
    // Comes after the list has been switched, because addAllowed reads the read-only state from
    // the list itself.
    updateAddButton();
}

bool GVXFind::addAllowed(const QString& text, int matchedRow) const
{
    return d->unit && !isDataReadOnly() && canAdd(text, matchedRow);
}

void GVXFind::updateAddButton()
{
    const QString t = d->cbox->currentText();
    // Works from the text as it stands, for changes made while loading was set and onTextChanged
    // did nothing.
    d->add->setEnabled(addAllowed(t, matchingRow(d->cbox, t)));
}

bool GVXFind::isDataReadOnly() const { return !d->cbox->isEnabled(); }
