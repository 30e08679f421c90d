/*
 * Adds to the varchar field's own checks a refusal of blank names.
 */
#include "gvattributenamefield.h"

#include "gvsqlcursor.h"

#include <QCoreApplication>
#include <QSqlRecord>

GVAttributeNameField::GVAttributeNameField(const QString& name, const QString& label, int length)
    : GVDbFieldVarchar(name, label, length)
{
}

int GVAttributeNameField::validate(GVRefCounter<GVSqlCursor> cursor)
{
    int result = GVDbFieldVarchar::validate(cursor);
    // Without a record being edited there is no value to test, so the base result stands.
    if (!cursor || !cursor->editRecord())
        return result;
    // Trimmed, so a name of spaces alone is refused too.
    if (cursor->editRecord()->value(sqlFieldName()).toString().trimmed().isEmpty()) {
        cursor->addError(QCoreApplication::translate("GVAttributeNameField", "Pole: %1 musi być wypełnione.")
                             .arg(label()));
        result = 2;
    }
    return result;
}
