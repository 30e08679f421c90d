#ifndef GVDBFIELDREQUIREDVARCHAR_H
#define GVDBFIELDREQUIREDVARCHAR_H

#include "gvdbfieldvarchar.h"

// A text column that must hold more than blanks, such as the name a record is told apart by in
// its list: an empty one is refused before a save.
class GVAPPF_EXPORT GVDbFieldRequiredVarchar : public GVDbFieldVarchar
{
    Q_OBJECT
public:
    GVDbFieldRequiredVarchar(const QString& name, const QString& label, int length);

    int validate(GVRefCounter<GVSqlCursor> cursor) override;
};

#endif // GVDBFIELDREQUIREDVARCHAR_H
