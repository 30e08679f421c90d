#include "gvdbfielduniquevalidator.h"

#include "gvdbfield.h"
#include "gvsqlcursor.h"

#include <QCoreApplication>

int GVDbFieldUniqueValidator::check(GVRefCounter<GVSqlCursor> cursor, GVDbField* field)
{
    if (!cursor || !field || field->unique() <= 0)
        return 0;
    if (cursor->isUnique(field->sqlFieldName()) > 0) {
        cursor->addError(QCoreApplication::translate("GVDbFieldUniqueValidator",
                                                     "Jest już wpis z tą samą wartością w polu %1")
                             .arg(QCoreApplication::translate("GVDbField", field->label().toUtf8().constData())));
        return field->unique();
    }
    return 0;
}
