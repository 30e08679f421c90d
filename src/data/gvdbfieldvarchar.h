#ifndef GVDBFIELDVARCHAR_H
#define GVDBFIELDVARCHAR_H

#include "gvdbfield.h"

// A text column; its length is checked before a save.
class GVAPPF_EXPORT GVDbFieldVarchar : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldVarchar(const QString& name, const QString& label, int length, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDVARCHAR_H
