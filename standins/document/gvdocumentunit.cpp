/*
 * Describes the documents table to the framework: an id, the document's number, its archive and
 * period, and its symbol in the archive. It sets no form and adds no action, so the unit offers
 * the table's description and nothing to open.
 */
#include "gvdocumentunit.h"

#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVDocumentUnit::GVDocumentUnit() = default;

int GVDocumentUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("DOCUMENT"));
    setTableName(QStringLiteral("GV_DOCUMENT"));
    setLabel(QStringLiteral("Dokumenty"));

    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* number = new GVDbFieldVarchar(QStringLiteral("DOCUMENT_NUMBER"), QStringLiteral("Numer dokumentu"), 60);
    number->setShowFind(1);
    table->addField(number);
    // The archive and the period are kept as integer ids and, unlike the number and the symbol,
    // get no setShowFind(1).
    table->addField(new GVDbFieldInteger(QStringLiteral("ID_GV_ARCHIVES"), QStringLiteral("Archiwum")));
    table->addField(new GVDbFieldInteger(QStringLiteral("ID_GV_PERIOD"), QStringLiteral("Okres")));
    auto* symbol = new GVDbFieldVarchar(QStringLiteral("SYMBOL_IN_ARCHIVES"), QStringLiteral("Symbol w archiwum"), 60);
    symbol->setShowFind(1);
    table->addField(symbol);
    setDbTable(table);
    return 0;
}

// Documents are written by the units that make them; no list of their own here.
void GVDocumentUnit::addStandardActions() {}

GV_UNIT_ENTRY(GVDocumentUnit)
