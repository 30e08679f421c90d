/*
 * Copies sales and purchase documents with their payments, VAT amounts and ledger amounts, and
 * turns depreciation entries of the ledger into documents of their own. A document row is inserted
 * first, since its new ID is what the payment, VAT, control and ledger rows refer to; if that
 * insert fails, the rows below it are left out. Periods, contractors, archive numbers, VAT rates
 * and ledger columns are looked up once and kept in the private object as long as the importer
 * lives. Rows that cannot be written are reported through skipRow() and the import goes on, while
 * a false result from tick() ends the loop.
 */
#include "gvimportdocuments.h"

#include "gvappwindow.h"
#include "gvdbtable.h"
#include "gvimportrun.h"
#include "gvrolesunit.h"
#include "gvsqlcursor.h"
#include "gvunit.h"

#include <QCoreApplication>
#include <QHash>
#include <QPair>
#include <QSqlIndex>
#include <QSqlQuery>

namespace {
// Free functions and this class have no translation context here, so texts are looked up under
// GVRolesUnit. A text moved to another context would no longer find its translation.
QString tr(const char* text)
{
    return QCoreApplication::translate("GVRolesUnit", text);
}

// Builds a comma separated list of columns, each prefixed with the table, and on request the
// matching placeholders. For table T with columns A and B it returns "T.A,T.B" and sets marks to
// "?,?".
QString joined(const QString& table, std::initializer_list<const char*> columns, QString* marks = nullptr)
{
    QStringList names;
    QStringList m;
    for (const char* c : columns) {
        names << table + QLatin1Char('.') + QLatin1String(c);
        m << QStringLiteral("?");
    }
    if (marks)
        *marks = m.join(QLatin1Char(','));
    return names.join(QLatin1Char(','));
}

// Both lists come from one joined() call, so there is one placeholder per column; the caller has
// to bind its values in the same order. For table T with A and B, and returning set, the result is
// "INSERT INTO T (T.A,T.B) VALUES (?,?) RETURNING ID". The returning form goes with
// insertReturningId(), the plain one with exec().
QString insertText(const QString& table, std::initializer_list<const char*> columns, bool returning = false)
{
    QString marks;
    const QString names = joined(table, columns, &marks);
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + marks
           + (returning ? QStringLiteral(") RETURNING ID") : QStringLiteral(")"));
}

const char* const kDocument = "GV_DOCUMENT";

// The columns of a source document in the order they are selected; the balance only for sales.
const QStringList kDocumentColumns = {QStringLiteral("ID_CONTRACTOR"), QStringLiteral("REGISTER_NAME"),
                                      QStringLiteral("DOC_NUMBER"),    QStringLiteral("ISSUE_DATE"),
                                      QStringLiteral("SALE_DATE"),     QStringLiteral("NET_SUM"),
                                      QStringLiteral("VAT_SUM"),       QStringLiteral("GROS_SUM"),
                                      QStringLiteral("ID"),            QStringLiteral("DOC_BALANCE")};
// field() finds ledger values by their position in this list, so the query in amortisationSource()
// must select exactly these columns in this order.
const QStringList kLedgerColumns = {QStringLiteral("NB"), QStringLiteral("DOCUMENT_NUMBER"),
                                    QStringLiteral("OPERATION_DATE"), QStringLiteral("BOOKING_DATE"),
                                    QStringLiteral("COSTS_SUM")};

// A value of a source row by the name of its column in the select list. Asking the query by name
// would cost the driver a catalogue query per call.
QVariant field(const QSqlQuery& q, const QStringList& columns, const char* name)
{
    // A name missing from the list gives index -1, for which QSqlQuery returns an invalid QVariant
    // instead of failing. A misspelt column therefore shows up as a missing value, not as an
    // error.
    return q.value(columns.indexOf(QLatin1String(name)));
}

// Takes the first count columns, so a column that may be left out must stand at the end of its
// list. Positions of the others then stay the same and field() works for both forms. The count
// must not exceed the size of the list.
QString selectList(const QString& table, const QStringList& columns, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << table + QLatin1Char('.') + columns.at(i);
    return names.join(QLatin1Char(','));
}
} // namespace

// Working state of one import. The cached lookups are not refreshed, so a period, contractor or
// rate changed in the database during the run may go unnoticed.
class GVImportDocumentsPrivate
{
public:
    GVImportRun* run = nullptr;
    GVRolesUnit* unit = nullptr;
    // Tells that the lookup has been tried, whatever it gave; the login itself cannot show that.
    bool loginRead = false;
    QString login;
    // Keyed by the exact date, so two days of the same period are looked up separately. Dates
    // without a period are kept too.
    QHash<QDate, GVImportDocuments::Period> periods;
    // Keyed by the contractor's ID in the source, not by the ID found for it here.
    QHash<QString, GVImportDocuments::Contractor> contractors;
    // Last running number given per archive and period: the import is the only writer.
    QHash<QPair<QString, QString>, int> numbers;
    // Rate name such as "22%" to the ID of its row in GV_VAT_RATE.
    QHash<QString, QVariant> rates;
    // Column number, 7 to 15, to the ID of the column. An invalid value means that the column was
    // looked for and not found.
    QHash<int, QVariant> kpirColumns;
    // Column ID as text to the ID of the operation used for that column; only valid operation IDs
    // are stored.
    QHash<QString, QVariant> kpirOperations;
};

// Both pointers are kept without taking ownership, so the run and the unit have to outlive this
// object.
GVImportDocuments::GVImportDocuments(GVImportRun* run, GVRolesUnit* unit)
    : d(std::make_unique<GVImportDocumentsPrivate>())
{
    d->run = run;
    d->unit = unit;
}

// Defaulted here because the private class is complete at this point, which std::unique_ptr needs
// to delete it.
GVImportDocuments::~GVImportDocuments() = default;

// The flag is set before the query runs, so a lookup that finds nothing is not repeated for each
// document.
QString GVImportDocuments::login()
{
    if (!d->loginRead) {
        d->loginRead = true;
        const QVariant l = d->run->lookup(QStringLiteral("select GV_USER.LOGIN from GV_USER where GV_USER.ID=?"),
                                          {GVAppWindow::getLoggedUserId()});
        d->login = l.isValid() ? l.toString() : QString(QLatin1String(""));
    }
    return d->login;
}

// Finds the settlement period that contains the date. The result has found unset when the date is
// invalid, the PERIOD unit or its table is not available, or no period covers the day; callers
// have to check it before relying on the other fields.
GVImportDocuments::Period GVImportDocuments::period(const QDate& date)
{
    if (!date.isValid())
        return Period();
    const auto it = d->periods.constFind(date);
    if (it != d->periods.constEnd())
        return *it;
    Period p;
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("PERIOD"));
    GVRefCounter<GVSqlCursor> cursor = unit ? unit->createSqlCursor() : GVRefCounter<GVSqlCursor>();
    GVSqlCursor* c = cursor;
    if (c && c->dbTable()) {
        const QString t = c->dbTable()->tableName();
        const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
        // Both ends are inclusive: a period from 2020-01-01 to 2020-01-31 matches 2020-01-31 as
        // well as 2020-01-01. If periods overlap, the first row of the cursor is taken.
        c->select(t + QStringLiteral(".PERIOD_BEGIN <= '") + day + QStringLiteral("' AND ") + t
                      + QStringLiteral(".PERIOD_END >= '") + day + QLatin1Char('\''),
                  QSqlIndex());
        if (c->first()) {
            p.found = true;
            p.id = c->value(t + QStringLiteral(".ID"));
            p.symbol = c->value(t + QStringLiteral(".SYMBOL")).toString();
            p.number = c->value(t + QStringLiteral(".NUMBER")).toInt();
        }
    }
    // Misses are stored as well, so many documents from a day without a period cost a single
    // search.
    d->periods.insert(date, p);
    return p;
}

// Translates a contractor ID of the source into the one used here. The IDs of the two databases
// are unrelated, so the source row supplies tax number and symbol, and a row here must agree in
// both. Without a match the source ID is returned with matched unset, and importDocument() treats
// it accordingly.
GVImportDocuments::Contractor GVImportDocuments::contractor(const QVariant& sourceId)
{
    const QString key = GVImportRun::key(sourceId);
    const auto it = d->contractors.constFind(key);
    if (it != d->contractors.constEnd())
        return *it;
    Contractor c;
    c.id = sourceId;
    auto src = d->run->source(
        QStringLiteral("SELECT GV_CONTRACTOR.TAX_ID,GV_CONTRACTOR.SYMBOL from GV_CONTRACTOR WHERE GV_CONTRACTOR.ID=?"),
        QStringLiteral("GV_CONTRACTOR"), {sourceId});
    if (src && src->next()) {
        const QVariantList row = d->run->lookupRow(
            QStringLiteral("SELECT GV_CONTRACTOR.ID, GV_CONTRACTOR.SYMBOL FROM GV_CONTRACTOR "
                           // Typed wide: a source value longer than the column matches nothing.
                           "WHERE GV_CONTRACTOR.NO_1=CAST(? AS VARCHAR(8191)) "
                           "AND GV_CONTRACTOR.SYMBOL=CAST(? AS VARCHAR(8191))"),
            {GVImportRun::key(src->value(0)), GVImportRun::key(src->value(1))}, 2);
        if (row.size() == 2) {
            c.id = row.at(0);
            c.symbol = row.at(1).toString();
            c.matched = true;
        }
    }
    // Stored whether matched or not, so a contractor with many documents is searched for once.
    d->contractors.insert(key, c);
    return c;
}

// Adds a new archive row on each call, so it is called once per import and its ID passed on to the
// documents. If the insert gives no ID, archive 1 is used.
QVariant GVImportDocuments::addArchive(const QString& symbol, const QString& description)
{
    const QVariant id = d->run->insertReturningId(
        QStringLiteral("Insert into gv_archives (gv_archives.symbol, gv_archives.description) values(?,?) RETURNING ID"),
        {symbol, description});
    return id.isValid() ? id : QVariant(1);
}

// Builds the document's symbol from archive, two-digit period number and running number: archive
// Z_AM and period 3 give "Z_AM/03/" followed by the number, period 12 gives "Z_AM/12/". Each call
// with a found period uses up a number, so call it once per document and pair a failed insert with
// releaseNumber().
QString GVImportDocuments::symbolInArchive(const QString& archiveSymbol, const QVariant& archiveId,
                                           const Period& period)
{
    if (!period.found)
        return QString(QLatin1String(""));
    const QString prefix = archiveSymbol + QLatin1Char('/')
                           + (period.number < 10 ? QStringLiteral("0") + QString::number(period.number)
                                                 : QString::number(period.number))
                           + QLatin1Char('/');
    const QPair<QString, QString> key(archiveId.toString(), period.id.toString());
    // The unit is asked for the next free number once per archive and period; later numbers are
    // counted here. If it answers 5, the first document gets 5, the next call raises the stored
    // value to 6, and so on.
    auto it = d->numbers.find(key);
    if (it == d->numbers.end()) {
        QString first;
        // The method is called by name, so it has to stay invokable on the unit with these
        // argument types. The direct connection runs it at once, which the returned value depends
        // on.
        QMetaObject::invokeMethod(d->unit, "makeNextArchivesNumberInPeriod", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, first), Q_ARG(int, archiveId.toInt()),
                                  Q_ARG(int, period.id.toInt()));
        // Without the document unit there is no number to give.
        if (first.isEmpty())
            return prefix;
        it = d->numbers.insert(key, first.toInt());
    } else {
        ++*it;
    }
    QString running;
    // The unit turns the plain number into the text shown in the symbol, so the format is kept in
    // one place.
    QMetaObject::invokeMethod(d->unit, "makeNextArchivesNumber", Qt::DirectConnection, Q_RETURN_ARG(QString, running),
                              Q_ARG(int, *it));
    return prefix + running;
}

// Takes back the number of a document that could not be inserted, so the sequence has no gap. If 7
// was given, the stored value drops to 6 and the next document gets 7 again. It must run before
// another number is drawn for the same archive and period.
void GVImportDocuments::releaseNumber(const QVariant& archiveId, const Period& period)
{
    const auto it = d->numbers.find(qMakePair(archiveId.toString(), period.id.toString()));
    // Without a period, or without a number from the unit, symbolInArchive() stored nothing, so
    // there is nothing to take back.
    if (period.found && it != d->numbers.end())
        --*it;
}

// Selects all rows of the kind's table. Values must be read through field() with kDocumentColumns,
// and DOC_BALANCE must not be asked for on purchases, since the shortened list ends at ID.
std::unique_ptr<QSqlQuery> GVImportDocuments::documentSource(const Kind& kind)
{
    const QString table = QLatin1String(kind.table);
    // Purchases keep no balance of their own: their balance is the gross sum.
    return d->run->rows(QStringLiteral("SELECT ")
                            + selectList(table, kDocumentColumns, kDocumentColumns.size() - (kind.purchase ? 1 : 0))
                            + QStringLiteral(" FROM ") + table,
                        table);
}

// Checks merely whether there are rows: "SELECT FIRST 1 1", Firebird syntax, fetches one constant
// instead of a document. The depreciation query is opened for the test and dropped again;
// importAmortisation() opens its own.
bool GVImportDocuments::othersHoldRows()
{
    return d->run->rows(QStringLiteral("SELECT FIRST 1 1 FROM GV_DOCUMENT_EXPENSE"), QStringLiteral("GV_DOCUMENT_EXPENSE"))
           || amortisationSource();
}

// Depreciation entries have no marker but their description, which must equal "Amortyzacja". That
// word is data in the ledger and so is not passed through tr().
std::unique_ptr<QSqlQuery> GVImportDocuments::amortisationSource()
{
    const QString lt = QStringLiteral("GV_LEDGER");
    return d->run->rows(QStringLiteral("SELECT ") + selectList(lt, kLedgerColumns, kLedgerColumns.size())
                            + QStringLiteral(" FROM GV_LEDGER WHERE GV_LEDGER.DESCRIPTION=?"),
                        lt, {QStringLiteral("Amortyzacja")});
}

// Creates the document kind and the archive before reading the first row, so both exist even if
// src turns out empty. The query is read forward from its current position to the end.
void GVImportDocuments::importDocuments(const Kind& kind, QSqlQuery& src)
{
    GVImportRun* run = d->run;
    const QString symbol = QLatin1String(kind.symbol);
    const QString description = tr(kind.description);
    const QVariant kindId = run->insertReturningId(
        QStringLiteral("insert into gv_document_kind (gv_document_kind.SYMBOL,gv_document_kind.DESCRIPTION,"
                       "gv_document_kind.LABEL) values(?,?,?) RETURNING ID"),
        {symbol, description, QStringLiteral("- ") + symbol + QStringLiteral(" - ") + description});
    const QVariant archiveId = addArchive(symbol, description);
    while (src.next()) {
        // A false result stops the import between two documents, so no document is left with part
        // of its rows.
        if (!run->tick())
            return;
        // If the kind could not be inserted, documents are filed under kind 1.
        importDocument(kind, kindId.isValid() ? kindId : QVariant(1), archiveId, src);
    }
}

// Imports the current row of src with everything that belongs to it. The document comes first for
// its ID; payments, VAT and ledger rows follow, and a failure in one of those is reported without
// undoing the document.
void GVImportDocuments::importDocument(const Kind& kind, const QVariant& kindId, const QVariant& archiveId,
                                       QSqlQuery& src)
{
    GVImportRun* run = d->run;
    const QString t = QLatin1String(kDocument);
    const QString symbol = QLatin1String(kind.symbol);
    const Period p = period(field(src, kDocumentColumns, "ISSUE_DATE").toDate());
    const Contractor c = contractor(field(src, kDocumentColumns, "ID_CONTRACTOR"));
    // The first name is the column written here, the second the one read from the source; they
    // often differ, as DOCUMENT_NUMBER and DOC_NUMBER do. bindFor() is told the target column
    // along with the value.
    auto bind = [&](const char* column, const char* from) {
        return run->bindFor(t, QLatin1String(column), field(src, kDocumentColumns, from));
    };
    // The text does not depend on the kind, so it is built once. Its columns and the values bound
    // below match by position alone; change both lists together.
    static const QString insert = insertText(
        t, {"ID_GV_DOCUMENT_KIND", "DOCUMENT_NUMBER", "DOCUMENT_DATE", "OPERATION_DATE", "BOOK_DATE",
            "ID_GV_CONTRACTOR", "CONTRACTOR_SYMBOL", "ID_GV_CURRENCY", "CURRENCY", "ID_GV_USER", "USER_LOGIN", "STATUS",
            "STATUS_STRING", "ID_GV_ARCHIVES", "ARCHIVES_SYMBOL", "SYMBOL_IN_ARCHIVES", "NET_SUM", "VAT_SUM",
            "GROSS_SUM", "TOTAL_GROSS_SUM", "ID_GV_PERIOD", "PERIOD_SYMBOL", "SALDO"},
        true);
    // The archive number is drawn while this list is evaluated, before the insert runs. SALDO
    // takes the gross sum for purchases, whose query has no DOC_BALANCE. Status 9 is written
    // together with its text, so the two have to be changed as a pair.
    const QVariant documentId = run->insertReturningId(
        insert, {kindId, bind("DOCUMENT_NUMBER", "DOC_NUMBER"), bind("DOCUMENT_DATE", "ISSUE_DATE"),
                 bind("OPERATION_DATE", "SALE_DATE"), bind("BOOK_DATE", "ISSUE_DATE"),
                 c.matched ? c.id : run->bindFor(t, QStringLiteral("ID_GV_CONTRACTOR"), c.id), c.symbol, 1,
                 QStringLiteral("PLN"), GVAppWindow::getLoggedUserId(), login(), 9, tr("Zaksięgowany"), archiveId,
                 symbol, symbolInArchive(symbol, archiveId, p), bind("NET_SUM", "NET_SUM"), bind("VAT_SUM", "VAT_SUM"),
                 bind("GROSS_SUM", "GROS_SUM"), bind("TOTAL_GROSS_SUM", "GROS_SUM"), p.id, p.symbol,
                 bind("SALDO", kind.purchase ? "GROS_SUM" : "DOC_BALANCE")});
    // Without an ID nothing can be attached, so the number is returned and payments, VAT and
    // ledger rows are passed over.
    if (!documentId.isValid()) {
        releaseNumber(archiveId, p);
        run->skipRow();
        return;
    }
    // Notes are made after the insert, so they cover imported documents and not skipped ones.
    if (!c.matched)
        run->note(tr("Dokumenty z nieodnalezionym kontrahentem"));
    if (!p.found)
        run->note(tr("Dokumenty bez okresu rozliczeniowego"));
    // The document's ID in the source, needed to find its payments and ledger row; documentId is
    // the new one they are written under.
    const QVariant sourceId = field(src, kDocumentColumns, "ID");

    const QString payments = QLatin1String(kind.paymentsTable);
    // The select order is value, date, description, while the insert below takes the date first;
    // hence value(1) ahead of value(0).
    auto pay = run->source(QStringLiteral("select ")
                               + joined(payments, {"payment_value", "payment_date", "description"})
                               + QStringLiteral(" from ") + payments + QStringLiteral(" where ") + payments
                               + QStringLiteral(".document_id=?"),
                           payments, {sourceId});
    const QString pt = QStringLiteral("GV_PAYMENTS");
    while (pay && pay->next()) {
        if (!run->exec(insertText(pt, {"ID_GV_DOCUMENT", "PAYMENT_DATE", "PAYMENT_VALUE", "DESCRIPTION"}),
                       {documentId, run->bindFor(pt, QStringLiteral("PAYMENT_DATE"), pay->value(1)),
                        run->bindFor(pt, QStringLiteral("PAYMENT_VALUE"), pay->value(0)),
                        run->bindFor(pt, QStringLiteral("DESCRIPTION"), pay->value(2))}))
            run->skipRow();
    }

    // Sales and purchases keep their VAT in different tables, and only purchases are split into a
    // taxed and an untaxed part.
    if (kind.purchase)
        purchaseVat(documentId, src);
    else
        salesVat(documentId, src);
    ledgerRows(kind, documentId, sourceId);
}

// Writes one register entry with the document's net and VAT totals, then one control row per rate.
// The two steps are independent: if no register has the source's name, the entry is left out and
// the control rows are still written.
void GVImportDocuments::salesVat(const QVariant& documentId, QSqlQuery& src)
{
    GVImportRun* run = d->run;
    const QString rt = QStringLiteral("GV_VAT_REGISTER");
    const QVariant registerId = run->lookup(
        QStringLiteral("SELECT GV_VAT_REGISTERS.ID FROM GV_VAT_REGISTERS where GV_VAT_REGISTERS.NAME=?"),
        {GVImportRun::key(field(src, kDocumentColumns, "REGISTER_NAME"))});
    if (registerId.isValid()) {
        if (!run->exec(insertText(rt, {"ID_GV_DOCUMENT", "ID_GV_VAT_REGISTERS", "NET_VALUE", "VAT_VALUE", "VAT_DATE"}),
                       {documentId, registerId, run->bindFor(rt, QStringLiteral("NET_VALUE"), field(src, kDocumentColumns, "NET_SUM")),
                        run->bindFor(rt, QStringLiteral("VAT_VALUE"), field(src, kDocumentColumns, "VAT_SUM")),
                        run->bindFor(rt, QStringLiteral("VAT_DATE"), field(src, kDocumentColumns, "ISSUE_DATE"))}))
            run->skipRow();
    }
    const QString vt = QStringLiteral("GV_VAT_REGISTER_SALE");
    auto vat = run->source(QStringLiteral("SELECT ")
                               + joined(vt, {"VAT_22", "VAT_7", "VAT_3", "NET_22", "NET_7", "NET_3", "NET_0", "NET_ZW",
                                             "NET_NP"})
                               + QStringLiteral(" from GV_VAT_REGISTER_SALE where GV_VAT_REGISTER_SALE.ID_DOCUMENT=?"),
                           vt, {field(src, kDocumentColumns, "ID")});
    // Without a VAT row in the source there are no amounts per rate, so no control rows follow.
    if (!vat || !vat->next())
        return;
    // Positions follow the select above: 0 to 2 hold VAT for 22, 7 and 3 percent, 3 to 8 hold net
    // for 22, 7, 3, 0, ZW and NP. So v(3) belongs with v(0), and the last three rates get zero
    // VAT.
    auto v = [&](int i) { return GVImportRun::amount(vat->value(i)); };
    controlRow(documentId, "22%", v(3), v(0));
    controlRow(documentId, "7%", v(4), v(1));
    controlRow(documentId, "3%", v(5), v(2));
    controlRow(documentId, "0%", v(6), 0);
    controlRow(documentId, "ZW", v(7), 0);
    controlRow(documentId, "NP", v(8), 0);
}

// Splits a purchase into a taxed part, booked in the register named by the document, and an
// untaxed part, booked in a companion register that is created when needed. Control rows then hold
// both parts added up per rate.
void GVImportDocuments::purchaseVat(const QVariant& documentId, QSqlQuery& src)
{
    GVImportRun* run = d->run;
    const QString vt = QStringLiteral("GV_VAT_REGISTER_EXPENSE");
    auto vat = run->source(QStringLiteral("SELECT ")
                               + joined(vt, {"TAXED_VAT_22", "TAXED_VAT_7", "TAXED_VAT_3", "TAXED_NET_22",
                                             "TAXED_NET_7", "TAXED_NET_3", "TAXED_NET_0", "TAXED_NET_ZW",
                                             "TAXED_NET_NP", "VAT_22", "VAT_7", "VAT_3", "NET_22", "NET_7", "NET_3",
                                             "NET_0", "NET_ZW", "NET_NP"})
                               + QStringLiteral(" from GV_VAT_REGISTER_EXPENSE where GV_VAT_REGISTER_EXPENSE.ID_DOCUMENT=?"),
                           vt, {field(src, kDocumentColumns, "ID")});
    if (!vat || !vat->next())
        return;
    // Positions follow the select: a[0] to a[2] are taxed VAT for 22, 7 and 3 percent, a[3] to
    // a[8] taxed net for 22, 7, 3, 0, ZW and NP. The second half repeats this for the untaxed
    // part, nine places further on: VAT in a[9] to a[11], net in a[12] to a[17].
    double a[18];
    for (int i = 0; i < 18; ++i)
        a[i] = GVImportRun::amount(vat->value(i));
    const QString name = GVImportRun::key(field(src, kDocumentColumns, "REGISTER_NAME"));
    const QVariant date = run->bindFor(QStringLiteral("GV_VAT_REGISTER"), QStringLiteral("VAT_DATE"),
                                       field(src, kDocumentColumns, "ISSUE_DATE"));
    const QString insert = insertText(QStringLiteral("GV_VAT_REGISTER"),
                                      {"ID_GV_DOCUMENT", "ID_GV_VAT_REGISTERS", "NET_VALUE", "VAT_VALUE", "VAT_DATE"});
    // The untaxed part goes to the register's companion. Without the register itself the companion
    // still takes the name the search below uses, so that it is made once, not for every document.
    const QString companionName = name + tr(" - nieopodatkowany");
    QString companionSymbol = QStringLiteral("ZAK");
    QString companionLabel = QStringLiteral(" ");
    const QVariantList base = run->lookupRow(
        QStringLiteral("SELECT GV_VAT_REGISTERS.ID,GV_VAT_REGISTERS.SYMBOL,GV_VAT_REGISTERS.Name,GV_VAT_REGISTERS.LABEL "
                       "FROM GV_VAT_REGISTERS where GV_VAT_REGISTERS.NAME=?"),
        {name}, 4);
    if (base.size() == 4) {
        // A register with symbol ABC gets a companion with symbol ABC1 and a label starting "-
        // ABC1 - ". If the register is not found, the defaults set above stay.
        companionSymbol = base.at(1).toString() + QStringLiteral("1");
        companionLabel = QStringLiteral("- ") + companionSymbol + QStringLiteral(" - ") + base.at(2).toString()
                         + tr(" - nieopodatkowany");
        // The taxed entry is written whenever the register exists: net from a[3] to a[8], VAT from
        // a[0] to a[2].
        if (!run->exec(insert, {documentId, base.at(0), GVImportRun::money({a[3], a[4], a[5], a[6], a[7], a[8]}),
                                GVImportRun::money({a[0], a[1], a[2]}), date}))
            run->skipRow();
    }
    // One positive net amount among the six is enough to open the untaxed entry; its VAT amounts
    // are not consulted. Testing before the lookup avoids creating a companion register for
    // purchases that are fully taxed.
    if (a[12] > 0 || a[13] > 0 || a[14] > 0 || a[15] > 0 || a[16] > 0 || a[17] > 0) {
        // Looked up by name for each document, so a companion made for an earlier purchase, or in
        // an earlier import, is used again.
        QVariant companion = run->lookup(
            QStringLiteral("SELECT GV_VAT_REGISTERS.ID FROM GV_VAT_REGISTERS where GV_VAT_REGISTERS.NAME=?"),
            {companionName});
        if (!companion.isValid())
            companion = run->insertReturningId(
                QStringLiteral("insert into gv_vat_registers (gv_vat_registers.Symbol,gv_vat_registers.name,"
                               "gv_vat_registers.label,gv_vat_registers.kind,gv_vat_registers.kind_label) "
                               "values(?,?,?,1,?) RETURNING ID"),
                {companionSymbol, companionName, companionLabel, tr("Rejestr zakupu")});
        // The entry is tried only with a valid register ID. Whichever of the two steps fails, one
        // skipped row is reported.
        if (!companion.isValid()
            || !run->exec(insert, {documentId, companion, GVImportRun::money({a[12], a[13], a[14], a[15], a[16], a[17]}),
                                   GVImportRun::money({a[9], a[10], a[11]}), date}))
            run->skipRow();
    }
    // Taxed and untaxed amounts of a rate are nine places apart. Taxed 100 net with 22 VAT and
    // untaxed 50 net with 11 VAT give one row of 150 net and 33 VAT.
    controlRow(documentId, "22%", a[3] + a[12], a[0] + a[9]);
    controlRow(documentId, "7%", a[4] + a[13], a[1] + a[10]);
    controlRow(documentId, "3%", a[5] + a[14], a[2] + a[11]);
    controlRow(documentId, "0%", a[6] + a[15], 0);
    controlRow(documentId, "ZW", a[7] + a[16], 0);
    controlRow(documentId, "NP", a[8] + a[17], 0);
}

// Returns the ID for a rate name, from the cache if the name has come up before.
QVariant GVImportDocuments::vatRateId(const QString& name)
{
    const auto it = d->rates.constFind(name);
    if (it != d->rates.constEnd())
        return *it;
    // The rates of the earlier version are matched whatever their letter case; a rate the current
    // database no longer lists (22%, 7%, 3%) is added, so no amount is booked under another rate.
    QVariant id = d->run->lookup(
        QStringLiteral("SELECT GV_VAT_RATE.ID from GV_VAT_RATE where UPPER(GV_VAT_RATE.NAME)=UPPER(?)"), {name});
    if (!id.isValid()) {
        // A name ending in a percent sign is stored as a fraction: "22%" becomes 22 and then 0.22.
        // Names such as ZW and NP have no number and get 0.
        const double rate = name.endsWith(QLatin1Char('%')) ? name.chopped(1).toDouble() / 100.0 : 0.0;
        id = d->run->insertReturningId(
            QStringLiteral("INSERT INTO GV_VAT_RATE (GV_VAT_RATE.RATE,GV_VAT_RATE.NAME,GV_VAT_RATE.DESCRIPTION) "
                           "VALUES (?,?,?) RETURNING ID"),
            {rate, name, tr("Stawka %1").arg(name)});
    }
    if (!id.isValid())
        id = 1;
    d->rates.insert(name, id);
    return id;
}

// Writes the net, VAT and gross of one rate. Callers pass all six rates without checking and rely
// on this method to drop those the document does not use.
void GVImportDocuments::controlRow(const QVariant& documentId, const char* rate, double net, double vat)
{
    // A row needs a positive net; zero and negative amounts are passed over, and the negated form
    // also rejects a NaN.
    if (!(net > 0))
        return;
    if (!d->run->exec(insertText(QStringLiteral("GV_CALCULATE_CONTROL"),
                                {"ID_GV_DOCUMENT", "ID_GV_VAT_RATE", "NET_VALUE", "VAT_VALUE", "GROSS_VALUE"}),
                     {documentId, vatRateId(QLatin1String(rate)), GVImportRun::money({net}), GVImportRun::money({vat}),
                      GVImportRun::money({net, vat})}))
        d->run->skipRow();
}

// Copies the ledger amounts of a document into one row per column, followed by its description.
// Sales and purchases come from separate tables, so an ID alone does not identify a document; the
// ledger type is needed as well. The first matching ledger row is used.
void GVImportDocuments::ledgerRows(const Kind& kind, const QVariant& documentId, const QVariant& sourceId)
{
    GVImportRun* run = d->run;
    const QString lt = QStringLiteral("GV_LEDGER");
    auto ledger = run->source(QStringLiteral("SELECT ")
                                  + joined(lt, {"NB", "INCOME_SALE", "INCOME_OTHER", "INCOME_SUM", "COSTS_SUPPLY",
                                                "COSTS_INDIRECT", "COSTS_REP", "COSTS_SALARIES", "COSTS_OTHER",
                                                "COSTS_SUM", "DESCRIPTION"})
                                  + QStringLiteral(" from GV_LEDGER WHERE GV_LEDGER.ID_DOCUMENT=? and GV_LEDGER.DOCUMENT_TYPE=?"),
                              lt, {sourceId, QLatin1String(kind.ledgerType)});
    if (!ledger || !ledger->next())
        return;
    // Indexed by column number minus 7. The empty place at index 7 belongs to column 14,
    // COSTS_OTHER, whose label depends on the kind and is taken from kind.otherExpenses.
    static const char* const labels[] = {"Wart. sprz. towarów i usług", "Pozostałe przychody", "Razem Przychody",
                                         "Zak. tow i us. wg cen zak.", "Koszty uboczne", "Koszty reprezentacyjne",
                                         "Wynagrodzenie w gotówce", nullptr, "Razem wydatki"};
    const QString at = QStringLiteral("GV_KPIR_AMOUNT");
    const QVariant description = run->bindFor(at, QStringLiteral("DESCRIPTION"), ledger->value(10));
    // Column c is read from value(c - 6) and labelled by labels[c - 7]: column 7 is INCOME_SALE at
    // position 1, column 15 is COSTS_SUM at position 9. Position 0 is NB and 10 the description.
    // Adding a column to the select shifts these offsets.
    for (int c = 7; c <= 15; ++c) {
        // The iterator is used until the end of the pass. That works because inserts further down
        // go into the other hash; an insert into this one could invalidate it.
        auto column = d->kpirColumns.find(c);
        if (column == d->kpirColumns.end())
            column = d->kpirColumns.insert(
                c, run->lookup(QStringLiteral("SELECT GV_KPIR_COLUMNS.ID from GV_KPIR_COLUMNS where "
                                              "GV_KPIR_COLUMNS.COLUMN_NUMBER=?"),
                               {c}));
        // Columns unknown to this database and amounts that are not positive produce no row.
        if (!column->isValid() || !(GVImportRun::amount(ledger->value(c - 6)) > 0))
            continue;
        const QString symbol = QStringLiteral("IMP") + QString::number(c);
        const QString key = column->toString();
        // An operation already assigned to the column is preferred; a new one, with a symbol such
        // as IMP7, is made just when there is none.
        auto operation = d->kpirOperations.find(key);
        if (operation == d->kpirOperations.end()) {
            QVariant id = run->lookup(QStringLiteral("SELECT GV_KPIR_OPERATIONS.ID FROM GV_KPIR_OPERATIONS where "
                                                     "GV_KPIR_OPERATIONS.ID_GV_KPIR_COLUMNS=?"),
                                      {*column});
            if (!id.isValid()) {
                const QString label = labels[c - 7] ? tr(labels[c - 7]) : tr(kind.otherExpenses);
                id = run->insertReturningId(insertText(QStringLiteral("GV_KPIR_OPERATIONS"),
                                                       {"SYMBOL", "DESCRIPTION", "ID_GV_KPIR_COLUMNS"}, true),
                                            {symbol, label, *column});
            }
            // A failed operation is not cached, so the next document with an amount in this column
            // tries again.
            if (!id.isValid()) {
                run->skipRow();
                continue;
            }
            operation = d->kpirOperations.insert(key, id);
        }
        if (!run->exec(insertText(at, {"ID_GV_DOCUMENT", "AMOUNT", "ID_GV_SYMBOL", "SYMBOL", "DESCRIPTION"}),
                       {documentId, run->bindFor(at, QStringLiteral("AMOUNT"), ledger->value(c - 6)), *operation,
                        symbol, description}))
            run->skipRow();
    }
    const QString dt = QStringLiteral("GV_KPIR_DESCRIPTIONS");
    // Written once per document with a ledger row, even if none of its columns had a positive
    // amount.
    if (!run->exec(insertText(dt, {"ID_GV_DOCUMENT", "NB", "DESCRIPTION"}),
                   {documentId, run->bindFor(dt, QStringLiteral("NB"), ledger->value(0)),
                    run->bindFor(dt, QStringLiteral("DESCRIPTION"), ledger->value(10))}))
        run->skipRow();
}

// Makes one document per depreciation entry, since these exist in the source as ledger rows and
// not as documents. Returns false when there is nothing to import; a run stopped by tick() still
// returns true.
bool GVImportDocuments::importAmortisation()
{
    GVImportRun* run = d->run;
    auto src = amortisationSource();
    if (!src)
        return false;
    // The documents go into the archive made for them, numbered within it like the other imports.
    const QString archive = QStringLiteral("Z_AM");
    const QVariant archiveId = addArchive(archive, tr("Zaimportowane dokumenty amort."));
    // The operation with ID -5 supplies symbol and description for the amounts below, which refer
    // to the same ID. It is read once, before the loop.
    const QVariantList operation = run->lookupRow(
        QStringLiteral("SELECT GV_KPIR_OPERATIONS.SYMBOL,GV_KPIR_OPERATIONS.DESCRIPTION FROM GV_KPIR_OPERATIONS "
                       "WHERE GV_KPIR_OPERATIONS.ID=-5"),
        {}, 2);
    const QString opSymbol = operation.size() == 2 ? operation.at(0).toString() : QString(QLatin1String(""));
    const QString opDescription = operation.size() == 2 ? operation.at(1).toString() : QString(QLatin1String(""));
    const QString t = QLatin1String(kDocument);
    static const QString insert = insertText(
        t, {"ID_GV_DOCUMENT_KIND", "ID_GV_CONTRACTOR", "DOCUMENT_NUMBER", "DOCUMENT_DATE", "OPERATION_DATE",
            "BOOK_DATE", "ID_GV_USER", "USER_LOGIN", "STATUS", "NET_SUM", "VAT_SUM", "TOTAL_GROSS_SUM", "OTHER",
            "ID_GV_ARCHIVES", "ARCHIVES_SYMBOL", "SYMBOL_IN_ARCHIVES", "ID_GV_PERIOD", "PERIOD_SYMBOL",
            "STATUS_STRING", "CONTRACTOR_SYMBOL", "SALDO", "ARE_ENTRIES", "ARE_ENTRIES_LABEL"},
        true);
    while (src->next()) {
        if (!run->tick())
            return true;
        // Reads from the ledger columns, unlike the helper of the same name in importDocument(),
        // so source names must come from kLedgerColumns.
        auto bind = [&](const char* column, const char* from) {
            return run->bindFor(t, QLatin1String(column), field(*src, kLedgerColumns, from));
        };
        // The period follows BOOKING_DATE, the same value that is written to OPERATION_DATE below.
        const Period p = period(field(*src, kLedgerColumns, "BOOKING_DATE").toDate());
        // The ledger has one cost sum per entry, which goes into both TOTAL_GROSS_SUM and OTHER;
        // net, VAT and balance are zero. As with the other documents, the values match the column
        // list by position and the archive number is drawn here.
        const QVariant documentId = run->insertReturningId(
            insert, {-6, 1, bind("DOCUMENT_NUMBER", "DOCUMENT_NUMBER"), bind("DOCUMENT_DATE", "OPERATION_DATE"),
                     bind("OPERATION_DATE", "BOOKING_DATE"), bind("BOOK_DATE", "OPERATION_DATE"),
                     GVAppWindow::getLoggedUserId(), login(), 9, 0, 0, bind("TOTAL_GROSS_SUM", "COSTS_SUM"),
                     bind("OTHER", "COSTS_SUM"), archiveId, archive, symbolInArchive(archive, archiveId, p), p.id,
                     p.symbol, tr("Zaksięgowany"), QStringLiteral("OW"), 0, 0, tr("Nie")});
        // The number goes back before the next entry draws one, and the loop moves on to that
        // entry.
        if (!documentId.isValid()) {
            releaseNumber(archiveId, p);
            run->skipRow();
            continue;
        }
        if (!p.found)
            run->note(tr("Dokumenty bez okresu rozliczeniowego"));
        const QString at = QStringLiteral("GV_KPIR_AMOUNT");
        // Each document gets a single amount, its whole cost sum, under operation -5. The
        // per-column split of ledgerRows() is not needed here.
        if (!run->exec(insertText(at, {"ID_GV_SYMBOL", "SYMBOL", "DESCRIPTION", "ID_GV_DOCUMENT", "AMOUNT"}),
                       {-5, opSymbol, opDescription, documentId,
                        run->bindFor(at, QStringLiteral("AMOUNT"), field(*src, kLedgerColumns, "COSTS_SUM"))}))
            run->skipRow();
        const QString dt = QStringLiteral("GV_KPIR_DESCRIPTIONS");
        // The description comes from the operation, while NB keeps the number the entry had in the
        // source ledger.
        if (!run->exec(insertText(dt, {"DESCRIPTION", "ID_GV_DOCUMENT", "NB"}),
                       {opDescription, documentId,
                        run->bindFor(dt, QStringLiteral("NB"), field(*src, kLedgerColumns, "NB"))}))
            run->skipRow();
    }
    return true;
}
