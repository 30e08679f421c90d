/*
 * Describes the accounting period table so that its rows can be searched by symbol, number and
 * dates. All the work is in initUnit(), which sets the names, builds the fields and hands over the
 * finished table. No form is set and no actions are added.
 */
#include "gvperiodunit.h"

#include "gvdbfielddate.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVPeriodUnit::GVPeriodUnit() = default;

int GVPeriodUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("PERIOD"));
    setTableName(QStringLiteral("GV_PERIOD"));
    setLabel(QStringLiteral("Okresy rozliczeniowe"));

    // Takes the name and label from the setters above, so it follows them.
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* symbol = new GVDbFieldVarchar(QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 20);
    symbol->setShowFind(1);
    table->addField(symbol);
    auto* number = new GVDbFieldInteger(QStringLiteral("NUMBER"), QStringLiteral("Numer"));
    number->setShowFind(1);
    table->addField(number);
    auto* begin = new GVDbFieldDate(QStringLiteral("PERIOD_BEGIN"), QStringLiteral("Początek okresu"));
    begin->setShowFind(1);
    table->addField(begin);
    auto* end = new GVDbFieldDate(QStringLiteral("PERIOD_END"), QStringLiteral("Koniec okresu"));
    end->setShowFind(1);
    table->addField(end);
    // Handed over last, once the fields are all in.
    setDbTable(table);
    return 0;
}

// Periods are kept by the accounting units; no list of their own here.
void GVPeriodUnit::addStandardActions() {}

GV_UNIT_ENTRY(GVPeriodUnit)
