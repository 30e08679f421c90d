/*
 * Declares a column whose constructor asks for no SQL type, as the class settles it.
 */
#ifndef GVDBFIELDDATE_H
#define GVDBFIELDDATE_H

#include "gvdbfield.h"

// A date column.
class GVAPPF_EXPORT GVDbFieldDate : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldDate(const QString& name, const QString& label, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDDATE_H
