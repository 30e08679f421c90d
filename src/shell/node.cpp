/*
 * Builds the search tree of a unit, derives the table list and join conditions for a node from its
 * ancestors, and writes a text report of a subtree. addLeaves() runs after the related tables have
 * been added and hangs leaves for the searchable fields below them. Names and clauses are gathered
 * by climbing to the root first, so their parts come out in root-to-node order. The report runs
 * the other way, from a node down to its children, and getParentConnection() decides both the form
 * of a join and the place of a child's rows in the report.
 */
#include "node.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvleaf.h"
#include "gvsqlquery.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"

#include <QPointer>
#include <QSqlIndex>

struct Node::Private
{
    // Set by addChild() and not owned; the parent owns this node through its children list.
    Node* parent = nullptr;
    // Turns null when the unit is destroyed, which is why the methods test it again before use.
    QPointer<GVUnit> unit;
    int tableType = Node::Ordinary;
    QString unitName;
    QString name;
    QString reportParentColumn;
    QString reportKeyColumn;
    bool reportParent = false;
    bool reportKey = false;
    GVNodeList children;
    int elementNumber = -1;
    QString elementFieldName;
};

Node::Node(const QString& unitName) : d(std::make_unique<Private>())
{
    // Keeps the name as the caller gave it, so it may be an alias; the other constructor takes the
    // unit's own name.
    d->unitName = unitName;
    d->unit = GVAppWindow::getUnit(unitName);
    if (!d->unit)
        GV_FATAL(QStringLiteral("if (!unit) (%1)").arg(unitName));
}

Node::Node(GVUnit* unit) : d(std::make_unique<Private>())
{
    d->unit = unit;
    if (!unit)
        GV_FATAL(QStringLiteral("if (!unit) ()"));
    d->unitName = unit->unitName();
}

Node::~Node()
{
    // Deletes the whole subtree. A child must not be deleted on its own while it is in this list,
    // or it would be deleted here a second time.
    qDeleteAll(d->children);
}

QString Node::getFullName() const
{
    QString name;
    performGetFullName(&name);
    return name;
}

// Climbs first, so the root's name leads. A node whose name was never set adds nothing, and the
// separator also follows the last name: "A" above "B" gives "A - B - ".
void Node::performGetFullName(QString* name) const
{
    if (d->parent)
        d->parent->performGetFullName(name);
    if (!d->name.isNull())
        *name += d->name + separator();
}

QString Node::separator() const
{
    return QStringLiteral(" - ");
}

GVUnit* Node::getUnit() const { return d->unit; }
QString Node::getUnitName() const { return d->unitName; }
Node* Node::getParent() const { return d->parent; }
QString Node::getName() const { return d->name; }
void Node::setName(const QString& name) { d->name = name; }
int Node::getTableType() const { return d->tableType; }
void Node::setTableType(Node::tableType type) { d->tableType = type; }
int Node::getElementNumber() const { return d->elementNumber; }
void Node::setElementNumber(int number) { d->elementNumber = number; }
QString Node::getElementFieldName() const { return d->elementFieldName; }
void Node::setElementFieldName(const QString& name) { d->elementFieldName = name; }

// Takes ownership. The child must not already be in a tree, because its old parent would keep it
// in its list as well.
void Node::addChild(Node* child)
{
    if (!child)
        return;
    child->d->parent = this;
    d->children.append(child);
}

GVNodeList Node::getChildren() const
{
    return d->children;
}

GVNodeList Node::getAllChildren()
{
    GVNodeList list;
    performGet(&list);
    return list;
}

// Lists the node itself before its children, depth first.
void Node::performGet(QList<Node*>* list)
{
    list->append(this);
    for (Node* child : std::as_const(d->children))
        child->performGet(list);
}

QString Node::tableName() const
{
    GVDbTable* table = d->unit ? d->unit->dbTable() : nullptr;
    if (table)
        return table->tableName();
    return d->unit ? d->unit->tableName() : QString();
}

Node* Node::lookForElements()
{
    for (Node* child : std::as_const(d->children))
        if (child->getTableType() == Elements)
            return child;
    return nullptr;
}

GVDbField* Node::lookForValues(GVDbTable* table)
{
    if (!table)
        return nullptr;
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* f = table->getField(i);
        if (f && f->getShowSearch())
            return f;
    }
    return nullptr;
}

// Call it once per tree, after the related tables are in place: a second call would append the
// same leaves again. An Elements node gets no leaves of its own, because its rows become leaves of
// its parent.
void Node::addLeaves()
{
    if (d->tableType == Elements)
        return;
    GVDbTable* bdTable = d->unit ? d->unit->dbTable() : nullptr;
    if (!bdTable)
        GV_FATAL("if (!bdTable)");
    Node* elements = lookForElements();
    if (!elements) {
        for (int i = 0; i < bdTable->fieldCount(); ++i) {
            GVDbField* field = bdTable->getField(i);
            if (!field)
                GV_FATAL("if (!field)");
            if (!field->getShowSearch())
                continue;
            auto* leaf = new GVLeaf(d->unit.data());
            leaf->setName(field->label());
            leaf->setField(field);
            addChild(leaf);
        }
        // The new leaves are children too; their addLeaves does nothing.
        const GVNodeList children = d->children;
        // Related tables added earlier get their leaves in this same pass. The loop runs over a
        // copy, so a child list that changes meanwhile does not disturb it.
        for (Node* child : children)
            child->addLeaves();
        return;
    }
    GVDbTable* elemTable = elements->getUnit() ? elements->getUnit()->dbTable() : nullptr;
    if (!elemTable)
        GV_FATAL("if (!elem_table)");
    // The first searchable field of the elements table names the leaves; the first one of this
    // node's table is the field they all search in.
    GVDbField* f = lookForValues(elemTable);
    if (!f)
        return;
    GVDbField* f2 = lookForValues(bdTable);
    if (!f2)
        GV_FATAL("if (!field2). There is no values to search in.");
    const GVLeafList leaves = createSpecialLeaves(f, elements->getUnit(), f2, d->unit);
    for (GVLeaf* leaf : leaves)
        addChild(leaf);
}

// Makes one leaf per row of the elements table u. Rows "Colour" with ID 3 and "Size" with ID 7
// give two leaves with those names, both on field f2, carrying the element numbers 3 and 7. The
// leaves have no parent yet, so the caller must pass each to addChild() to give it an owner.
GVLeafList Node::createSpecialLeaves(GVDbField* f, GVUnit* u, GVDbField* f2, GVUnit* u2)
{
    GVLeafList leaves;
    if (!f || !u || !u2)
        GV_FATAL("if (!f || !u)");
    GVDbTable* valuesTable = u2->dbTable();
    if (!valuesTable)
        GV_FATAL("u2->dbTable ()");
    GVDbField* comboValues = nullptr;
    for (int i = 0; i < valuesTable->fieldCount(); ++i) {
        GVDbField* fld = valuesTable->getField(i);
        if (!fld)
            GV_FATAL("!fld");
        // There is no break, so the last field with combo values is the one used.
        if (fld->getSearchComboValues())
            comboValues = fld;
    }
    std::unique_ptr<GVSqlSelectCursor> cur(u->createSqlSelectCursor());
    if (!cur)
        GV_FATAL("if (!cur)");
    cur->select(QString(), QSqlIndex());
    const QString idColumn = (u->dbTable() ? u->dbTable()->tableName() : u->tableName()) + QStringLiteral(".ID");
    while (cur->next()) {
        auto* leaf = new GVLeaf(u2);
        leaf->setName(cur->value(f->sqlFieldName()).toString());
        leaf->setField(f2);
        leaf->setElementNumber(cur->value(idColumn).toInt());
        // Read from this node, not from the Elements child, so setElementFieldName() must be
        // called here before addLeaves().
        leaf->setElementFieldName(d->elementFieldName);
        if (comboValues)
            leaf->setComboValuesField(comboValues);
        leaves.append(leaf);
    }
    return leaves;
}

// Starts at the parent, so the node's own table is left out: a leaf below ADDRESS below CONTRACTOR
// gives "CONTRACTOR", "ADDRESS". A node without a parent gives an empty list.
QStringList Node::getFromClauses() const
{
    QStringList list;
    if (d->parent)
        d->parent->performFromClause(&list);
    return list;
}

void Node::performFromClause(QStringList* list) const
{
    if (d->parent)
        d->parent->performFromClause(list);
    list->append(tableName());
}

// The last item is not a condition but the bare name of the parent's table, added because the
// parent is called without a child. A leaf below a MultipleNode ADDRESS below CONTRACTOR gives
// "CONTRACTOR.ID=ADDRESS.ID_CONTRACTOR", then "ADDRESS".
QStringList Node::getWhereClauses() const
{
    QStringList list;
    if (d->parent)
        d->parent->performWhereClause(&list, nullptr);
    return list;
}

void Node::performWhereClause(QStringList* list, const Node* child) const
{
    if (d->parent)
        d->parent->performWhereClause(list, this);
    const QString t = tableName();
    if (!child) {
        list->append(t);
        return;
    }
    // The child decides which side holds the key: a SingleNode CITY below ADDRESS gives
    // "ADDRESS.ID_CITY=CITY.ID". Other connection codes add no condition.
    const QString c = child->tableName();
    if (child->getParentConnection() == 1)
        list->append(t + QStringLiteral(".ID=") + c + QStringLiteral(".ID_") + t);
    else if (child->getParentConnection() == 0)
        list->append(t + QStringLiteral(".ID_") + c + QStringLiteral("=") + c + QStringLiteral(".ID"));
}

void Node::print() const
{
    printLevel(0);
}

void Node::printLevel(int level) const
{
    GV_TRACE(QString(level * 4, QLatin1Char(' ')) + d->name + QLatin1Char(' ') + d->unitName);
    for (Node* child : std::as_const(d->children))
        child->printLevel(level + 1);
}

void Node::setReportColumns(const QString& parentColumn, const QString& keyColumn)
{
    d->reportParentColumn = parentColumn;
    d->reportKeyColumn = keyColumn;
    d->reportParent = !parentColumn.isEmpty();
    d->reportKey = !keyColumn.isEmpty();
}

// The ids are values of the parent column, not keys of this node's own rows.
void Node::report(QString* out, QList<int> ids)
{
    for (int id : std::as_const(ids))
        printColumn(out, id);
}

// Finds the rows that belong to one parent id and prints them one by one, each followed by its
// dependent rows. If id 5 has rows 11 and 12, everything below 11 comes before 12. A node without
// both report columns ends the report for its whole subtree.
void Node::printColumn(QString* out, int id)
{
    if (!d->reportParent || !d->reportKey)
        return;
    if (!d->unit)
        GV_FATAL("!unit");
    // Only the id can be bound to a placeholder; table and column names have to be part of the
    // statement text.
    GVSqlQuery q(QStringLiteral("SELECT ") + d->reportKeyColumn + QStringLiteral(" FROM ") + d->unit->tableName()
                     + QStringLiteral(" WHERE ") + d->reportParentColumn + QStringLiteral(" = ?"),
                 QVariantList{id});
    while (q.next()) {
        const int k = q.value(0).toInt();
        printRow(out, k);
        *out += QLatin1Char('\n');
        for (Node* child : std::as_const(d->children))
            if (child->getParentConnection() == 1)
                child->printColumn(out, k);
    }
}

void Node::printRow(QString* out, int id)
{
    if (!d->reportParent || !d->reportKey)
        return;
    printAtom(out, id);
    // Tables that the row refers to are printed here, before printColumn() ends the line; those
    // that refer to the row follow after it.
    for (Node* child : std::as_const(d->children))
        if (child->getParentConnection() == 0)
            child->printColumn(out, id);
}

void Node::printAtom(QString* out, int id)
{
    if (!d->reportParent || !d->reportKey)
        return;
    if (!d->unit)
        GV_FATAL("!unit");
    QString fields;
    int count = 0;
    getFieldsString(&fields, &count);
    // Without a report field the column list would be empty and the SELECT not valid.
    if (count == 0)
        return;
    GVSqlQuery q(QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + d->unit->tableName()
                     + QStringLiteral(" WHERE ") + d->reportKeyColumn + QStringLiteral(" = ?"),
                 QVariantList{id});
    // A key without a row adds nothing.
    if (!q.next())
        return;
    // The values come in the order getFieldsString() listed the fields, and each is followed by ",
    // ", the last one included.
    for (int i = 0; i < count; ++i)
        *out += q.value(i).toString() + QStringLiteral(", ");
}

// Appends to the string, so the caller passes an empty one. The count must match the number of
// listed columns, because printAtom() reads the values by index.
void Node::getFieldsString(QString* out, int* count)
{
    *count = 0;
    GVDbTable* table = d->unit ? d->unit->dbTable() : nullptr;
    if (!table)
        GV_FATAL("u2->dbTable ()");
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* fld = table->getField(i);
        if (!fld)
            GV_FATAL("!fld");
        if (fld->getShowReport()) {
            *out += fld->sqlFieldName() + QLatin1Char(',');
            ++*count;
        }
    }
    // Drops the comma after the last field, "A,B," becoming "A,B"; an empty string stays empty.
    out->chop(1);
}
