#ifndef SINGLENODE_H
#define SINGLENODE_H

#include "node.h"

// A related table that the parent's row refers to: PARENT.ID_T=T.ID.
class GVAPPF_EXPORT SingleNode : public Node
{
public:
    explicit SingleNode(const QString& unitName);
    explicit SingleNode(GVUnit* unit);
    ~SingleNode() override;

    int getParentConnection() const override;
    QString getFullName() const override;
};

#endif // SINGLENODE_H
