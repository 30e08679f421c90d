/*
 * Presents a column of another unit's table through a key field, which supplies the unit, the
 * alias and the registration. SQL names and value types are resolved on each call.
 */
#include "gvdbfieldforeignfield.h"

#include "gvdbfieldforeignid.h"
#include "gvdbtable.h"
#include "gvdbtablelookup.h"

// The key must not be null and must already know its unit: unit CITY and column NAME give the
// field name "CITY_NAME".
GVDbFieldForeignField::GVDbFieldForeignField(GVDbFieldForeignId* key, const QString& fieldName)
    : GVDbField(key->foreignUnitName() + QLatin1Char('_') + fieldName, QString(), QString(), QString())
{
    setForeignUnitName(key->foreignUnitName());
    setForeignFieldName(fieldName);
    setJoinFieldName(key->fieldName());
    setJoinField(key);
    setForeign(1);
    setTableAlias(key->tableAlias());
    // Comes last, so the key receives a field that is already set up.
    key->addForeignField(this);
}

QString GVDbFieldForeignField::sqlFieldName()
{
    return joinField()->tableAlias() + QLatin1Char('.') + foreignFieldName();
}

// The field's own SQL type is empty, so the type is asked of the column it points to.
QMetaType::Type GVDbFieldForeignField::variantType()
{
    const QString unitName = foreignUnitName();
    if (!GVDbTableLookup::exists(unitName))
        qFatal("GVDbFieldForeignField::variantType, no unit name: %s unit name: %s",
               qPrintable(fieldName()), qPrintable(unitName));
    GVDbTable* table = GVDbTableLookup::dbTable(unitName);
    if (!table)
        qFatal("GVDbFieldForeignField::variantType, no dbTable name: %s unit name: %s",
               qPrintable(fieldName()), qPrintable(unitName));
    GVDbField* field = table->getField(foreignFieldName());
    if (!field)
        qFatal("GVDbFieldForeignField::variantType, no dbField name: %s unit name: %s",
               qPrintable(foreignFieldName()), qPrintable(unitName));
    return field->variantType();
}
