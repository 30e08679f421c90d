/*
 * Measures the edited text against the field's length and reports an excess to the cursor as an
 * error.
 */
#include "gvdbfieldlengthvalidator.h"

#include "gvdbfield.h"
#include "gvsqlcursor.h"
#include "gvtext.h"

#include <QCoreApplication>
#include <QSqlRecord>

int GVDbFieldLengthValidator::check(GVRefCounter<GVSqlCursor> cursor, GVDbField* field)
{
    // A negative length means no limit, while 0 lets only empty text through.
    if (!cursor || !field || field->length() < 0)
        return 0;
    const QString text = cursor->editRecord()->value(field->sqlFieldName()).toString();
    // The limit itself is allowed: with length 10, a count of 10 passes and 11 is refused.
    if (GVText::characterCount(text) > field->length()) {
        cursor->addError(QCoreApplication::translate("GVDbFieldLengthValidator",
                                                     "Pole: %1 jest za długie, dopuszczalne: %2")
                             .arg(QCoreApplication::translate("GVDbField", field->label().toUtf8().constData()))
                             .arg(field->length()));
        return 2;
    }
    return 0;
}
