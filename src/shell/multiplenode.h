#ifndef MULTIPLENODE_H
#define MULTIPLENODE_H

#include "node.h"

// A related table whose rows refer to the parent's row: PARENT.ID=T.ID_PARENT.
class GVAPPF_EXPORT MultipleNode : public Node
{
public:
    explicit MultipleNode(const QString& unitName);
    explicit MultipleNode(GVUnit* unit);
    ~MultipleNode() override;

    int getParentConnection() const override;
    QString getFullName() const override;
};

#endif // MULTIPLENODE_H
