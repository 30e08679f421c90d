#ifndef GVLEAF_H
#define GVLEAF_H

#include "node.h"

// A searchable field of its parent's table; the advanced search offers it as an element.
class GVAPPF_EXPORT GVLeaf : public Node
{
public:
    explicit GVLeaf(const QString& unitName);
    explicit GVLeaf(GVUnit* unit);
    ~GVLeaf() override;

    int getParentConnection() const override;
    void addLeaves() override;
    QString separator() const override;

    GVDbField* getField() const;
    void setField(GVDbField* f);
    GVDbField* getComboValuesField() const;
    void setComboValuesField(GVDbField* f);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVLEAF_H
