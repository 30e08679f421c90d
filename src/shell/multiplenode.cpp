/*
 * Supplies the connection code 1, which makes Node look for the foreign key in this table and
 * report its rows below the parent's line.
 */
#include "multiplenode.h"

MultipleNode::MultipleNode(const QString& unitName) : Node(unitName) {}
MultipleNode::MultipleNode(GVUnit* unit) : Node(unit) {}
MultipleNode::~MultipleNode() = default;

int MultipleNode::getParentConnection() const
{
    return 1;
}

QString MultipleNode::getFullName() const
{
    return QString();
}
