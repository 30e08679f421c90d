#ifndef NODE_H
#define NODE_H

#include "gvglobal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class GVDbField;
class GVDbTable;
class GVLeaf;
class GVUnit;
class Node;

typedef QList<Node*> GVNodeList;
typedef QList<GVLeaf*> GVLeafList;

// One node of a unit's search tree: the root stands for the unit's own table, other nodes for
// related tables and how they join their parent's table, leaves for searchable fields. A node owns
// its children, so deleting the root deletes the tree.
class GVAPPF_EXPORT Node
{
public:
    enum tableType { Ordinary = 0, Elements = 1, Other = 2 };

    explicit Node(const QString& unitName);
    explicit Node(GVUnit* unit);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // 0: the parent's row refers to this table, 1: this table's rows refer to the parent's row,
    // 2: a field.
    virtual int getParentConnection() const = 0;
    virtual QString getFullName() const;
    virtual void addLeaves();
    virtual QString separator() const;

    GVUnit* getUnit() const;
    QString getUnitName() const;
    Node* getParent() const;
    void addChild(Node* child);
    GVNodeList getChildren() const;
    GVNodeList getAllChildren();
    void performGet(QList<Node*>* list);
    QString getName() const;
    void setName(const QString& name);
    int getTableType() const;
    void setTableType(Node::tableType type);
    int getElementNumber() const;
    void setElementNumber(int number);
    QString getElementFieldName() const;
    void setElementFieldName(const QString& name);
    void performGetFullName(QString* name) const;
    Node* lookForElements();
    GVDbField* lookForValues(GVDbTable* table);
    GVLeafList createSpecialLeaves(GVDbField* f, GVUnit* u, GVDbField* f2, GVUnit* u2);
    QStringList getFromClauses() const;
    void performFromClause(QStringList* list) const;
    QStringList getWhereClauses() const;
    void performWhereClause(QStringList* list, const Node* child) const;
    // The table the node stands for, as the unit's table definition names it.
    QString tableName() const;

    void print() const;
    // Text report of the subtree; runs only on nodes given both report columns.
    void setReportColumns(const QString& parentColumn, const QString& keyColumn);
    void report(QString* out, QList<int> ids);
    void printColumn(QString* out, int id);
    void printRow(QString* out, int id);
    void printAtom(QString* out, int id);
    void getFieldsString(QString* out, int* count);

private:
    void printLevel(int level) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // NODE_H
