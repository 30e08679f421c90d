/*
 * Asks the cursor whether another record holds the same value and turns the answer into a
 * validation level. A found duplicate gives the level set on the field, a failed query always an
 * error.
 */
#include "gvdbfielduniquevalidator.h"

#include "gvdbfield.h"
#include "gvsqlcursor.h"

#include <QCoreApplication>
#include <QSqlError>

int GVDbFieldUniqueValidator::check(GVRefCounter<GVSqlCursor> cursor, GVDbField* field)
{
    // A unique level of 0 or below switches the check off.
    if (!cursor || !field || field->unique() <= 0)
        return 0;
    const int other = cursor->isUnique(field->sqlFieldName());
    // Tested before the duplicate case, so that a failure is not mistaken for an answer about the
    // value.
    if (other == GVSqlCursor::UniqueCheckFailed) {
        // A check that could not run proves nothing: refuse the save and say why.
        cursor->addError(QCoreApplication::translate("GVDbFieldUniqueValidator",
                                                     "Nie można sprawdzić niepowtarzalności pola %1: %2")
                             .arg(QCoreApplication::translate("GVDbField", field->label().toUtf8().constData()),
                                  cursor->lastError().text()));
        return 2;
    }
    if (other > 0) {
        cursor->addError(QCoreApplication::translate("GVDbFieldUniqueValidator",
                                                     "Jest już wpis z tą samą wartością w polu %1")
                             .arg(QCoreApplication::translate("GVDbField", field->label().toUtf8().constData())));
        // The field decides how strict this is: level 1 only warns, level 2 refuses the save.
        return field->unique();
    }
    return 0;
}
