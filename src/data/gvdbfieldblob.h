#ifndef GVDBFIELDBLOB_H
#define GVDBFIELDBLOB_H

#include "gvdbfield.h"

// A BLOB column holding text as UTF-8 bytes.
class GVAPPF_EXPORT GVDbFieldBlob : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldBlob(const QString& name, const QString& label, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDBLOB_H
