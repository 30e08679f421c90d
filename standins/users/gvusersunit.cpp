#include "gvusersunit.h"

#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVUsersUnit::GVUsersUnit() = default;

int GVUsersUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("USERS"));
    setTableName(QStringLiteral("GV_USER"));
    setLabel(QStringLiteral("Użytkownicy"));
    setUiForm(QStringLiteral("units/users/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    standinAddIdField(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Imię i nazwisko"), 100);
    name->setColWidth(220);
    name->setShowFind(1);
    table->addField(name);
    auto* login = new GVDbFieldVarchar(QStringLiteral("LOGIN"), QStringLiteral("Login"), 50);
    login->setColWidth(120);
    login->setShowFind(1);
    table->addField(login);
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVUsersUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("SYSTEM"));
}

GV_UNIT_ENTRY(GVUsersUnit)
