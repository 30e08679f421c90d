/*
 * Adds a refusal of blank text to the checks a varchar field already makes.
 */
#include "gvdbfieldrequiredvarchar.h"

#include "gvsqlcursor.h"

#include <QSqlRecord>

GVDbFieldRequiredVarchar::GVDbFieldRequiredVarchar(const QString& name, const QString& label, int length)
    : GVDbFieldVarchar(name, label, length)
{
}

int GVDbFieldRequiredVarchar::validate(GVRefCounter<GVSqlCursor> cursor)
{
    // The inherited checks run first, so their messages come before this one and their level is
    // kept when the text is not blank.
    int result = GVDbFieldVarchar::validate(cursor);
    if (!cursor || !cursor->editRecord())
        return result;
    // NULL reads as an empty string here, so it is refused like blanks.
    if (cursor->editRecord()->value(sqlFieldName()).toString().trimmed().isEmpty()) {
        cursor->addError(tr("Pole: %1 musi być wypełnione.").arg(label()));
        result = 2;
    }
    return result;
}
