// The import steps for documents, wares and invoices.
#include "gvimportdocuments.h"
#include "gvimportrun.h"
#include "gvrolesunit.h"
#include "gvrolesunit_p.h"

#include <QSqlQuery>

// Has to run before the purchase and amortisation steps: it empties the shared document tables and
// sets documentsEmptied, without which both of them skip themselves.
void GVRolesUnit::importSalesDocuments()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    GVImportDocuments documents(run, this);
    // The texts are only marked for translation here. S_IMP is also the archive symbol by which
    // importInvoices finds the archive for its invoice lines.
    const GVImportDocuments::Kind sales = {"S_IMP", QT_TRANSLATE_NOOP("GVRolesUnit", "Zaimportowane dokumenty sprzedaży"),
                                           "GV_DOCUMENT_SALE", "gv_payments", "SALE",
                                           QT_TRANSLATE_NOOP("GVRolesUnit", "Pozostae wydatki"), false};
    // Without the source documents the current ones stay, and so do the tables the purchase and
    // amortisation steps would add to; without sales but with those, the tables are emptied for them.
    auto src = documents.documentSource(sales);
    // With sales rows the step goes on. Without them it goes on only if the sales table was empty
    // and the other document tables hold rows; then it just clears the target. In every other
    // case, such as a sales table that has rows but gave no query, it skips and deletes nothing.
    if (!src && (!run->wasEmpty(QLatin1String(sales.table)) || !documents.othersHoldRows())) {
        run->skipStep();
        return;
    }
    // This step empties what the three document steps fill.
    d->documentsEmptied = true;
    // Some rows are kept on purpose: document kinds up to id 3 and the one with symbol BO, the
    // accounting operation with id 1 and the archive with id 1. importInvoices relies on this, as
    // it writes document kind 1 and falls back to archive 1.
    for (const char* sql : {"Delete from gv_document", "delete from gv_account_plan", "delete from gv_account_group",
                            "delete from gv_account_entry", "delete from gv_sales_and_balances",
                            "delete from gv_sale_and_balance_1",
                            "delete from gv_document_kind where gv_document_kind.id>3 and gv_document_kind.symbol!='BO'",
                            "delete from gv_vat_register ", "delete from gv_calculate_control",
                            "delete from gv_kpir_amount", "delete from gv_kpir_descriptions", "delete from gv_payments",
                            "delete from gv_kpir_operations where gv_kpir_operations.id>1",
                            "delete from gv_archives where gv_archives.id>1"})
        run->exec(QLatin1String(sql));
    // Without sales rows the step ends with emptied tables, ready for the steps that follow.
    if (src)
        documents.importDocuments(sales, *src);
}

// Adds to the tables the sales step has emptied and deletes nothing itself, so it must come after
// that step in the same run.
void GVRolesUnit::importPurchaseDocuments()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    // Added to the documents the sales step has replaced; beside the current ones they would
    // be doubles.
    if (!d->documentsEmptied) {
        run->skipStep();
        return;
    }
    GVImportDocuments documents(run, this);
    const GVImportDocuments::Kind purchases = {
        "Z_IMP", QT_TRANSLATE_NOOP("GVRolesUnit", "Zaimportowane dokumenty zakupu"), "GV_DOCUMENT_EXPENSE",
        "gv_buy_payments", "EXP", QT_TRANSLATE_NOOP("GVRolesUnit", "Pozostałe wydatki"), true};
    auto src = documents.documentSource(purchases);
    // The sales documents already imported stay; only this step is marked as skipped.
    if (!src) {
        run->skipStep();
        return;
    }
    documents.importDocuments(purchases, *src);
}

void GVRolesUnit::importAmortisationDocuments()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    GVImportDocuments documents(run, this);
    // The flag is tested first, so importAmortisation is not even called while the current
    // documents are still in place. A false result from it counts as a skipped step too.
    if (!d->documentsEmptied || !documents.importAmortisation())
        run->skipStep();
}

// Puts the table name before each column: "gv_buy_factures" with ID and nb gives
// "gv_buy_factures.ID,gv_buy_factures.nb". The order of the list is kept, and importInvoices
// depends on that when it turns a column name into a position in the result.
static QString sourceList(const QString& table, const QStringList& columns)
{
    QStringList names;
    for (const QString& c : columns)
        names << table + QLatin1Char('.') + c;
    return names.join(QLatin1Char(','));
}

// The rate after the "- " of texts such as "A - 22"; a text without a dash is the rate itself.
QString GVRolesUnit::wareVat(const QString& vat)
{
    // The first dash counts.
    const int p = vat.indexOf(QLatin1Char('-'));
    if (p < 0)
        return vat.trimmed();
    // The 2 stands for the dash and the blank after it. For "A - 22" the length is 6 and the dash
    // is at 2, so the last 2 characters, "22", are taken. For "A -" the result is -1 and the text
    // is returned as it came.
    const int n = vat.length() - p - 2;
    return n >= 0 ? vat.right(n).trimmed() : vat;
}

// Replaces all wares with those of the source. It belongs before importInvoices, which looks up
// the new ware ids by code and name.
void GVRolesUnit::importWarehouse()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    auto src = run->rows(QStringLiteral(
                               "SELECT GV_WAREHOUSE_CONTENT.CODE,GV_WAREHOUSE_CONTENT.NAME,GV_WAREHOUSE_CONTENT.UNIT,"
                               "GV_WAREHOUSE_CONTENT.VAT,GV_WAREHOUSE_CONTENT.BASE_PRICE,GV_WAREHOUSE_CONTENT.PRICE_A,"
                               "GV_WAREHOUSE_CONTENT.PRICE_B,GV_WAREHOUSE_CONTENT.PRICE_C,"
                               "GV_WAREHOUSE_CONTENT.PRODUCER_PN,GV_WAREHOUSE_CONTENT.PRODUCER,"
                               "GV_WAREHOUSE_CONTENT.KIND,GV_WAREHOUSE_CONTENT.PKWIU FROM GV_WAREHOUSE_CONTENT"),
                           QStringLiteral("GV_WAREHOUSE_CONTENT"));
    // Comes before the delete, so the current wares stay when the source has none to offer.
    if (!src) {
        run->skipStep();
        return;
    }
    run->exec(QStringLiteral("DELETE from gv_warehouse"));
    const QString t = QStringLiteral("GV_WAREHOUSE");
    const QString insert = QStringLiteral(
        "INSERT INTO GV_WAREHOUSE (GV_WAREHOUSE.CODE,GV_WAREHOUSE.NAME,GV_WAREHOUSE.ID_GV_UNITS,GV_WAREHOUSE.VAT,"
        "GV_WAREHOUSE.BASE_PRICE,GV_WAREHOUSE.PRICE_A,GV_WAREHOUSE.PRICE_B,GV_WAREHOUSE.PRICE_C,"
        "GV_WAREHOUSE.PRODUCER_PN,GV_WAREHOUSE.PRODUCER,GV_WAREHOUSE.KIND,GV_WAREHOUSE.PKWIU) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    // Unit ids by unit name, so that each name is looked up once however many wares use it.
    QHash<QString, QVariant> units;
    while (src->next()) {
        // The wares are already deleted at this point, so a run stopped here must be rolled back
        // and not committed.
        if (!run->tick())
            return;
        const QString unit = GVImportRun::key(src->value(2));
        auto u = units.find(unit);
        if (u == units.end()) {
            const QVariant id =
                run->lookup(QStringLiteral("SELECT GV_UNITS.ID FROM GV_UNITS WHERE GV_UNITS.NAME=?"), {unit});
            // An unknown unit becomes unit 1. The fallback is cached as well, so the failed lookup
            // is not repeated for the next ware with that unit.
            u = units.insert(unit, id.isValid() ? id : QVariant(1));
        }
        // The placeholders follow the column list, with the unit id third and the rate cut out by
        // wareVat fourth. A ware that cannot be stored is counted and the loop goes on.
        if (!run->exec(insert, {run->bindFor(t, QStringLiteral("CODE"), GVImportRun::key(src->value(0))),
                                run->bindFor(t, QStringLiteral("NAME"), GVImportRun::key(src->value(1))), *u,
                                wareVat(GVImportRun::key(src->value(3))),
                                run->bindFor(t, QStringLiteral("BASE_PRICE"), src->value(4)),
                                run->bindFor(t, QStringLiteral("PRICE_A"), src->value(5)),
                                run->bindFor(t, QStringLiteral("PRICE_B"), src->value(6)),
                                run->bindFor(t, QStringLiteral("PRICE_C"), src->value(7)),
                                run->bindFor(t, QStringLiteral("PRODUCER_PN"), src->value(8)),
                                run->bindFor(t, QStringLiteral("PRODUCER"), src->value(9)),
                                run->bindFor(t, QStringLiteral("KIND"), GVImportRun::key(src->value(10))),
                                run->bindFor(t, QStringLiteral("PKWIU"), GVImportRun::key(src->value(11)))}))
            run->skipRow();
    }
}

// Walks three levels: invoice lines, the invoices of each line and the entries of each invoice.
// Every level stores its row first and hands the new id down, while the source's own id selects
// the rows below. Contractors, wares and sales documents are looked up in the target, so their
// steps have to run earlier.
void GVRolesUnit::importInvoices()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    auto lines = run->rows(QStringLiteral("SELECT GV_INVOICE_LINE.ID,GV_INVOICE_LINE.NAME,GV_INVOICE_LINE.DESCRIPTION,"
                                            "GV_INVOICE_LINE.ACTIVE_LINE,GV_INVOICE_LINE.DEFAULT_LINE FROM GV_INVOICE_LINE"),
                             QStringLiteral("GV_INVOICE_LINE"));
    // Only the invoice lines decide whether the step runs; without them the current invoices are
    // kept.
    if (!lines) {
        run->skipStep();
        return;
    }
    run->exec(QStringLiteral("delete from gv_invoice_line"));
    // Unlike the invoice lines, invoices and entries with an id of 0 or less are kept.
    run->exec(QStringLiteral("delete from gv_invoice where gv_invoice.id>0"));
    run->exec(QStringLiteral("delete from gv_invoice_entry where gv_invoice_entry.id>0"));
    run->exec(QStringLiteral("delete from gv_documents_link"));
    // Present only if the sales step has created this archive; otherwise the lines below are given
    // archive 1.
    const QVariant archive =
        run->lookup(QStringLiteral("SELECT GV_ARCHIVES.ID FROM GV_ARCHIVES WHERE GV_ARCHIVES.SYMBOL='S_IMP'"), {});
    GVImportDocuments documents(run, this);
    // Source columns in the order they are selected; values are read by these names.
    const QStringList invoiceColumns = QStringLiteral(
        "ID,nb,nb_year,nb_month,number,write_date,sale_date,payment_time,contractor,netto_sum,brutto_sum,vat,bonus,"
        "payment_type,description,add_info,penalty,price_list").split(QLatin1Char(','));
    // wareCode and wareName must stay first, because the entry loop reads them by the positions 0
    // and 1. The other columns are found by name.
    const QStringList entryColumns = QStringLiteral(
        "wareCode,wareName,quantity,netto,netto_sum,nettoMainBonus,calculatedVat,brutto_sum,vat,bonus,kind,pkwiu")
                                         .split(QLatin1Char(','));
    const QString lt = QStringLiteral("GV_INVOICE_LINE");
    const QString it = QStringLiteral("GV_INVOICE");
    const QString et = QStringLiteral("GV_INVOICE_ENTRY");
    QHash<QString, QVariant> penalties;
    QHash<QString, QVariant> priceLists;
    // Ware id and unit id for each pair of code and name, filled while the entries are read.
    QHash<QString, QVariantList> wares;
    // Finds the id for a name and remembers it in the given cache. An unknown name gives 1, which
    // is remembered too, so each name costs one query. Penalties and price lists need separate
    // caches, as the same name may stand for different ids.
    auto byName = [run](QHash<QString, QVariant>* seen, const QString& sql, const QString& name) {
        auto f = seen->find(name);
        if (f == seen->end()) {
            const QVariant id = run->lookup(sql, {name});
            f = seen->insert(name, id.isValid() ? id : QVariant(1));
        }
        return *f;
    };
    while (lines->next()) {
        if (!run->tick())
            return;
        // CHAR flags arrive padded: the comparison and the labels take them without the padding.
        const QString active = GVImportRun::key(lines->value(3));
        const QString isDefault = GVImportRun::key(lines->value(4));
        // Only "N" is stored as 0; every other flag, an empty one included, becomes 1. The label
        // columns keep the flag's text.
        const QVariant lineId = run->insertReturningId(
            QStringLiteral("INSERT INTO GV_INVOICE_LINE (GV_INVOICE_LINE.NAME,GV_INVOICE_LINE.DESCRIPTION,"
                           "GV_INVOICE_LINE.ACTIVE_LINE,GV_INVOICE_LINE.DEFAULT_LINE,GV_INVOICE_LINE.ID_GV_ARCHIVES,"
                           "GV_INVOICE_LINE.ACTIVE_LINE_LABEL,GV_INVOICE_LINE.DEFAULT_LINE_LABEL,"
                           "GV_INVOICE_LINE.ID_GV_DOCUMENT_KIND) VALUES (?,?,?,?,?,?,?,1) RETURNING ID"),
            {run->bindFor(lt, QStringLiteral("NAME"), lines->value(1)),
             run->bindFor(lt, QStringLiteral("DESCRIPTION"), lines->value(2)),
             active == QLatin1String("N") ? 0 : 1, isDefault == QLatin1String("N") ? 0 : 1,
             archive.isValid() ? archive : QVariant(1), active, isDefault});
        // The invoices of this line are left out with it, since they would have no line id to
        // refer to.
        if (!lineId.isValid()) {
            run->skipRow();
            continue;
        }
        // Selected by the line's id in the source; lineId is valid only in the target.
        auto invoices = run->source(
            QStringLiteral("SELECT ") + sourceList(QStringLiteral("gv_buy_factures"), invoiceColumns)
                + QStringLiteral(" FROM gv_buy_factures WHERE gv_buy_factures.invoice_line_id=?"),
            QStringLiteral("gv_buy_factures"), {lines->value(0)});
        while (invoices && invoices->next()) {
            if (!run->tick())
                return;
            // The position in invoiceColumns is also the position in the result, because
            // sourceList builds the select from that list. The search minds letter case, so a name
            // has to be written as in the list: "ID" but "nb".
            auto v = [&](const char* column) { return invoices->value(invoiceColumns.indexOf(QLatin1String(column))); };
            auto bind = [&](const char* target, const char* column) {
                return run->bindFor(it, QLatin1String(target), v(column));
            };
            const GVImportDocuments::Contractor c = documents.contractor(v("contractor"));
            // An unmatched contractor does not stop the invoice: the source value is stored, and a
            // note is made once the invoice is in.
            const QVariant contractorId = c.matched ? c.id : bind("ID_GV_CONTRACTOR", "contractor");
            const QVariant penalty = byName(
                &penalties, QStringLiteral("SELECT gv_penalty.id FROM gv_penalty WHERE gv_penalty.name=?"),
                GVImportRun::key(v("penalty")));
            const QVariant priceList = byName(
                &priceLists, QStringLiteral("SELECT gv_pricelist.id FROM gv_pricelist WHERE gv_pricelist.name=?"),
                GVImportRun::key(v("price_list")));
            // Bound once and used twice, so the document lookup below compares exactly the value
            // stored in the invoice.
            const QVariant number = bind("NUMBER", "number");
            // The number is the last value in the list although it is read early: it follows the
            // fixed 1 for EMPTY. The first 17 placeholders run from NB to ID_GV_PRICE_LIST.
            const QVariant invoiceId = run->insertReturningId(
                QStringLiteral("INSERT INTO GV_INVOICE (GV_INVOICE.NB,GV_INVOICE.NB_YEAR,GV_INVOICE.NB_MONTH,"
                               "GV_INVOICE.ID_GV_INVOICE_LINE,GV_INVOICE.WRITE_DATE,GV_INVOICE.SALE_DATE,"
                               "GV_INVOICE.PAYMENT_DATE,GV_INVOICE.ID_GV_CONTRACTOR,GV_INVOICE.NETTO_SUM,"
                               "GV_INVOICE.BRUTTO_SUM,GV_INVOICE.VAT,GV_INVOICE.BONUS,GV_INVOICE.PAYMENT_TYPE,"
                               "GV_INVOICE.DESCRIPTION,GV_INVOICE.ADD_INFO,GV_INVOICE.ID_GV_PENALTY,"
                               "GV_INVOICE.ID_GV_PRICE_LIST,GV_INVOICE.EMPTY,GV_INVOICE.NUMBER,"
                               "GV_INVOICE.ID_GV_DOCUMENT_KIND) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1,?,1) "
                               "RETURNING ID"),
                {bind("NB", "nb"), bind("NB_YEAR", "nb_year"), bind("NB_MONTH", "nb_month"), lineId,
                 bind("WRITE_DATE", "write_date"), bind("SALE_DATE", "sale_date"), bind("PAYMENT_DATE", "payment_time"),
                 contractorId, bind("NETTO_SUM", "netto_sum"), bind("BRUTTO_SUM", "brutto_sum"), bind("VAT", "vat"),
                 bind("BONUS", "bonus"), bind("PAYMENT_TYPE", "payment_type"), bind("DESCRIPTION", "description"),
                 bind("ADD_INFO", "add_info"), penalty, priceList, number});
            // Without an invoice id the link and the entries cannot be written, so they are passed
            // over as well.
            if (!invoiceId.isValid()) {
                run->skipRow();
                continue;
            }
            if (!c.matched)
                run->note(tr("Faktury z nieodnalezionym kontrahentem"));
            // The number alone is not enough, as two contractors may have documents with the same
            // number. Documents are found here only if they were imported before the invoices.
            const QVariant document = run->lookup(
                QStringLiteral("SELECT GV_DOCUMENT.ID FROM GV_DOCUMENT WHERE GV_DOCUMENT.DOCUMENT_NUMBER=? "
                               "AND GV_DOCUMENT.ID_GV_CONTRACTOR=?"),
                {number, contractorId});
            if (!document.isValid())
                run->note(tr("Faktury bez dokumentu księgowego"));
            // Each stored invoice is given a link row, with document 0 when no accounting document
            // was found.
            run->exec(QStringLiteral("INSERT INTO GV_DOCUMENTS_LINK (GV_DOCUMENTS_LINK.ID_GV_DOCUMENT,"
                                     "GV_DOCUMENTS_LINK.DOCUMENT_TABLE_NAME,GV_DOCUMENTS_LINK.PROPER_DOCUMENT_ID) "
                                     "VALUES (?,'GV_INVOICE',?)"),
                      {document.isValid() ? document : QVariant(0), invoiceId});
            // The entries hang on the invoice's source id, which is why ID is among the selected
            // invoice columns.
            auto entries = run->source(
                QStringLiteral("SELECT ") + sourceList(QStringLiteral("gv_buy_fact_content"), entryColumns)
                    + QStringLiteral(" FROM gv_buy_fact_content WHERE gv_buy_fact_content.facture_id=?"),
                QStringLiteral("gv_buy_fact_content"), {v("ID")});
            while (entries && entries->next()) {
                auto e = [&](const char* target, const char* column) {
                    return run->bindFor(et, QLatin1String(target), entries->value(entryColumns.indexOf(QLatin1String(column))));
                };
                const QString code = GVImportRun::key(entries->value(0));
                const QString name = GVImportRun::key(entries->value(1));
                // The null character keeps the parts apart: without it code "A1" with name "B" and
                // code "A" with name "1B" would both give "A1B" and share one cached ware.
                const QString wareKey = code + QChar(0) + name;
                auto w = wares.find(wareKey);
                if (w == wares.end()) {
                    QVariantList row = run->lookupRow(
                        QStringLiteral("SELECT gv_warehouse.id,gv_warehouse.id_gv_units FROM gv_warehouse "
                                       "WHERE gv_warehouse.code=? AND gv_warehouse.name=?"),
                        {code, name}, 2);
                    // A ware not found in the warehouse is cached as ware 0 with unit 0. This also
                    // guarantees the two values that at(0) and at(1) read below.
                    if (row.size() != 2)
                        row = {0, 0};
                    w = wares.insert(wareKey, row);
                }
                // The unit comes from the warehouse row, as no unit is selected from the source
                // entries. Code and name are stored as text beside the ware id, so an entry with
                // ware 0 still shows what was sold. A failed entry is counted, and its invoice
                // stays with the remaining ones.
                if (!run->exec(
                        QStringLiteral("INSERT INTO GV_INVOICE_ENTRY (GV_INVOICE_ENTRY.ID_GV_INVOICE,"
                                       "GV_INVOICE_ENTRY.ID_GV_WARE,GV_INVOICE_ENTRY.WARECODE,GV_INVOICE_ENTRY.WARENAME,"
                                       "GV_INVOICE_ENTRY.PKWIU,GV_INVOICE_ENTRY.QUANTITY,GV_INVOICE_ENTRY.UNIT,"
                                       "GV_INVOICE_ENTRY.NETTO,GV_INVOICE_ENTRY.NETTO_SUM,GV_INVOICE_ENTRY.NETTOMAINBONUS,"
                                       "GV_INVOICE_ENTRY.CALCULATEDVAT,GV_INVOICE_ENTRY.BRUTTO_SUM,"
                                       "GV_INVOICE_ENTRY.ITEMS_LEFT,GV_INVOICE_ENTRY.VAT,GV_INVOICE_ENTRY.kind,"
                                       "GV_INVOICE_ENTRY.bonus) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?)"),
                        {invoiceId, w->at(0), code, name, e("PKWIU", "pkwiu"), e("QUANTITY", "quantity"), w->at(1),
                         e("NETTO", "netto"), e("NETTO_SUM", "netto_sum"), e("NETTOMAINBONUS", "nettoMainBonus"),
                         e("CALCULATEDVAT", "calculatedVat"), e("BRUTTO_SUM", "brutto_sum"), e("VAT", "vat"),
                         e("KIND", "kind"), e("BONUS", "bonus")}))
                    run->skipRow();
            }
        }
    }
}
