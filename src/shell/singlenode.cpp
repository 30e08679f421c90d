/*
 * Supplies the connection code 0, which makes Node look for the foreign key in the parent's table
 * and report this table straight after the parent's own fields.
 */
#include "singlenode.h"

SingleNode::SingleNode(const QString& unitName) : Node(unitName) {}
SingleNode::SingleNode(GVUnit* unit) : Node(unit) {}
SingleNode::~SingleNode() = default;

int SingleNode::getParentConnection() const
{
    return 0;
}

QString SingleNode::getFullName() const
{
    return QString();
}
