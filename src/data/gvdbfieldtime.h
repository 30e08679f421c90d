/*
 * Declares a field for times, which takes a default but no length.
 */
#ifndef GVDBFIELDTIME_H
#define GVDBFIELDTIME_H

#include "gvdbfield.h"

// A time column.
class GVAPPF_EXPORT GVDbFieldTime : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldTime(const QString& name, const QString& label, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDTIME_H
