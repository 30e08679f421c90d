#ifndef GVDBFIELDLINK_H
#define GVDBFIELDLINK_H

#include "gvdbfield.h"

// A column holding a link (address) text.
class GVAPPF_EXPORT GVDbFieldLink : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldLink(const QString& name, const QString& label, int length, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDLINK_H
