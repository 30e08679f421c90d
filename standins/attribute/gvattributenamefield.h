#ifndef GVATTRIBUTENAMEFIELD_H
#define GVATTRIBUTENAMEFIELD_H

#include "gvdbfieldvarchar.h"

// An attribute's name: the text shown beside its check box wherever attributes are ticked, so an
// attribute without one is refused before it is saved.
class GVAttributeNameField : public GVDbFieldVarchar
{
    Q_OBJECT
public:
    GVAttributeNameField(const QString& name, const QString& label, int length);

    int validate(GVRefCounter<GVSqlCursor> cursor) override;
};

#endif // GVATTRIBUTENAMEFIELD_H
