#include "gvattributeunit.h"

#include "gvdbfieldforeignid.h"
#include "gvdbfieldrequiredvarchar.h"
#include "gveditwindow.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvxproptable.h"
#include "standinchildrows.h"
#include "standinmenu.h"

#include <QStackedWidget>
#include <QTabWidget>

GVAttributeUnit::GVAttributeUnit() = default;

int GVAttributeUnit::initUnit(GVAppWindow* app)
{
    GVPropUnit::initUnit(app, true);
    setUnitName(QStringLiteral(GV_ATTR_UNIT));
    setTableName(QStringLiteral(GV_ATTR_TABLE));
    setLabel(QStringLiteral("Cechy"));
    setPropUiForm(QStringLiteral(GV_ATTR_FORM));

    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* kind = new GVDbFieldForeignId(QStringLiteral(GV_KIND_UNIT), QStringLiteral("K"),
                                        QStringLiteral("Rodzaj cechy"));
    table->addField(kind);
    // The text shown beside the attribute's check box wherever attributes are ticked.
    auto* name = new GVDbFieldRequiredVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa cechy"), 100);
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
    // The users' default ticks of an attribute and its assignments to records go with it (and so
    // with its kind, which refuses its delete while any of its attributes is assigned).
    standinChildRows(app, this, GV_ATTR_UNIT "_DEFAULTS", GV_ATTR_TABLE "_DEFAULTS", "ID_" GV_ATTR_TABLE,
                     "Domyślne cechy");
    registerChild(QStringLiteral(GV_ATTR_UNIT "_DEFAULTS"));
    standinChildRows(app, this, GV_ATTR_UNIT "_ASSIGNED", GV_ASSIGNED_TABLE, "ID_" GV_ATTR_TABLE,
                     "Przypisania cechy");
    registerChild(QStringLiteral(GV_ATTR_UNIT "_ASSIGNED"));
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
    const int column = nameColumn < 0 ? 0 : nameColumn;
    table->setCurrentCell(added, column);
    // The row may be added from another page of the edit window: show it and start typing its name.
    for (QWidget* page = table; page && page->parentWidget(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr) {
            tabs->setCurrentWidget(page);
            break;
        }
    }
    table->setFocus();
    table->editCell(added, column);
    return true;
}

void GVAttributeUnit::addPropForm(GVEditWindow* ew)
{
    GVPropUnit::addPropForm(ew);
    GVXPropTable* table = getProp();
    if (!table || !ew || ew->unitName() != parentUnitName())
        return;
    // The id column keeps the rows' keys; the user has no use for it.
    const QStringList columns = table->fields();
    for (int c = 0; c < columns.size(); ++c) {
        const GVDbField* field = dbTable()->getField(columns.at(c).section(QLatin1Char('.'), 1));
        if (field && field->getUnvisible())
            table->hideColumn(c);
    }
}

GV_UNIT_ENTRY(GVAttributeUnit)
