/*
 * Lets the user build search criteria for a list, store them as named sets and mark one set as the
 * default. The search tree supplies the fields; a chosen field and value become an SQL condition,
 * the criteria table collects these, and onOkClicked() puts them into the find window's cursor.
 * Stored criteria pass criterionAllowed() first, which accepts conditions shaped like those built
 * here. init() must run before addStandardActions(), which needs the find window's unit and the
 * tree. The static functions also work for a find window with no search window open.
 */
#include "gvsearchwindow.h"

#include "gvappwindow.h"
#include "gvcommittedreader.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvleaf.h"
#include "gvmessagebox.h"
#include "gvsqlquery.h"
#include "gvsqlselectcursor.h"
#include "gvsqlstatement.h"
#include "gvtransactionguard.h"
#include "gvunit.h"
#include "gvwaitlimit.h"
#include "gvxcriteriatable.h"
#include "gvxcustomforeigncombo.h"
#include "gvxdatatable.h"
#include "gvxfind.h"
#include "gvxsavedcriteriatable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QTableWidget>

#include <vector>

namespace {
// Tells which of the three value widgets is in use; reading and clearing the value both go by it.
enum ValueKind { TextValue = 0, ComboValue = 1, NumberValue = 2 };

// The mark in GV_DEFAULT_SEARCH holds a set's id, so user and unit are tested on the joined set.
const char* const DefaultSetQuery =
    "SELECT A.ID FROM GV_SAVED_CRITERIA A, GV_DEFAULT_SEARCH B WHERE B.ID_GV_SAVED_CRITERIA=A.ID AND "
    "A.ID_GV_USER=? AND A.UNIT=?";

// Case is ignored and a length may follow: "varchar(40)" counts as text.
bool isTextType(const QString& type)
{
    const QString t = type.toUpper();
    return t.contains(QLatin1String("VARCHAR")) || t.contains(QLatin1String("LINK"));
}

bool isIntegerType(const QString& type)
{
    return type.toUpper().contains(QLatin1String("INTEGER"));
}

// Whether text is the window's LIKE condition on T.F with one quoted value of any content.
bool isLikeCondition(const QString& text, const QString& table, const QString& field, const QString& type)
{
    // Tries the four shapes conditionText() can give a text field. Building them there keeps this
    // test in step with the format.
    for (bool exact : {false, true}) {
        for (bool negated : {false, true}) {
            // For T, F, not exact and not negated the shape is "UPPER (T.F)  LIKE UPPER ('%%%%')",
            // cut into the head "UPPER (T.F)  LIKE UPPER ('%%" and the tail "%%')".
            const QString shape = GVSearchWindow::conditionText(table, field, type, exact, negated, QString(), 0);
            const int cut = shape.indexOf(QLatin1String("'%%"));
            const QString head = shape.left(cut + 3);
            const QString tail = shape.mid(cut + 3);
            // The length test keeps head and tail from sharing characters. In exact mode "T.F
            // LIKE '%%'" starts with the head and ends with the tail, yet the two overlap in the
            // percent signs.
            if (text.size() < head.size() + tail.size() || !text.startsWith(head) || !text.endsWith(tail))
                continue;
            QString value = text.mid(head.size(), text.size() - head.size() - tail.size());
            // Inside the literal an apostrophe only comes doubled; anything else would end it.
            QString rest = value;
            // "a''b" leaves "ab" and goes on; "a'b" keeps its apostrophe and does not fit this
            // shape.
            rest.remove(QLatin1String("''"));
            if (rest.contains(QLatin1Char('\'')))
                continue;
            // Back to the text as typed, because the length limit counts typed characters and not
            // doubled ones.
            value.replace(QLatin1String("''"), QLatin1String("'"));
            // Nothing the window itself would refuse to search for.
            return GVSearchWindow::unsearchableReason(value).isEmpty();
        }
    }
    return false;
}

// The criteria, unit and user of one "Zapisz", kept by the edit window that names the set.
struct PendingSet
{
    // Copies of their own, so the set does not depend on the criteria table of a window that may
    // be closed by then.
    std::vector<std::unique_ptr<GVSearchCriteria>> criteria;
    QString unitName;
    int userId = -1;
    QPointer<GVSearchWindow> window;
    // Set once storing has succeeded, so a repeated signal does not store the criteria twice;
    // after a failure it stays false and the next save tries again.
    bool stored = false;
};
}

struct GVSearchWindow::Private
{
    // While false, showValueWidget() sets the visibility even for an unchanged kind.
    bool initialised = false;
    Node* root = nullptr;
    QPointer<QComboBox> elementCombo;
    QPointer<GVXCustomForeignCombo> valueCombo;
    QPointer<QLineEdit> valueText;
    QPointer<QSpinBox> valueInteger;
    QPointer<QAbstractButton> okButton, cancelButton, addButton, addCriteriaButton, removeCriteriaButton, save,
        load, del;
    QPointer<GVFindWindow> findWindow;
    // Points to one of the leaves below, or is null until an element is chosen.
    GVLeaf* currentLeaf = nullptr;
    int valueKind = TextValue;
    // In the same order as the entries of elementCombo, so a combo position is also an index here.
    QList<GVLeaf*> leaves;
    GVXCriteriaTable criteriaTable;
    GVXSavedCriteriaTable savedCriteriaTable;
    QPointer<GVXFind> defaultCriteriaSet;
    // When checked, conditions go without UPPER and so distinguish upper and lower case.
    QPointer<QCheckBox> exactBox;
    QPointer<QCheckBox> negationBox;
    // Keeps onCancelClicked() from closing twice, as it can be reached from the button and from
    // the find window.
    bool cancelled = false;
    QString unitName;
    int userId = -1;
};

GVSearchWindow::GVSearchWindow(QWidget* parent, const char* name)
    : GVMainWindow(parent, name)
    , d(std::make_unique<Private>())
{
    setWindowType(QStringLiteral("GVSearchWindow"));
}

GVSearchWindow::~GVSearchWindow() = default;

void GVSearchWindow::init(Node* n, GVFindWindow* fw, const QString& uiFileName, const QString& scriptFileName)
{
    GVMainWindow::init(uiFileName, scriptFileName);
    // A null node leaves an earlier tree in place.
    if (n)
        d->root = n;
    d->findWindow = fw;
    // This window works on the find window's cursor, so it closes when that window does.
    if (fw)
        connect(fw, &GVMainWindow::closed, this, &GVSearchWindow::onCancelClicked);
}

Node* GVSearchWindow::getRoot()
{
    return d->root;
}

GVCriteriaList GVSearchWindow::criteria() const
{
    return d->criteriaTable.getCriteria();
}

void GVSearchWindow::addStandardActions()
{
    QMainWindow* mw = getQtMainWindow();
    if (!mw)
        GV_FATAL("No such widget.");
    auto child = [mw](const char* name) {
        QWidget* w = mw->findChild<QWidget*>(QString::fromLatin1(name));
        if (!w)
            GV_FATAL(QStringLiteral("No such widget. %1").arg(QString::fromLatin1(name)));
        return w;
    };
    d->okButton = qobject_cast<QAbstractButton*>(child("okButton"));
    d->cancelButton = qobject_cast<QAbstractButton*>(child("cancelButton"));
    d->addButton = qobject_cast<QAbstractButton*>(child("addButton"));
    d->addCriteriaButton = qobject_cast<QAbstractButton*>(child("addCriteriaButton"));
    d->removeCriteriaButton = qobject_cast<QAbstractButton*>(child("removeCriteriaButton"));
    d->save = qobject_cast<QAbstractButton*>(child("save"));
    d->load = qobject_cast<QAbstractButton*>(child("load"));
    d->del = qobject_cast<QAbstractButton*>(child("delete"));
    d->elementCombo = qobject_cast<QComboBox*>(child("elementCombo"));
    d->valueCombo = qobject_cast<GVXCustomForeignCombo*>(child("valueCombo"));
    d->valueText = qobject_cast<QLineEdit*>(child("valueText"));
    d->valueInteger = qobject_cast<QSpinBox*>(child("valueInteger"));
    d->defaultCriteriaSet = qobject_cast<GVXFind*>(child("defaultCriteriaSet"));
    d->exactBox = qobject_cast<QCheckBox*>(child("gVXCheckBox1"));
    d->negationBox = qobject_cast<QCheckBox*>(child("gVXCheckBox1_2"));
    // child() has already caught missing names; a null here means that a widget has another class
    // than expected.
    for (QObject* o : {(QObject*)d->okButton, (QObject*)d->cancelButton, (QObject*)d->addButton,
                       (QObject*)d->addCriteriaButton, (QObject*)d->removeCriteriaButton, (QObject*)d->save,
                       (QObject*)d->load, (QObject*)d->del, (QObject*)d->elementCombo, (QObject*)d->valueCombo,
                       (QObject*)d->valueText, (QObject*)d->valueInteger, (QObject*)d->defaultCriteriaSet,
                       (QObject*)d->exactBox, (QObject*)d->negationBox})
        if (!o)
            GV_FATAL("No such widget.");
    d->negationBox->hide();
    // A QSpinBox accepts 0 to 99 unless told otherwise, which would cut off larger and negative
    // numbers.
    d->valueInteger->setRange(-2147483647, 2147483647);

    d->userId = GVAppWindow::getLoggedUserId();
    GVUnit* unit = d->findWindow ? d->findWindow->unit() : nullptr;
    // The unit name and the user id are the key under which the sets are stored and looked up, so
    // the window cannot go on without a name.
    d->unitName = unit ? unit->unitName() : QString();
    if (!d->unitName.length())
        GV_FATAL("if (!unitname.length ())");

    auto* criteriaTable = mw->findChild<QTableWidget*>(QStringLiteral("criteriaTable"));
    if (!criteriaTable)
        GV_FATAL("if (!table)");
    criteriaTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    criteriaTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    criteriaTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    d->criteriaTable.setTable(criteriaTable);
    auto* savedTable = mw->findChild<GVXDataTable*>(QStringLiteral("savedCriteriaTable"));
    if (!savedTable)
        GV_FATAL("if (!table)");
    // Takes the user and the unit, so both have to be read before this line.
    d->savedCriteriaTable.setTable(savedTable, d->userId, d->unitName);

    fillElementsCombo();
    // Works because initialised is still false: valueKind already is TextValue, and the call would
    // otherwise return without hiding the other two widgets.
    showValueWidget(TextValue);
    // Asks the saved criteria table for its unit, so that table must be set up first.
    configDefaultCriteriaSet();

    connect(d->elementCombo.data(), qOverload<int>(&QComboBox::activated), this,
            &GVSearchWindow::onElementComboActivated);
    connect(d->okButton.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onOkClicked);
    connect(d->cancelButton.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onCancelClicked);
    connect(d->addButton.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onAddClicked);
    connect(d->addCriteriaButton.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onAddCriteriaClicked);
    connect(d->removeCriteriaButton.data(), &QAbstractButton::clicked, this,
            &GVSearchWindow::onRemoveCriteriaClicked);
    connect(d->save.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onSaveClicked);
    connect(d->load.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onEditClicked);
    connect(d->del.data(), &QAbstractButton::clicked, this, &GVSearchWindow::onDeleteClicked);
    connect(&d->savedCriteriaTable, &GVXSavedCriteriaTable::doubleClicked, this, &GVSearchWindow::onEditClicked);

    d->initialised = true;
    if (d->leaves.isEmpty()) {
        // A unit whose tables offer no searchable field: nothing to search by.
        GVMessageBox::warning(mw, tr("Uwaga"), tr("Ta lista nie ma pól do wyszukiwania."));
        onCancelClicked();
        return;
    }
    // activated() comes from a user's choice only, so the first element is selected by this call;
    // without it currentLeaf would stay null.
    onElementComboActivated(0);
}

void GVSearchWindow::fillElementsCombo()
{
    d->leaves.clear();
    d->elementCombo->clear();
    if (!d->root)
        return;
    const GVNodeList nodes = d->root->getAllChildren();
    for (Node* n : nodes) {
        // Inner nodes of the tree and nodes without a full name are passed over; a choice has to
        // lead to a field.
        const QString name = n->getFullName();
        auto* leaf = dynamic_cast<GVLeaf*>(n);
        if (name.isNull() || !leaf)
            continue;
        GVDbField* f = leaf->getField();
        const QString type = f ? f->sqlType() : QString();
        // A field the window cannot compare would stop the search on choosing it; it is not offered.
        if (!f || (!f->getShowCombo() && !type.contains(QLatin1String("INTEGER"))
                   && !type.contains(QLatin1String("VARCHAR")) && type != QLatin1String("LINK"))) {
            GV_TRACE(QStringLiteral("fillElementsCombo : %1 is of type %2, not searched").arg(name, type));
            continue;
        }
        d->leaves.append(leaf);
        d->elementCombo->addItem(name);
    }
}

void GVSearchWindow::onElementComboActivated(int pos)
{
    // Also covers the position -1 of an empty combo.
    if (pos < 0 || pos >= d->leaves.size())
        return;
    d->currentLeaf = d->leaves.at(pos);
    setWidgets(d->currentLeaf);
}

void GVSearchWindow::setWidgets(const GVLeaf* leaf)
{
    GVDbField* f = leaf ? leaf->getField() : nullptr;
    if (!f)
        return;
    // Tested before the type: a field shown as a combo is searched by picking a record, even when
    // its column is an integer.
    if (f->getShowCombo()) {
        showValueWidget(ComboValue);
        configureValueCombo(leaf);
    } else if (f->sqlType().contains(QLatin1String("INTEGER"))) {
        showValueWidget(NumberValue);
    } else {
        showValueWidget(TextValue);
    }
}

void GVSearchWindow::showValueWidget(int kind)
{
    if (kind == d->valueKind && d->initialised)
        return;
    d->valueText->setVisible(kind == TextValue);
    d->valueCombo->setVisible(kind == ComboValue);
    d->valueInteger->setVisible(kind == NumberValue);
    d->valueKind = kind;
}

void GVSearchWindow::configureValueCombo(const GVLeaf* leaf)
{
    if (!leaf)
        GV_FATAL("if (!n)");
    // A leaf may name another field to supply the values offered; otherwise its own field does.
    GVDbField* field = leaf->getComboValuesField() ? leaf->getComboValuesField() : leaf->getField();
    if (!field)
        GV_FATAL("if (!field)");
    GVDbTable* table = field->dbTable();
    if (!table)
        GV_FATAL("if (!table)");
    // Cleared before table and field change, so that the filter of the element chosen before is
    // not applied to the new table and does not stay on a leaf without an element number.
    d->valueCombo->setFilter(QString());
    d->valueCombo->setTableName(table->tableName());
    d->valueCombo->setFieldName(field->fieldName());
    // With the element field KIND and the number 3 the filter reads "KIND=3".
    if (leaf->getElementNumber() >= 0)
        d->valueCombo->setFilter(leaf->getElementFieldName() + QLatin1Char('=')
                                 + QString::number(leaf->getElementNumber()));
}

QString GVSearchWindow::currentElementName() const
{
    return d->currentLeaf ? d->currentLeaf->getFullName() : QString();
}

QString GVSearchWindow::currentValueText() const
{
    switch (d->valueKind) {
    case TextValue: return d->valueText->text();
    case ComboValue: return d->valueCombo->getText();
    default: return d->valueInteger->text();
    }
}

int GVSearchWindow::currentValueId() const
{
    // A combo is compared by the id of the picked record, while its text is what the user sees in
    // the criteria list.
    return d->valueKind == ComboValue ? d->valueCombo->foreignId() : -1;
}

void GVSearchWindow::clearValueWidget()
{
    // A combo keeps its pick; the other two kinds are reset.
    if (d->valueKind == TextValue)
        d->valueText->clear();
    else if (d->valueKind == NumberValue)
        d->valueInteger->setValue(0);
}

QStringList GVSearchWindow::getCurrentFromClause() const
{
    return d->currentLeaf ? d->currentLeaf->getFromClauses() : QStringList();
}

QStringList GVSearchWindow::getCurrentWhereClause() const
{
    return d->currentLeaf ? d->currentLeaf->getWhereClauses() : QStringList();
}

// Builds the condition on one field. "abc" in a text field gives "UPPER (T.F)  LIKE UPPER
// ('%%abc%%')", and 5 in an integer field gives "T.F=5". criterionAllowed() compares stored
// conditions with this format, so changing even a blank here makes sets stored earlier fail that
// check.
QString GVSearchWindow::conditionText(const QString& table, const QString& fieldName, const QString& sqlType,
                                      bool exact, bool negated, const QString& value, int number)
{
    if (isTextType(sqlType)) {
        // UPPER goes around both the column and the value, which makes the comparison ignore case.
        const QString open = exact ? QString() : QStringLiteral("UPPER (");
        const QString close = exact ? QString() : QStringLiteral(")");
        return open + table + QLatin1Char('.') + fieldName + close + QLatin1Char(' ')
            + (negated ? QStringLiteral("NOT") : QString()) + QStringLiteral(" LIKE ") + open + QStringLiteral("'%%")
            + GVSqlStatement::escapeText(value) + QStringLiteral("%%'") + close;
    }
    if (isIntegerType(sqlType))
        return table + QLatin1Char('.') + fieldName + (negated ? QStringLiteral("<>") : QStringLiteral("="))
            + QString::number(number);
    // Any other type gives an empty text, which completeWhereClause() treats as fatal.
    return QString();
}

// An empty result means the value can be searched. Both the entry of new criteria and the check of
// stored ones use it, so the two agree on what is accepted.
QString GVSearchWindow::unsearchableReason(const QString& value)
{
    if (value.contains(QChar(0)))
        return tr("Wartość zawiera znak o kodzie 0, którego nie można wyszukać.");
    // A saved set keeps the value in a column of this length.
    if (value.size() > MaxValueLength)
        return tr("Wartość jest za długa: można wyszukać najwyżej %1 znaków.").arg(MaxValueLength);
    return QString();
}

QStringList GVSearchWindow::completeWhereClause(QStringList where, const QString& value, int id) const
{
    GVDbField* f = d->currentLeaf ? d->currentLeaf->getField() : nullptr;
    // An empty list has no last item to complete and goes back unchanged.
    if (!f || where.isEmpty())
        return where;
    const QString type = f->sqlType();
    // Counts for integer fields; for text fields conditionText() uses the value instead.
    const int number = d->valueKind == ComboValue ? id : d->valueInteger->value();
    // The leaf's list ends with a table and not with a condition. From "A.ID_B=B.ID" and "B", with
    // the integer field N and the value 5, come "A.ID_B=B.ID" and "B.N=5".
    const QString condition = conditionText(where.last(), f->fieldName(), type, d->exactBox->isChecked(),
                                            d->negationBox->isChecked(), value, number);
    if (condition.isEmpty())
        GV_FATAL(type + QStringLiteral(" Not implemented!"));
    where.last() = condition;
    return where;
}

void GVSearchWindow::onAddClicked()
{
}

void GVSearchWindow::onAddCriteriaClicked()
{
    const QString element = currentElementName();
    const QString value = currentValueText();
    if (element.isEmpty() || value.isEmpty()) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), tr("Musisz wypelnic wszystkie pola."));
        return;
    }
    // The same rule is applied again when a stored set is read, so what passes here is not refused
    // there for its value.
    const QString refusal = unsearchableReason(value);
    if (!refusal.isEmpty()) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), refusal);
        return;
    }
    // Saved sets keep their lists between these marks; a value holding one could not be read back.
    if (GVSearchCriteria::containsSeparator(value)) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"),
                              tr("Wartość nie może zawierać znaków \"$-$\" ani \"|-|\"."));
        return;
    }
    const QStringList from = getCurrentFromClause();
    const QStringList where = completeWhereClause(getCurrentWhereClause(), value, currentValueId());
    // The leading list stays empty on purpose: criterionAllowed() turns down a stored criterion
    // that has one.
    d->criteriaTable.addCriteria(new GVSearchCriteria(QStringList(), from, where, element, value));
    clearValueWidget();
}

void GVSearchWindow::onRemoveCriteriaClicked()
{
    d->criteriaTable.removeCurrentCriteria();
}

void GVSearchWindow::onOkClicked()
{
    // Another program holding the user's default set keeps the window open with what was chosen
    // and typed: nothing is applied until the choice is stored.
    if (!saveDefaultCriteriaSet()) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), GVWaitLimit::text());
        return;
    }
    GVFindWindow* fw = d->findWindow;
    if (fw) {
        // Has to follow saveDefaultCriteriaSet(), as the default set may just have changed.
        fw->updateSearchAction();
        const GVCriteriaList list = d->criteriaTable.getCriteria();
        // With no criteria chosen the find window falls back on its default set.
        if (list.isEmpty())
            fw->setDefaultCriteriaSet();
        else
            applyCriteria(fw->sqlCursor(), list);
        fw->refresh();
    }
    closeNow();
}

void GVSearchWindow::onCancelClicked()
{
    if (d->cancelled)
        return;
    // Disconnected before closing, so that a find window closed later does not call back into this
    // one.
    if (d->findWindow)
        disconnect(d->findWindow.data(), &GVMainWindow::closed, this, &GVSearchWindow::onCancelClicked);
    d->cancelled = true;
    closeNow();
}

void GVSearchWindow::applyCriteria(GVSqlSelectCursor* cursor, const GVCriteriaList& list)
{
    if (!cursor)
        return;
    // Conditions of an earlier search are dropped, so a new search replaces it and does not narrow
    // it.
    cursor->clearAdditionalClauses();
    for (const GVSearchCriteria* c : list) {
        if (!c || c->getWhereClauses().isEmpty())
            continue;
        // One table means the field lies in the list's own table: there are no joins and the first
        // item is the condition itself. With more tables the joins and the condition go into an
        // EXISTS clause.
        if (c->getFromClauses().size() == 1)
            cursor->addWhereClause(c->getWhereClauses().first(), GVSqlAnd);
        else
            cursor->addExistClause(c->getFromClauses(), c->getWhereClauses());
    }
}

// A stored condition goes into the SQL text as it stands. It is therefore accepted only if a leaf
// of the present tree has the same tables and the same joins and the last item has the form
// conditionText() gives that leaf's field.
bool GVSearchWindow::criterionAllowed(Node* root, const GVSearchCriteria& criterion)
{
    const QStringList from = criterion.getFromClauses();
    const QStringList where = criterion.getWhereClauses();
    if (!root || !criterion.getLeadingList().isEmpty() || from.isEmpty() || where.isEmpty())
        return false;
    const GVNodeList nodes = root->getAllChildren();
    for (Node* n : nodes) {
        auto* leaf = dynamic_cast<GVLeaf*>(n);
        GVDbField* f = leaf ? leaf->getField() : nullptr;
        // A mismatch moves on to the next leaf, since several fields can share the same tables and
        // joins.
        if (!f || leaf->getFromClauses() != from)
            continue;
        const QStringList joins = leaf->getWhereClauses();
        // The last items differ by nature, a table in the leaf and a finished condition in the
        // criterion, so they are left out of the comparison. Equal sizes also ensure that
        // joins.last() exists.
        if (joins.size() != where.size() || joins.mid(0, joins.size() - 1) != where.mid(0, where.size() - 1))
            continue;
        const QString table = joins.last();
        const QString condition = where.last();
        const QString type = f->sqlType();
        if (isTextType(type) && isLikeCondition(condition, table, f->fieldName(), type))
            return true;
        if (isIntegerType(type)) {
            // "T.F=-12" and "T.F<>7" match, "T.F=abc" does not. Escaping makes the point match a
            // point alone, and ten digits are enough for any int.
            const QRegularExpression number(QStringLiteral("^") + QRegularExpression::escape(table + QLatin1Char('.')
                                                                                             + f->fieldName())
                                            + QStringLiteral("(=|<>)-?[0-9]{1,10}$"));
            if (number.match(condition).hasMatch())
                return true;
        }
    }
    return false;
}

int GVSearchWindow::defaultCriteriaSetId(GVUnit* unit)
{
    if (!unit)
        return -1;
    // Read at every opening of a list: in a transaction that costs no disk write, and sees the
    // set as committed now, by this program or another.
    GVCommittedReader reader;
    QList<QVariantList> rows;
    // A failed read and a missing default both give -1, so callers simply go on without a default
    // set.
    if (!reader.select(QString::fromLatin1(DefaultSetQuery), QVariantList{GVAppWindow::getLoggedUserId(),
                                                                         unit->unitName()}, &rows)
        || rows.isEmpty())
        return -1;
    return rows.first().value(0).toInt();
}

int GVSearchWindow::defaultCriteriaSetId(GVFindWindow* fw)
{
    return defaultCriteriaSetId(fw ? fw->unit() : nullptr);
}

void GVSearchWindow::runDefaultCriteriaSet(GVFindWindow* fw)
{
    if (!fw)
        GV_FATAL("!fw");
    runDefaultCriteriaSet(fw, defaultCriteriaSetId(fw));
}

// Takes an id that is already known, so the default need not be looked up again. A negative id
// does nothing.
void GVSearchWindow::runDefaultCriteriaSet(GVFindWindow* fw, int id)
{
    if (!fw)
        GV_FATAL("!fw");
    GVUnit* unit = fw->unit();
    if (id < 0 || !unit)
        return;
    GVCriteriaList list;
    // The criteria read here belong to this function, which deletes them at its end.
    GVXSavedCriteriaTable::readCriteria(&list, id);
    if (list.isEmpty())
        return;
    // An open search window of the unit holds the tree; otherwise the unit builds it now.
    if (!unit->getSearchRoot())
        unit->initSearch();
    // Borrows pointers from list and must not be deleted separately.
    GVCriteriaList allowed;
    for (GVSearchCriteria* c : std::as_const(list)) {
        if (criterionAllowed(unit->getSearchRoot(), *c))
            allowed.append(c);
        else
            GV_TRACE(QStringLiteral("runDefaultCriteriaSet : stored criterion of set %1 does not fit the unit %2; "
                                    "skipped")
                         .arg(id)
                         .arg(unit->unitName()));
    }
    // When each stored criterion was refused, the cursor keeps the conditions it had.
    if (!allowed.isEmpty())
        applyCriteria(fw->sqlCursor(), allowed);
    // Comes after applyCriteria(), which still reads these objects.
    qDeleteAll(list);
}

void GVSearchWindow::configDefaultCriteriaSet()
{
    GVXFind* picker = d->defaultCriteriaSet;
    if (!picker)
        return;
    // A pick among the sets only: no typed names, no new or edited records from here.
    picker->setEditable(false);
    picker->setAddActive(false);
    picker->setNewActive(false);
    picker->setAddButtons(false);
    // Without the unit of the sets there is nothing to offer; the picker stays empty.
    if (!d->savedCriteriaTable.unit())
        return;
    picker->clearAdditionalClauses();
    // Limits the choice to this unit and, with the next line, to this user; otherwise sets made
    // for other lists would be offered as well.
    picker->addWhereClause(QStringLiteral("GV_SAVED_CRITERIA.UNIT=") + GVSqlStatement::literal(d->unitName));
    picker->addWhereClause(QStringLiteral("GV_SAVED_CRITERIA.ID_GV_USER=") + QString::number(d->userId));
    if (picker->getTableName().isEmpty()) {
        // The last of these three fills the list, with the conditions above.
        picker->setTableName(QStringLiteral("GV_SAVED_CRITERIA"));
        picker->setFields(QStringLiteral("NAME"));
        picker->setUnitName(QStringLiteral("SAVED_CRITERIA"));
    }
    // Preselects the present default, or passes -1 when there is none.
    picker->fillCombos(defaultCriteriaSetId(d->findWindow.data()));
}

void GVSearchWindow::refreshDefaultCriteriaCombo()
{
    if (!d->defaultCriteriaSet)
        return;
    // The current pick is read before the refill and handed back, so a choice not yet stored
    // survives a change in the list of sets.
    d->defaultCriteriaSet->fillCombos(d->defaultCriteriaSet->foreignId());
}

bool GVSearchWindow::saveDefaultCriteriaSet()
{
    const int chosen = d->defaultCriteriaSet ? d->defaultCriteriaSet->foreignId() : -1;
    GVTransactionGuard tx;
    // The old mark and the new one go together; once another program is found holding either,
    // nothing more waits for it.
    bool held = false;
    // Once held is true it stays true, whatever error comes later, because the return value
    // depends on it.
    const auto failed = [&held, &tx](const QSqlQuery& q) {
        held = held || GVWaitLimit::heldByOther(q.lastError());
        tx.fail(q.lastError().text());
    };
    GVSqlQuery sets(QStringLiteral("SELECT A.ID FROM GV_SAVED_CRITERIA A WHERE A.ID_GV_USER=? AND A.UNIT=?"),
                    QVariantList{d->userId, d->unitName});
    // The ids are collected before the deletes start, so no mark is removed while the select is
    // still being read.
    QList<int> ids;
    while (sets.next())
        ids << sets.value(0).toInt();
    // A mark does not say whose it is, so it is removed for each of the user's sets in this unit.
    // Marks for other units and users are left alone.
    for (int id : std::as_const(ids)) {
        if (held)
            break;
        GVSqlQuery del(QStringLiteral("DELETE FROM GV_DEFAULT_SEARCH A WHERE A.ID_GV_SAVED_CRITERIA=?"),
                       QVariantList{id});
        if (!del.isActive())
            failed(del);
    }
    // With nothing picked the deletes stand alone, and the user ends up without a default for this
    // unit.
    if (chosen > 0 && !held) {
        GVSqlQuery ins(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (?)"),
                       QVariantList{chosen});
        if (!ins.isActive())
            failed(ins);
    }
    tx.commit();
    // Any other refusal leaves the marks as they were and the search goes on, as it always did.
    return !held;
}

void GVSearchWindow::onSaveClicked()
{
    GVUnit* unit = d->savedCriteriaTable.unit();
    GVAppWindow* app = GVAppWindow::get();
    if (!unit || !app) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), tr("Zapisywanie zestawów kryteriów jest niedostępne."));
        return;
    }
    if (!d->unitName.length())
        GV_FATAL("if (!unitname.length ())");
    // The open edit window already names a set for the search it was opened from; raising it
    // would store this window's criteria nowhere or under the other search.
    if (GVMainWindow* open = unit->checkWindowAlreadyOpened(QStringLiteral("GVEditWindow"))) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"),
                              tr("Okno zapisu zestawu kryteriów jest już otwarte. Zapisz lub zamknij ten "
                                 "zestaw, a potem zapisz następny."));
        unit->bringWindowToFront(open);
        return;
    }
    // Connected just for the duration of the call, so an edit window opened from elsewhere is not
    // taken for this set.
    connect(app, &GVAppWindow::createEditWindow, this, &GVSearchWindow::onEditWindowCreated);
    unit->showEditWindow(nullptr, -1);
    disconnect(app, &GVAppWindow::createEditWindow, this, &GVSearchWindow::onEditWindowCreated);
}

void GVSearchWindow::onEditWindowCreated(GVEditWindow* ew)
{
    if (!ew)
        return;
    // What "Zapisz" was pressed on travels with the edit window: the set is stored with these
    // criteria, unit and user even when this window is closed before the set is saved.
    auto pending = std::make_shared<PendingSet>();
    pending->unitName = d->unitName;
    pending->userId = d->userId;
    pending->window = this;
    // Copied one by one, because GVSearchCriteria cannot be copied as an object and the table's
    // own may be gone when the set is saved.
    for (const GVSearchCriteria* c : d->criteriaTable.getCriteria())
        pending->criteria.push_back(std::make_unique<GVSearchCriteria>(
            c->getLeadingList(), c->getFromClauses(), c->getWhereClauses(), c->getElementName(), c->getValueName()));
    // The edit window is the context object, so the lambda and the criteria it shares live as long
    // as that window and not as long as this one.
    connect(ew, &GVEditWindow::onSetCurrentIdNew, ew, [pending](int id) {
        if (pending->stored || id < 0)
            return;
        GVCriteriaList list;
        for (const auto& c : pending->criteria)
            list.append(c.get());
        pending->stored = storeNewSet(id, pending->unitName, pending->userId, list);
        // Null once the search window has been deleted; the set itself is stored without it.
        if (pending->window)
            pending->window->onSetCurrentIdNew(id);
    });
}

bool GVSearchWindow::storeNewSet(int id, const QString& unitName, int userId, const GVCriteriaList& list)
{
    // The set's owner and unit and its criteria are stored together or not at all: they join the
    // edit window's transaction, or one of their own. A failure rolls the set back, and the edit
    // window stays open saying why.
    GVAppWindow* app = GVAppWindow::get();
    // When a transaction is already running, its owner ends it and this function leaves it open.
    const bool own = app && !GVAppWindow::isTransactionActive();
    if (own)
        GVAppWindow::startTransaction();
    bool ok = false;
    // The edit window has given the record its id; this adds the owner and the unit by which the
    // sets are later found.
    GVSqlQuery q(QStringLiteral("UPDATE GV_SAVED_CRITERIA SET ID_GV_USER=?, UNIT=? WHERE ID=?"),
                 QVariantList{userId, unitName, id});
    if (!q.isActive())
        GVAppWindow::addDbError(q.lastError().text());
    else if (!GVXSavedCriteriaTable::storeCriteria(list, id))
        GVAppWindow::addDbError(tr("Nie udało się zapisać kryteriów wyszukiwania."));
    else
        ok = true;
    // stopTransaction() stands first in the expression so that it runs even when ok is false; the
    // other way round a failure would leave the transaction open.
    if (own)
        ok = app->stopTransaction() && ok;
    return ok;
}

void GVSearchWindow::onSetCurrentIdNew(int id)
{
    // A set was stored; a window closed meanwhile has no lists left to show it in.
    if (id < 0 || getClosed() || !getQtMainWindow())
        return;
    d->savedCriteriaTable.refresh();
    refreshDefaultCriteriaCombo();
}

void GVSearchWindow::onEditClicked()
{
    const int id = d->savedCriteriaTable.currentId();
    if (id < 0) {
        GVMessageBox::warning(nullptr, tr("Uwaga"), tr("Musisz zaznaczyć którą pozycję chcesz załadować."));
        return;
    }
    GVCriteriaList list;
    // Fills list with criteria this function must pass on or delete: the fitting ones go to the
    // criteria table, the others are deleted in the loop.
    d->savedCriteriaTable.loadCriteria(&list, id);
    GVUnit* unit = d->findWindow ? d->findWindow->unit() : nullptr;
    GVCriteriaList allowed;
    int skipped = 0;
    for (GVSearchCriteria* c : std::as_const(list)) {
        // Without a unit nothing is accepted, and the whole set counts as skipped.
        if (unit && criterionAllowed(d->root, *c)) {
            allowed.append(c);
        } else {
            GV_TRACE(QStringLiteral("onEditClicked : stored criterion does not fit the search tree; skipped"));
            delete c;
            ++skipped;
        }
    }
    // Loading puts the criteria in the table for further editing; the list itself changes when OK
    // is pressed.
    d->criteriaTable.setCriteria(allowed);
    if (skipped > 0)
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"),
                              tr("Pominięto kryteria zestawu, których nie można zastosować w tym wyszukiwaniu: %1.")
                                  .arg(skipped));
}

// After a successful delete the default picker is refilled as well, since it offers the same sets.
void GVSearchWindow::onDeleteClicked()
{
    if (!d->savedCriteriaTable.isActive() || d->savedCriteriaTable.currentId() < 0) {
        GVMessageBox::warning(nullptr, tr("Uwaga"), tr("Musisz zaznaczyć pozycję do skasowania."));
        return;
    }
    // A delete that failed has said why itself.
    if (d->savedCriteriaTable.deleteCurrentCriteria())
        refreshDefaultCriteriaCombo();
}
