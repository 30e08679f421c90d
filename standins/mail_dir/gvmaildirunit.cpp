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
    // A folder without a name would be a blank row of the folder pane.
    standinAddNameField(table, 100, 150, true)->setUnique(2);
    setDbTable(table);
    addStandardActions();
    return 0;
}

// Reached through the mail list only.
void GVMailDirUnit::addStandardActions()
{
}

bool GVMailDirUnit::canDelete(GVFindWindow* fw)
{
    // Folders 1 to 6 are the program's own, empty or not.
    return standinCanDelete(this, fw, {"GV_MAIL_ITEMS.ID_GV_MAIL_DIR"},
                            QString::fromUtf8("Tego folderu nie można usunąć: jest folderem poczty programu albo "
                                              "zawiera wiadomości e-mail."),
                            QStringLiteral("GV_MAIL_DIR.ID <= 6"));
}

GV_UNIT_ENTRY(GVMailDirUnit)
