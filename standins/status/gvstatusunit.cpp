#include "gvstatusunit.h"

#include "gvdbtable.h"
#include "standinmenu.h"

GVStatusUnit::GVStatusUnit() = default;

int GVStatusUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("STATUS"));
    setTableName(QStringLiteral("GV_STATUS"));
    setLabel(QStringLiteral("Stan wiadomości"));
    setUiForm(QStringLiteral("units/status/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    // A status without a name would show as nothing in the mail list's read column.
    standinAddNameField(table, 20, 150, true)->setUnique(2);
    setDbTable(table);
    addStandardActions();
    return 0;
}

// Reached through the mail list only.
void GVStatusUnit::addStandardActions()
{
}

bool GVStatusUnit::canDelete(GVFindWindow* fw)
{
    // Statuses 0 and 1 are the read marks the mail list shows, used or not.
    return standinCanDelete(this, fw, {"GV_MAIL_ITEMS.ID_GV_STATUS"},
                            QString::fromUtf8("Tego stanu nie można usunąć: jest znacznikiem przeczytania "
                                              "wiadomości albo mają go wiadomości e-mail."),
                            QStringLiteral("GV_STATUS.ID <= 1"));
}

GV_UNIT_ENTRY(GVStatusUnit)
