/*
 * Shows attribute kinds as tree roots with checkable attributes below them, read from tables named
 * by properties, and stores the ticked ones as rows of a link table. fill() builds the tree,
 * check() or def() sets the ticks from a record's rows or a user's defaults, and save() replaces
 * the stored rows with the current ticks. The two item lists in the private data mirror the tree
 * and drive the later operations, so they are filled and cleared along with it. The table names
 * and the matching id must be set before these calls.
 */
#include "gvxattrview.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdeferredboxes.h"
#include "gvmessagebox.h"
#include "gvsqlquery.h"
#include "gvtransactionguard.h"
#include "gvwaitlimit.h"
#include "gvwidgetregistry.h"
#include "gvxattrviewcheckitem.h"
#include "gvxattrviewitem.h"
#include "gvxbinding.h"
#include "gvxheldwrite.h"

#include <QCollator>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlError>

struct GVXAttrView::Private
{
    // -1 means no id yet. check() and a save outside setup mode treat an id below 0 as fatal,
    // whereas a missing user only makes def() and a setup save give up.
    int id = -1;
    int userId = -1;
    GVAttrViewItemList kindItems;
    GVAttrViewCheckItemList attrItems;
    QPointer<GVDbField> dbField;
    bool editMode = false;
    bool readOnly = false;
    bool setupMode = false;
    bool singleMode = false;
    QString attrsTable;
    QString attrKindTable;
    QString attrListTable;
    QString attrListField;
    QString defaultAttrListTable;
};

namespace {

// Table and column names come from form properties and become part of the SQL text, so only
// plain identifiers pass; anything else is a broken form.
const QString& sqlName(const QString& name)
{
    // GV_ATTR2 passes; 2ATTR, A.B and an empty text do not. The expression is built once and
    // shared by later calls.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!ident.match(name).hasMatch())
        GV_FATAL(QStringLiteral("GVXAttrView: not a table or column name: ") + name);
    return name;
}

// Runs a prepared statement with integer parameters; the error text is empty on success.
QString run(GVSqlQuery& q, const QString& sql, const QList<int>& values)
{
    if (!q.prepare(sql))
        return q.lastError().text();
    // Values are bound by position: the first one fills the first question mark.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return q.exec() ? QString() : q.lastError().text();
}

} // namespace

GVXAttrView::GVXAttrView(QWidget* parent, const char* name)
    : GVXListView(parent, name), d(std::make_unique<Private>())
{
    init();
}

GVXAttrView::~GVXAttrView() = default;

void GVXAttrView::init()
{
    setRootIsDecorated(true);
    // The kinds and attributes show sorted by name, as list views always did; the item lists
    // keep query order.
    setSortingEnabled(true);
    // The tree has no columns until fill() sets the two header labels, which raises the count
    // again.
    setColumnCount(0);
    resetSetupMode();
}

// ---- building ----

void GVXAttrView::makeColumns()
{
    setHeaderLabels(QStringList() << tr("Rodzaje cech / cechy") << tr("Opis"));
    sortByColumn(0, Qt::AscendingOrder);
}

// Compares the texts of the column the view is sorted by, in the order of the current locale; an
// item outside a tree is compared by column 0. The collator is kept between calls and follows a
// change of the default locale.
bool GVXAttrView::lessByText(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    const QTreeWidget* view = a->treeWidget();
    const int column = view ? view->sortColumn() : 0;
    static QCollator collator;
    if (collator.locale() != QLocale())
        collator.setLocale(QLocale());
    return collator.compare(a->text(column), b->text(column)) < 0;
}

// Appends to what is there, so a filled view needs clear() first, as setDataField() does. One
// query reads the kinds and one more runs for each kind: 5 kinds make 6 queries. The ticks are not
// read here; check() or def() has to follow.
void GVXAttrView::fill()
{
    makeColumns();
    const GVAttrViewItemList kinds = readAttrKind();
    d->kindItems.append(kinds);
    for (GVXAttrViewItem* kind : kinds)
        appendToAttr(readAttrs(kind));
    openAll(true);
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

GVAttrViewItemList GVXAttrView::readAttrKind()
{
    if (d->attrKindTable.isEmpty())
        GV_FATAL(QStringLiteral("if (attrKindTable.isEmpty ())"));
    GVAttrViewItemList list;
    GVSqlQuery q(QStringLiteral("SELECT A.ID, A.NAME, A.DESCRIPTION FROM ") + sqlName(d->attrKindTable)
                 + QStringLiteral(" A"));
    while (q.next())
        list.append(new GVXAttrViewItem(this, q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()));
    return list;
}

GVAttrViewCheckItemList GVXAttrView::readAttrs(GVXAttrViewItem* kind)
{
    if (d->attrsTable.isEmpty())
        GV_FATAL(QStringLiteral("if (attrsTable.isEmpty ())"));
    GVAttrViewCheckItemList list;
    GVSqlQuery q;
    // The column that ties an attribute to its kind is named after the kind table: for a table
    // KINDS it is ID_KINDS.
    const QString error = run(q, QStringLiteral("SELECT A.ID, A.NAME, A.DESCRIPTION FROM ") + sqlName(d->attrsTable)
                                     + QStringLiteral(" A WHERE A.ID_") + sqlName(d->attrKindTable)
                                     + QStringLiteral("=?"),
                              {kind->getId()});
    if (!error.isEmpty()) {
        // A failed query is only traced, and the kind then stands without attributes.
        GV_TRACE(QStringLiteral("GVXAttrView::readAttrs : ") + error);
        return list;
    }
    while (q.next()) {
        auto* item = new GVXAttrViewCheckItem(kind, q.value(0).toInt(), q.value(1).toString());
        item->setText(1, q.value(2).toString());
        // setDataReadOnly() reaches only items that exist already, so new ones take over the state
        // here.
        applyReadOnly(item);
        list.append(item);
    }
    return list;
}

void GVXAttrView::appendToAttr(const GVAttrViewCheckItemList& list)
{
    d->attrItems.append(list);
}

void GVXAttrView::clear()
{
    // Deletes the items themselves. The lists still point at them and must be emptied before
    // anything walks them again.
    QTreeWidget::clear();
    setColumnCount(0);
    d->kindItems.clear();
    d->attrItems.clear();
}

// ---- ticks ----

void GVXAttrView::check()
{
    setActiveAttrs(d->attrItems, false);
}

void GVXAttrView::def()
{
    setActiveAttrs(d->attrItems, true);
}

// The row source depends on def: the user's defaults or the rows of the current record. With no
// user or no defaults table the method returns early and leaves the ticks alone; a query that
// fails is traced and leaves everything unticked.
void GVXAttrView::setActiveAttrs(const GVAttrViewCheckItemList& list, bool def)
{
    GVSqlQuery q;
    QString error;
    if (def) {
        // Without a logged user there are no defaults to show; the ticks stay as they are.
        if (d->userId < 0) {
            GV_TRACE(QStringLiteral("GVXAttrView::def : no user, no defaults"));
            return;
        }
        if (d->defaultAttrListTable.isEmpty())
            return;
        error = run(q, QStringLiteral("SELECT A.ID_") + sqlName(d->attrsTable) + QStringLiteral(" FROM ")
                           + sqlName(d->defaultAttrListTable) + QStringLiteral(" A WHERE A.ID_GV_USERS=?"),
                    {d->userId});
    } else {
        if (d->id < 0)
            GV_FATAL(QStringLiteral("d->id < 0"));
        if (d->attrListTable.isEmpty() || d->attrListField.isEmpty())
            GV_FATAL(QString());
        error = run(q, QStringLiteral("SELECT A.ID_") + sqlName(d->attrsTable) + QStringLiteral(" FROM ")
                           + sqlName(d->attrListTable) + QStringLiteral(" A WHERE A.")
                           + sqlName(d->attrListField) + QStringLiteral("=?"),
                    {d->id});
    }
    if (!error.isEmpty())
        GV_TRACE(QStringLiteral("GVXAttrView::setActiveAttrs : ") + error);
    // Works on the view's own list rather than the parameter; both callers pass that same list.
    checkAll(false);
    while (error.isEmpty() && q.next()) {
        // Rows with 3 and 7 tick the items with those ids; an id that has no item in the tree is
        // passed over.
        const int attr = q.value(0).toInt();
        for (GVXAttrViewCheckItem* item : list) {
            if (item->getId() == attr)
                item->setOn(true);
        }
    }
    // Here a mode stored by setEditMode() reaches the items; the early returns above skip it.
    setEditModePriv();
}

void GVXAttrView::defaultActiveAttrs(const GVAttrViewCheckItemList&)
{
}

bool GVXAttrView::save()
{
    return saveActiveAttrs(d->attrItems);
}

// Chooses table, owner column and owner first, then deletes the owner's rows and inserts one for
// each ticked attribute, all under one transaction guard. For record 12 with attributes 3 and 7
// ticked that is one delete for 12 and the inserts (12, 3) and (12, 7). True is returned only
// after the commit succeeded.
bool GVXAttrView::saveActiveAttrs(const GVAttrViewCheckItemList& list)
{
    QString table;
    QString ownerColumn;
    int owner = -1;
    if (d->setupMode) {
        // Defaults belong to a logged user; without one nothing is written, and the caller is told.
        if (d->userId < 0) {
            GV_TRACE(QStringLiteral("GVXAttrView::save : no user, defaults not written"));
            return false;
        }
        if (d->defaultAttrListTable.isEmpty())
            GV_FATAL(QString());
        table = d->defaultAttrListTable;
        ownerColumn = QStringLiteral("ID_GV_USERS");
        owner = d->userId;
    } else {
        if (d->id < 0)
            GV_FATAL(QStringLiteral("d->id < 0"));
        if (d->attrListTable.isEmpty() || d->attrListField.isEmpty())
            GV_FATAL(QString());
        table = d->attrListTable;
        ownerColumn = d->attrListField;
        owner = d->id;
    }
    // For an attribute table ATTRS this gives ID_ATTRS, the same column that setActiveAttrs()
    // selects.
    const QString attrColumn = QStringLiteral("ID_") + sqlName(d->attrsTable);
    // Called for the check alone, since both names go into the SQL text below.
    sqlName(table);
    sqlName(ownerColumn);

    // What the save tells comes once its own transaction is rolled back: nothing it wrote stays
    // held for other programs meanwhile.
    GVDeferredBoxes tellAfterwards;
    // Joins the record's transaction when one is open; a failed statement then rolls it back.
    GVTransactionGuard tx;
    // Locals are destroyed in reverse order: this query, then tx, then tellAfterwards. The
    // deferred messages therefore outlast the transaction guard, and the three declarations must
    // keep this order.
    GVSqlQuery q;
    QString error = run(q, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" A WHERE A.") + ownerColumn
                               + QStringLiteral("=?"),
                        {owner});
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + ownerColumn
                           + QStringLiteral(", ") + attrColumn + QStringLiteral(") VALUES (?, ?)");
    for (GVXAttrViewCheckItem* item : list) {
        // The first failure, that of the delete included, ends the loop, so its error text is not
        // overwritten by a later statement.
        if (!error.isEmpty())
            break;
        if (item->isOn())
            error = run(q, insert, {owner, item->getId()});
    }
    if (!error.isEmpty()) {
        // q still holds the error of the failed statement, as nothing ran after it. If told()
        // answers true, no further box is raised here and tx receives the wait limit text instead
        // of the database error.
        if (GVXHeldWrite::told(this, q.lastError(), tr("Cechy"))) {
            tx.fail(GVWaitLimit::text());
            return false;
        }
        tx.fail(error);
        // Inside a joined transaction no box is shown here; the caller learns of the failure from
        // the false result.
        if (!tx.joined())
            GVMessageBox::critical(this, tr("Cechy"), tr("Nie udało się zapisać cech:\n") + error);
        return false;
    }
    if (tx.commit())
        return true;
    if (!tx.joined())
        GVMessageBox::critical(this, tr("Cechy"), tr("Nie udało się zapisać cech."));
    return false;
}

// Without a bound field nothing happens, not even the unticking of single mode. In single mode a
// newly ticked item switches off the others; an item that was just unticked, or null, leaves them
// as they are.
void GVXAttrView::valueChanged(GVXAttrViewCheckItem* item)
{
    if (!d->dbField)
        return;
    if (d->singleMode && item && item->isOn()) {
        for (GVXAttrViewCheckItem* other : qAsConst(d->attrItems)) {
            if (other != item && other->isOn())
                other->setOn(false);
        }
    }
    // The field receives the record id, not the ticks, which reach the database through save().
    if (d->dbField)
        d->dbField->setValue(QVariant(d->id), d->dbField->fieldName(), GVXBinding::dialogOf(this));
}

void GVXAttrView::setEditModePriv()
{
    for (GVXAttrViewCheckItem* item : qAsConst(d->attrItems))
        item->setEditMode(d->editMode);
}

// ---- other operations ----

void GVXAttrView::openAll(bool open)
{
    for (GVXAttrViewItem* kind : qAsConst(d->kindItems)) {
        if (kind->childCount() > 0)
            kind->setExpanded(open);
    }
}

void GVXAttrView::checkAll(bool on)
{
    for (GVXAttrViewCheckItem* item : qAsConst(d->attrItems)) {
        // Items already in the wanted state are skipped, so setOn() runs only for real changes.
        if (item->isOn() != on)
            item->setOn(on);
    }
}

// Goes by the ticks at the moment of the call and hides attributes only; a kind stays visible even
// when nothing below it does.
void GVXAttrView::filter(GVXAttrViewFilter mode)
{
    for (GVXAttrViewCheckItem* item : qAsConst(d->attrItems)) {
        switch (mode) {
        case FilterChecked: item->setHidden(!item->isOn()); break;
        case FilterUnchecked: item->setHidden(item->isOn()); break;
        case FilterAll: item->setHidden(false); break;
        case FilterNone: item->setHidden(true); break;
        default: GV_FATAL(QStringLiteral("?"));
        }
    }
}

void GVXAttrView::getAttributes(QList<int>* list, AttributeType type)
{
    if (!list)
        return;
    // The result replaces what the caller's list held. The ids come in the order they were read,
    // kind by kind, not in the sorted order on screen.
    list->clear();
    for (GVXAttrViewCheckItem* item : qAsConst(d->attrItems)) {
        switch (type) {
        case AttrAll: list->append(item->getId()); break;
        case AttrChecked: if (item->isOn()) list->append(item->getId()); break;
        case AttrUnchecked: if (!item->isOn()) list->append(item->getId()); break;
        default: GV_FATAL(QString());
        }
    }
}

void GVXAttrView::setId(int id) { d->id = id; }
int GVXAttrView::getId() const { return d->id; }
void GVXAttrView::setUserId(int id) { d->userId = id; }
int GVXAttrView::getUserId() const { return d->userId; }
void GVXAttrView::setDbField(GVDbField* field) { d->dbField = field; }
GVDbField* GVXAttrView::dbField() const { return d->dbField; }
void GVXAttrView::setEditMode(bool on) { d->editMode = on; }
bool GVXAttrView::getEditMode() const { return d->editMode; }
const GVAttrViewItemList& GVXAttrView::kindItems() const { return d->kindItems; }
const GVAttrViewCheckItemList& GVXAttrView::attrItems() const { return d->attrItems; }

// ---- properties ----

QString GVXAttrView::getAttrsTable() const { return d->attrsTable; }
void GVXAttrView::setAttrsTable(const QString& v) { d->attrsTable = v; }
void GVXAttrView::resetAttrsTable() { d->attrsTable = QString(); }
QString GVXAttrView::getAttrKindTable() const { return d->attrKindTable; }
void GVXAttrView::setAttrKindTable(const QString& v) { d->attrKindTable = v; }
void GVXAttrView::resetAttrKindTable() { d->attrKindTable = QString(); }
QString GVXAttrView::getAttrListTable() const { return d->attrListTable; }
void GVXAttrView::setAttrListTable(const QString& v) { d->attrListTable = v; }
void GVXAttrView::resetAttrListTable() { d->attrListTable = QString(); }
QString GVXAttrView::getAttrListField() const { return d->attrListField; }
void GVXAttrView::setAttrListField(const QString& v) { d->attrListField = v; }
void GVXAttrView::resetAttrListField() { d->attrListField = QString(); }
QString GVXAttrView::getDefaultAttrListTable() const { return d->defaultAttrListTable; }
void GVXAttrView::setDefaultAttrListTable(const QString& v) { d->defaultAttrListTable = v; }
void GVXAttrView::resetDefaultAttrListTable() { d->defaultAttrListTable = QString(); }
bool GVXAttrView::getSetupMode() const { return d->setupMode; }
void GVXAttrView::setSetupMode(bool on) { d->setupMode = on; }
void GVXAttrView::resetSetupMode() { d->setupMode = false; }
bool GVXAttrView::getSingleMode() const { return d->singleMode; }

void GVXAttrView::setSingleMode(bool on)
{
    d->singleMode = on;
    // Starts single mode without ticks, so several older ones cannot remain side by side;
    // switching it off keeps the current tick.
    if (on)
        checkAll(false);
}

void GVXAttrView::resetSingleMode() { setSingleMode(false); }

// ---- data item ----

// The ticks are no column value: save() stores them once the record's id is known.
QVariant GVXAttrView::dataValue() const
{
    return QVariant();
}

// A null value becomes id 0, not -1, so check() still runs and looks for rows stored under 0.
void GVXAttrView::setDataValue(const QVariant& value)
{
    setId(value.toInt());
    check();
}

void GVXAttrView::setDataField(GVDbField* field)
{
    // Unbinding only forgets the field; the tree and its ticks stay.
    if (!field) {
        setDbField(nullptr);
        return;
    }
    // Binding to a record form: a fresh tree with the logged user's defaults ticked.
    clear();
    setUserId(GVAppWindow::getLoggedUserId());
    setDbField(field);
    // The record has no id yet. def() needs only the user id, so the defaults can be shown
    // already, but a real id must be set before check() or an ordinary save.
    setId(-1);
    // The items must exist before def() can tick them.
    fill();
    def();
}

GVDbField* GVXAttrView::dataField() const
{
    return d->dbField;
}

void GVXAttrView::setDataReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    for (GVXAttrViewCheckItem* item : qAsConst(d->attrItems))
        applyReadOnly(item);
}

bool GVXAttrView::isDataReadOnly() const
{
    return d->readOnly;
}

void GVXAttrView::applyReadOnly(GVXAttrViewCheckItem* item) const
{
    // Changes the checkable flag alone and keeps the item's other flags.
    item->setFlags(d->readOnly ? item->flags() & ~Qt::ItemIsUserCheckable : item->flags() | Qt::ItemIsUserCheckable);
}

GV_REGISTER_WIDGET(GVXAttrView)
