/*
 * Declares a field that takes no length, unlike the text and link columns.
 */
#ifndef GVDBFIELDINTEGER_H
#define GVDBFIELDINTEGER_H

#include "gvdbfield.h"

// An integer column.
class GVAPPF_EXPORT GVDbFieldInteger : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldInteger(const QString& name, const QString& label, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDINTEGER_H
