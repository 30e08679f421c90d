/*
 * Describes the table of saved search criteria sets. initUnit() gives the searchable name and
 * description, then adds the unit and user columns without marking them for the find list.
 */
#include "gvsavedcriteriaunit.h"

#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVSavedCriteriaUnit::GVSavedCriteriaUnit() = default;

int GVSavedCriteriaUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("SAVED_CRITERIA"));
    setTableName(QStringLiteral("GV_SAVED_CRITERIA"));
    setLabel(QStringLiteral("Zestawy kryteriów"));
    setUiForm(QStringLiteral("units/saved_criteria/form.ui"));

    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100);
    name->setShowFind(1);
    table->addField(name);
    auto* description = new GVDbFieldVarchar(QStringLiteral("DESCRIPTION"), QStringLiteral("Opis"), 255);
    description->setShowFind(1);
    table->addField(description);
    // Set by the search window once the set is stored; not shown on the form.
    table->addField(new GVDbFieldVarchar(QStringLiteral("UNIT"), QStringLiteral("Moduł"), 60));
    // The users unit ties its saved-criteria child rows to this column, so renaming it means
    // changing that unit too.
    table->addField(new GVDbFieldInteger(QStringLiteral("ID_GV_USER"), QStringLiteral("Użytkownik")));
    setDbTable(table);
    // Adds nothing at present, as the override below is empty; the call keeps the set-up order of
    // the other units.
    addStandardActions();
    return 0;
}

void GVSavedCriteriaUnit::addStandardActions()
{
    // The sets are reached from the search window only.
}

GV_UNIT_ENTRY(GVSavedCriteriaUnit)
