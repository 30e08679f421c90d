// The import of an earlier program version's database: the frame and the steps.
#include "gvappwindow.h"
#include "gvbackup.h"
#include "gvdbconnection.h"
#include "gvdblocation.h"
#include "gvimportrun.h"
#include "gvmessagebox.h"
#include "gvrolesunit.h"
#include "gvrolesunit_p.h"
#include "gvtransactionguard.h"
#include "gvwaitlimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSqlDatabase>
#include <QSql>
#include <QSqlError>
#include <QSqlQuery>

#include <iterator>

namespace {
// Opening, checking and closing all find the source connection in Qt's registry under this one
// name, so no QSqlDatabase handle has to be kept between them.
const char* const kSource = "source";

// Only ImportDone means that the transaction was committed; runImport returns false for the other
// four and tells them apart by the text in d->lastSummary.
enum ImportOutcome { ImportDone, ImportNothing, ImportCancelled, ImportHeld, ImportNotSaved };

// Finds a name in a dictionary table, adding it on first use; ids already seen in this step are
// kept so that each name costs one statement.
QVariant dictionaryId(GVImportRun* run, QHash<QString, QVariant>* seen, const QString& table, const QString& column,
                      const QString& name)
{
    // The database compares names without trailing blanks; so does the memory of names seen.
    QString key = name;
    // "Polska  " and "Polska" share one key, and a name of blanks only becomes the empty key. The
    // statements below still get the name uncut.
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    const auto it = seen->constFind(key);
    if (it != seen->constEnd())
        return *it;
    const QString col = table + QLatin1Char('.') + column;
    // The table may hold the name from before this step: importContractors empties GV_COUNTRY but
    // not GV_CITY, so a known city keeps its row and id.
    QVariant id = run->lookup(QStringLiteral("SELECT ") + table + QStringLiteral(".ID FROM ") + table
                                  + QStringLiteral(" WHERE ") + col + QStringLiteral(" = ?"),
                              {name});
    if (!id.isValid())
        id = run->insertReturningId(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + col
                                        + QStringLiteral(") VALUES (?) RETURNING ID"),
                                    {name});
    // A failed insert is not remembered, so the next row with that name tries again. The caller
    // gets an invalid id and has to test it.
    if (id.isValid())
        seen->insert(key, id);
    return id;
}
} // namespace

// On failure the reason is left in d->lastSummary and the connection stays registered, so the
// caller must still call closeSourceDatabase, as runImport does.
bool GVRolesUnit::openSourceDatabase(const QString& fileName)
{
    closeSourceDatabase();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(kSource));
    d->sourceDb = QLatin1String(kSource);
    db.setDatabaseName(fileName);
    db.setUserName(GVDbConnection::adminUser());
    db.setPassword(GVDbConnection::adminPassword());
    // The source sits where the current database does: on its server, or embedded.
    db.setHostName(GVDbLocation::host());
    // Minus one is Qt's mark for a port that was not set, which leaves the choice to the driver.
    db.setPort(-1);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // Kept beyond this call because askAndImport reads it later to choose between an error box and
    // a warning.
    d->sourceNotOpened = !db.open();
    if (!d->sourceNotOpened)
        return true;
    GV_TRACE(QStringLiteral("import: cannot open ") + fileName + QStringLiteral(" : ") + db.lastError().text());
    d->lastSummary = tr("Błąd połączenia z bazą danych.\nNie można otworzyć pliku %1: %2.\nDane nie zostały zmienione.")
                         .arg(fileName, GVBackup::failureReason(db.lastError().text()));
    return false;
}

// An unregistered name ends the call at once, so it may be called at any point and more than once.
void GVRolesUnit::closeSourceDatabase()
{
    if (!QSqlDatabase::contains(QLatin1String(kSource)))
        return;
    {
        // The handle lives in its own block because removeDatabase expects no QSqlDatabase for the
        // connection to exist any more. The false argument fetches the connection without opening
        // it.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kSource), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kSource));
}

// Runs all the steps inside one transaction, so they are saved together. Only the last line
// commits; the returns before it leave the guard uncommitted.
static int runImportSteps(GVRolesUnit* unit, GVImportRun* run)
{
    GVTransactionGuard tx;
    // The order matters: later steps find what earlier ones wrote.
    const struct { const char* label; void (GVRolesUnit::*step)(); } steps[] = {
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import kontrahentów"), &GVRolesUnit::importContractors},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import słowników"), &GVRolesUnit::importDictionaries},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import dokumentów sprzedaży"), &GVRolesUnit::importSalesDocuments},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import dokumentów zakupu"), &GVRolesUnit::importPurchaseDocuments},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import dokumentów amortyzacji"), &GVRolesUnit::importAmortisationDocuments},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import magazynu"), &GVRolesUnit::importWarehouse},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import faktur"), &GVRolesUnit::importInvoices},
        {QT_TRANSLATE_NOOP("GVRolesUnit", "Import danych firmy"), &GVRolesUnit::importCompany}};
    // A step reports nothing itself: it may return early when tick() refuses, and a refused
    // startStep ends the loop. Why the import stopped is read from the run afterwards.
    for (const auto& s : steps) {
        if (!run->startStep(QCoreApplication::translate("GVRolesUnit", s.label)))
            break;
        (unit->*s.step)();
    }
    // Tested before cancelled(), so a run that reports both counts as held and gets the waiting
    // text instead of the one about an interrupted import.
    if (run->heldByOther())
        return ImportHeld;
    if (run->cancelled())
        return ImportCancelled;
    // All eight steps must have been skipped for this outcome. With seven skipped and one carried
    // out, the import goes on to the commit.
    if (run->skippedStepCount() == int(std::size(steps)))
        return ImportNothing;
    run->startStep(QCoreApplication::translate("GVRolesUnit", "Zapisywanie danych"));
    return tx.commit() ? ImportDone : ImportNotSaved;
}

// Returns true at the first listed table that has a row. On false it leaves one of two reasons in
// d->lastSummary: the tables exist but are empty, or none of them is there.
bool GVRolesUnit::sourceHoldsAny(const QString& fileName, const QStringList& tables)
{
    const QSqlDatabase source = QSqlDatabase::database(QLatin1String(kSource), false);
    QStringList present = source.tables(QSql::Tables);
    // Both sides are compared in upper case and the database's names without padding, so
    // "gv_ledger " in the file matches "GV_LEDGER" in the list.
    for (QString& t : present)
        t = t.trimmed().toUpper();
    bool known = false;
    for (const QString& t : tables) {
        if (!present.contains(t.toUpper()))
            continue;
        known = true;
        // The names are the import's own.
        QSqlQuery rows(source);
        // FIRST 1 limits the result to one row and the second 1 is the constant selected, so this
        // asks whether a row exists without counting them. A query that fails is treated like an
        // empty table.
        if (rows.exec(QStringLiteral("SELECT FIRST 1 1 FROM ") + t) && rows.next())
            return true;
    }
    d->lastSummary = known ? tr("Plik %1 nie zawiera danych do zaimportowania: tabele wcześniejszej wersji programu "
                                "są puste.\nDane nie zostały zmienione.")
                                 .arg(fileName)
                           : tr("Plik %1 nie zawiera danych wcześniejszej wersji programu.\nDane nie zostały zmienione.")
                                 .arg(fileName);
    return false;
}

// The flag outlives the run so that askAndImport shows the text as an error and not as a warning.
void GVRolesUnit::closeHeldRun()
{
    d->heldByOther = true;
    d->lastSummary = GVWaitLimit::text();
}

QString GVRolesUnit::nothingImported()
{
    return tr("Nie zaimportowano żadnych danych: w pliku nie ma danych dla żadnego kroku importu.\n"
              "Dane nie zostały zmienione.");
}

void GVRolesUnit::announceWritten(const QStringList& tables)
{
    // As after a save: open lists of these tables read their rows again.
    for (const QString& t : tables)
        GVAppWindow::changeData(t);
}

// Opens the file, checks that it holds something to import, runs the steps, closes the file and
// then tells the open lists. Each way out closes the source connection and, on failure, leaves the
// reason in d->lastSummary.
bool GVRolesUnit::runImport(const QString& fileName)
{
    // The state of an earlier import is cleared first, since askAndImport reads both fields after
    // this call. sourceNotOpened needs no reset here because openSourceDatabase sets it on every
    // call.
    d->lastSummary.clear();
    d->heldByOther = false;
    if (!openSourceDatabase(fileName)) {
        closeSourceDatabase();
        return false;
    }
    // A file of some other program has none of the tables: every step would find nothing.
    if (!sourceHoldsAny(fileName, {QStringLiteral("GV_CONTRACTOR"), QStringLiteral("GV_META_DICTIONARY"),
                                   QStringLiteral("GV_DOCUMENT_SALE"), QStringLiteral("GV_DOCUMENT_EXPENSE"),
                                   QStringLiteral("GV_LEDGER"), QStringLiteral("GV_WAREHOUSE_CONTENT"),
                                   QStringLiteral("GV_INVOICE_LINE"), QStringLiteral("GV_COMPANY")})) {
        closeSourceDatabase();
        return false;
    }
    int outcome = ImportNotSaved;
    // Declared outside the block because the run is destroyed at its end, while the table names
    // are needed after the source is closed.
    QStringList written;
    {
        // Nine is the eight import steps plus the saving step that runImportSteps starts before
        // the commit. The block destroys the run before closeSourceDatabase removes the connection
        // it was given.
        GVImportRun run(d->sourceDb, 9);
        // The steps take no arguments and reach the run through this pointer. It points to a local
        // object, so it is cleared as soon as they end; a step called outside an import finds null
        // and returns.
        d->run = &run;
        // Reset before the first step, so that a second import in the same session does not start
        // with the value left by the first.
        d->documentsEmptied = false;
        outcome = runImportSteps(this, &run);
        d->run = nullptr;
        written = run.writtenTables();
        if (outcome == ImportDone)
            d->lastSummary = run.summary(tr("Dane zostały zaimportowane"));
        else if (outcome == ImportNothing)
            d->lastSummary = run.summary(nothingImported());
        else if (outcome == ImportCancelled)
            d->lastSummary = tr("Import został przerwany. Dane nie zostały zmienione.");
        else if (outcome == ImportHeld)
            closeHeldRun();
        else
            d->lastSummary = tr("Nie udało się zapisać zaimportowanych danych. Dane nie zostały zmienione.");
    }
    closeSourceDatabase();
    // Lists are told only after a commit; with the other outcomes there is nothing new for them to
    // read.
    if (outcome == ImportDone)
        announceWritten(written);
    return outcome == ImportDone;
}

void GVRolesUnit::importData()
{
    askAndImport(tr("Import danych"), tr("Czy na pewno chcesz zaimportować dane?\nWszystkie aktualne dane zostan usunięte!!! "),
                 &GVRolesUnit::runImport);
}

// The import itself comes in as a pointer to a member, so the access check, the question, the file
// choice and the report can serve any import with this signature. Without an application window
// the right cannot be checked, and the import is refused.
void GVRolesUnit::askAndImport(const QString& caption, const QString& question,
                               bool (GVRolesUnit::*run)(const QString&))
{
    // The import replaces business data: only someone who may edit roles may start it.
    if (!appWindow() || !appWindow()->hasAccess(unitName(), QStringLiteral("EDIT"))) {
        GVMessageBox::warning(nullptr, caption,
                              tr("Nie masz uprawnień do importu danych.\nImport wymaga prawa edycji ról użytkowników."));
        return;
    }
    const int answer = GVMessageBox::show(nullptr, GVMessageBox::Warning, caption, question,
                                          QStringList{tr("&Tak"), tr("&Nie")}, 0, 1);
    // Zero is the place of "Tak" in the button list; any other answer ends here, before a file is
    // asked for.
    if (answer != 0)
        return;
    const QString file = GVMessageBox::getOpenFileName(nullptr, tr("Wybierz plik z którego chcesz zaimportować dane"),
                                                       QStringLiteral("."), tr("Pliki bazy danych (*.gdb)"));
    // No file was chosen, so the import ends without a message.
    if (file.isEmpty())
        return;
    // The dialog gives forward slashes; on Windows "C:/dane/firma.gdb" becomes "C:\dane\firma.gdb"
    // before it is used as the database name and in messages.
    if ((this->*run)(QDir::toNativeSeparators(file))) {
        GVMessageBox::information(nullptr, tr("Import danych"), d->lastSummary);
        return;
    }
    // A general text stands in when no reason was left. A file that did not open or a held run is
    // shown as an error; a cancelled import, an empty file or a failed save is shown as a warning.
    if (d->lastSummary.isEmpty())
        GVMessageBox::critical(nullptr, caption, tr("Błąd połączenia z bazą danych"));
    else if (d->sourceNotOpened || d->heldByOther)
        GVMessageBox::critical(nullptr, caption, d->lastSummary);
    else
        GVMessageBox::warning(nullptr, caption, d->lastSummary);
}

// Replaces the contractors and their addresses. Each source row gives one contractor and then one
// address that points to it, with country and city turned into dictionary ids on the way.
void GVRolesUnit::importContractors()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    // The order here fixes the numbers used below: src->value(13) is E_MAIL and value(2) is CITY.
    // A column put in the middle would shift the later ones, so target and the direct reads would
    // need the same change.
    static const char* const columns[] = {"BASIC_LIST", "CONTRACTOR_FULL_NAME", "CITY", "COUNTRY", "ZIP",
                                          "STREET", "TAX_ID", "STAT_ID", "PHONE1", "PHONE2",
                                          "SYMBOL", "FAX1", "FAX2", "E_MAIL", "WWW"};
    QStringList select;
    for (const char* c : columns)
        select << QStringLiteral("GV_CONTRACTOR.") + QLatin1String(c);
    auto src = run->rows(QStringLiteral("SELECT ") + select.join(QLatin1Char(','))
                             + QStringLiteral(" from GV_CONTRACTOR"),
                         QStringLiteral("GV_CONTRACTOR"));
    // Left before the first DELETE, so a source without contractors keeps the current ones.
    if (!src) {
        run->skipStep();
        return;
    }
    // Contractors with id 1 or lower stay. GV_CITY is not emptied, and dictionaryId reuses its
    // rows.
    run->exec(QStringLiteral("DELETE FROM GV_CONTRACTOR where gv_contractor.id>1"));
    run->exec(QStringLiteral("DELETE FROM GV_ADDRESS"));
    run->exec(QStringLiteral("DELETE FROM GV_COUNTRY"));

    // Target column and the source position (-1: the notes, built from the e-mail).
    static const struct { const char* column; int from; } target[] = {
        {"SYMBOL", 10}, {"NAME", 1}, {"WWW", 14}, {"FAX", 11}, {"NO_1", 6},
        {"NO_3", 7}, {"BASIC_LIST", 0}, {"NOTES", -1}, {"PHONE1", 8}, {"PHONE2", 9}};
    QStringList names;
    QStringList marks;
    // Column names, question marks and, later, the bound values all come from walking target in
    // the same order, which keeps each value under its column.
    for (const auto& t : target) {
        names << QStringLiteral("GV_CONTRACTOR.") + QLatin1String(t.column);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO GV_CONTRACTOR (") + names.join(QLatin1Char(','))
                           + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(','))
                           + QStringLiteral(") RETURNING ID");
    // DEFAULT_ADDRESS is fixed at 1, as each imported contractor gets a single address. The six
    // marks take street, postal code, city name, country id, contractor id and city id, in that
    // order.
    const QString address = QStringLiteral(
        "INSERT INTO GV_ADDRESS (GV_ADDRESS.ADDRESS,GV_ADDRESS.ZIP,GV_ADDRESS.CITY,GV_ADDRESS.DEFAULT_ADDRESS,"
        "GV_ADDRESS.ID_GV_COUNTRY,GV_ADDRESS.ID_GV_CONTRACTOR,GV_ADDRESS.ID_GV_CITY) VALUES (?,?,?,1,?,?,?)");
    // Two separate memories, because the ids belong to different tables and one text may be both a
    // country and a city.
    QHash<QString, QVariant> countries;
    QHash<QString, QVariant> cities;
    const QString table = QStringLiteral("GV_CONTRACTOR");
    while (src->next()) {
        if (!run->tick())
            return;
        QVariantList values;
        for (const auto& t : target) {
            // The e-mail has no column of its own in the target and is kept as a line of the
            // notes. An empty one still gives the "E-mail: " line.
            const QVariant v = t.from >= 0
                                   ? src->value(t.from)
                                   : QVariant(tr("E-mail: ") + GVImportRun::text(src->value(13)) + QLatin1Char('\n'));
            values << run->bindFor(table, QLatin1String(t.column), v);
        }
        const QVariant contractor = run->insertReturningId(insert, values);
        // Without the new id an address could not point to its contractor, so the rest of the row
        // is left out as well.
        if (!contractor.isValid()) {
            run->skipRow();
            continue;
        }
        const QString country = GVImportRun::oneLine(GVImportRun::text(src->value(3)));
        const QString city = GVImportRun::oneLine(GVImportRun::text(src->value(2)));
        const QVariant countryId = dictionaryId(run, &countries, QStringLiteral("GV_COUNTRY"),
                                                QStringLiteral("COUNTRY"), country);
        const QVariant cityId = dictionaryId(run, &cities, QStringLiteral("GV_CITY"), QStringLiteral("NAME"), city);
        // The contractor is already written at this point; only its address is left out, and the
        // row is counted as skipped.
        if (!countryId.isValid() || !cityId.isValid()) {
            run->skipRow();
            continue;
        }
        const QString at = QStringLiteral("GV_ADDRESS");
        if (!run->exec(address, {run->bindFor(at, QStringLiteral("ADDRESS"), src->value(5)),
                                 run->bindFor(at, QStringLiteral("ZIP"), src->value(4)), city, countryId, contractor,
                                 cityId}))
            run->skipRow();
    }
}

// Reads four word lists with one statement, telling them apart by the dictionary name bound to it,
// and writes them to three tables, as sale and purchase registers share one.
void GVRolesUnit::importDictionaries()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    const QString select = QStringLiteral(
        "select gv_meta_dictionary_value.dictionary_value from gv_meta_dictionary,gv_meta_dictionary_value "
        "where gv_meta_dictionary.id=gv_meta_dictionary_value.id_meta_dictionary "
        "and gv_meta_dictionary.dictionary_name=?");
    // Each list replaces its own table, and only when it holds a word: an empty list leaves the
    // table as it is.
    auto list = [&](const char* name) {
        return run->rows(select, QStringLiteral("gv_meta_dictionary_value (") + QLatin1String(name) + QLatin1Char(')'),
                         {QLatin1String(name)});
    };
    std::unique_ptr<QSqlQuery> registers[] = {list("saleRegister"), list("expenseRegister")};
    auto penalties = list("penaltyType");
    auto units = list("units");
    // All four lists are opened before anything is deleted, so a source with none of them skips
    // the step with the tables untouched.
    if (!registers[0] && !registers[1] && !penalties && !units) {
        run->skipStep();
        return;
    }

    // One delete comes before both register loops; a delete inside the loop would remove the sale
    // registers just written when the purchase ones begin. Registers with id 6 or lower stay.
    if (registers[0] || registers[1])
        run->exec(QStringLiteral("DELETE from gv_vat_registers where gv_vat_registers.id>6"));
    const QString insertRegister = QStringLiteral(
        "insert into gv_vat_registers (gv_vat_registers.Symbol,gv_vat_registers.name,gv_vat_registers.label,"
        "gv_vat_registers.kind,gv_vat_registers.kind_label) values (?,?,?,?,?)");
    int n = 0;
    const struct { int kind; const char* label; } kinds[] = {{0, "Rejestr sprzedaży"}, {1, "Rejestr zakupu"}};
    // The index picks the list and its kind together: 0 for sale, 1 for purchase. n is not reset
    // between them, so symbols do not repeat: after sale registers RV0 to RV2 the first purchase
    // one is RV3, and with the name "Kraj" its label is "- RV3 -Kraj".
    for (int i = 0; i < 2; ++i) {
        const auto& src = registers[i];
        while (src && src->next()) {
            if (!run->tick())
                return;
            const QString v = GVImportRun::oneLine(GVImportRun::text(src->value(0)));
            const QString symbol = QStringLiteral("RV") + QString::number(n++);
            run->exec(insertRegister, {symbol, v, QStringLiteral("- ") + symbol + QStringLiteral(" -") + v,
                                       kinds[i].kind, tr(kinds[i].label)});
        }
    }

    // The null test is made here and again in the loop, so a missing list neither empties the
    // table nor reads from a null query.
    if (penalties)
        run->exec(QStringLiteral("delete from gv_penalty"));
    while (penalties && penalties->next()) {
        if (!run->tick())
            return;
        run->exec(QStringLiteral("insert into gv_penalty (gv_penalty.name) values (?)"),
                  {GVImportRun::oneLine(GVImportRun::text(penalties->value(0)))});
    }

    if (units)
        run->exec(QStringLiteral("delete from gv_units"));
    // Raised before use, so the units get ord 1, 2, 3 in the order in which the query returns
    // them.
    int k = 0;
    while (units && units->next()) {
        if (!run->tick())
            return;
        run->exec(QStringLiteral("insert into gv_units (gv_units.name,gv_units.ord) values (?,?)"),
                  {GVImportRun::oneLine(GVImportRun::text(units->value(0))), ++k});
    }
}

// Source and target columns have the same names, so one list serves both the SELECT and the
// INSERT. Only the first source row is taken.
void GVRolesUnit::importCompany()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    static const char* const columns[] = {
        "COMPANY_NAME", "COMPANY_FULL_NAME", "IS_VAT_PAYER", "START_DATE", "IS_LUMP", "CITY", "ZIP", "STREET",
        "SYMBOL", "TAX_ID", "HOUSE", "FLAT", "REGION", "DISTRICT", "DISTRICT2", "POST", "PHONE1", "PHONE2",
        "E_MAIL", "FAX1", "FAX2", "WWW", "BANK_ACCOUNT"};
    QStringList names;
    QStringList marks;
    for (const char* c : columns) {
        names << QStringLiteral("GV_COMPANY.") + QLatin1String(c);
        marks << QStringLiteral("?");
    }
    auto src = run->rows(QStringLiteral("select ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM GV_COMPANY"),
                         QStringLiteral("GV_COMPANY"));
    // The row is fetched before the delete, so a source without a company row leaves the current
    // company data in place.
    if (!src || !src->next()) {
        run->skipStep();
        return;
    }
    run->exec(QStringLiteral("delete from gv_company"));
    QVariantList values;
    // Counts along with columns, which is also the order of the SELECT, so each value is read from
    // the position of its own column.
    int i = 0;
    for (const char* c : columns)
        values << run->bindFor(QStringLiteral("GV_COMPANY"), QLatin1String(c), src->value(i++));
    if (!run->exec(QStringLiteral("INSERT INTO GV_COMPANY (") + names.join(QLatin1Char(',')) + QStringLiteral(") values(")
                       + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                   values))
        run->skipRow();
}
