#include "gvmaildirunit.h"

#include "gvdbtable.h"
#include "standinmenu.h"

GVMailDirUnit::GVMailDirUnit() = default;

int GVMailDirUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("MAIL_DIR"));
    setTableName(QStringLiteral("GV_MAIL_DIR"));
    setLabel(QStringLiteral("Foldery poczty"));
    setUiForm(QStringLiteral("units/mail_dir/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    standinAddNameField(table, 100, 150);
    setDbTable(table);
    addStandardActions();
    return 0;
}

// Reached through the mail list only.
void GVMailDirUnit::addStandardActions()
{
}

GV_UNIT_ENTRY(GVMailDirUnit)
