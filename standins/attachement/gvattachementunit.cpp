/*
 * Sets up the unit of the GV_ATTACHEMENT table, with an unseen id and a name column, and builds
 * the attachment pages for message windows.
 */
#include "gvattachementunit.h"

#include "gvattachementpage.h"

#include "gvdbtable.h"
#include "standinmenu.h"

GVAttachementUnit::GVAttachementUnit() = default;

int GVAttachementUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("ATTACHEMENT"));
    setTableName(QStringLiteral("GV_ATTACHEMENT"));
    setLabel(QStringLiteral("Załączniki"));
    setUiForm(QStringLiteral("units/attachement/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    standinAddNameField(table, 20, 150);
    setDbTable(table);
    addStandardActions();
    return 0;
}

// The page becomes a child of parent, which deletes it; without a parent the caller owns it.
QWidget* GVAttachementUnit::createPage(QWidget* parent, bool readOnly)
{
    return new GVAttachementPage(parent, readOnly);
}

// Reached through the mail list only.
void GVAttachementUnit::addStandardActions()
{
}

GV_UNIT_ENTRY(GVAttachementUnit)
