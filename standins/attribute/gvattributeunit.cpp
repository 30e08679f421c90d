#include "gvattributeunit.h"

#include "gvdbfieldforeignid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvxproptable.h"
#include "standinmenu.h"

GVAttributeUnit::GVAttributeUnit() = default;

int GVAttributeUnit::initUnit(GVAppWindow* app)
{
    GVPropUnit::initUnit(app, true);
    setUnitName(QStringLiteral(GV_ATTR_UNIT));
    setTableName(QStringLiteral(GV_ATTR_TABLE));
    setLabel(QStringLiteral("Cechy"));
    setPropUiForm(QStringLiteral(GV_ATTR_FORM));

    auto* table = new GVDbTable(tableName(), label());
    standinAddIdField(table);
    auto* kind = new GVDbFieldForeignId(QStringLiteral(GV_KIND_UNIT), QStringLiteral("K"),
                                        QStringLiteral("Rodzaj cechy"));
    table->addField(kind);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa cechy"), 100);
    name->setShowFind(1);
    name->setShowSearch(true);
    name->setColWidth(200);
    table->addField(name);
    auto* description = new GVDbFieldVarchar(QStringLiteral("DESCRIPTION"), QStringLiteral("Opis"), 255);
    description->setShowFind(1);
    description->setColWidth(300);
    table->addField(description);
    setDbTable(table);
    setJoinField(kind);
    setParentUnitName(QStringLiteral(GV_KIND_UNIT));
    return 0;
}

bool GVAttributeUnit::insertToProp(GVXPropTable* table, int row)
{
    Q_UNUSED(row)
    gotFormChangedSignal(QVariant(0), QString());
    if (!table)
        return true;
    table->addNewRow();
    const int added = table->numRows() - 1;
    const int nameColumn = table->fields().indexOf(tableName() + QStringLiteral(".NAME"));
    table->setCurrentCell(added, nameColumn < 0 ? 0 : nameColumn);
    return true;
}

GV_UNIT_ENTRY(GVAttributeUnit)
