/*
 * Describes the rights table as a property list that hangs on a role. initUnit() builds the
 * fields, then joins the table to its parent unit through the role field.
 */
#include "gvrolecontentunit.h"

#include "gvdbfieldforeignid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVRoleContentUnit::GVRoleContentUnit() = default;

int GVRoleContentUnit::initUnit(GVAppWindow* app)
{
    // The role form holds the table itself: no form of its own is added to edit windows.
    GVPropUnit::initUnit(app, false);
    setUnitName(QStringLiteral("ROLE_CONTENT"));
    setTableName(QStringLiteral("GV_ROLE_CONTENT"));
    setLabel(QStringLiteral("Uprawnienia roli"));

    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    // Kept in a variable because setJoinField() below needs this same field object.
    auto* role = new GVDbFieldForeignId(QStringLiteral("ROLE"), QStringLiteral("R"), QStringLiteral("Rola"));
    table->addField(role);
    auto* unit = new GVDbFieldVarchar(QStringLiteral("UNIT_NAME"), QStringLiteral("Moduł"), 60);
    unit->setShowFind(1);
    unit->setColWidth(160);
    table->addField(unit);
    auto* permission = new GVDbFieldVarchar(QStringLiteral("PERMISSION"), QStringLiteral("Uprawnienie"), 20);
    permission->setShowFind(1);
    permission->setColWidth(120);
    table->addField(permission);
    setDbTable(table);
    // The join field and the parent unit name belong together: ROLE in each row points to the role
    // that owns it.
    setJoinField(role);
    setParentUnitName(QStringLiteral("ROLE"));
    return 0;
}

void GVRoleContentUnit::addStandardActions() {}

GV_UNIT_ENTRY(GVRoleContentUnit)
