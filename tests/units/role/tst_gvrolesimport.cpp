/*
 * Drives the role unit's importData and importFixedAssets slots against Firebird files built by
 * ImportFixture and compares the program's own database before and after as sorted lines of text.
 * One full source file and one running application serve the whole class, while the target tables
 * are reseeded before every test and data row. A test first queues the answers to the question and
 * the file dialog, then invokes the slot by name, then reads the last box and the tables. Role
 * rights, queued answers, the box history and the responder are shared state that init and cleanup
 * reset. For the kill test, main runs the same executable a second time as an importing child
 * process.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvtestwhileheld.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "importfixture.h"
#include "ledgerhost.h"

#include <QDir>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>


// The data import of the role unit over source databases built by the test: the questions, the
// source connection, every step from contractors to the company record, the fixed-assets import,
// the closing box, and that an interrupted run leaves the current data as they were.
class tst_GVRolesImport : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs these slots in the order declared, with init and cleanup around each test and
    // around each data row. A slot ending in _data fills the table for the slot of the same name.
    // As init reseeds the database, a test can be added or moved without regard to what ran before
    // it.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nothingChangesWithout_data();
    void nothingChangesWithout();
    void notADatabase_data();
    void notADatabase();
    void emptySourceTablesLeaveDataAsItIs_data();
    void emptySourceTablesLeaveDataAsItIs();
    void fullImport();
    void stepRowCounts();
    void stepSales();
    void stepPurchases();
    void stepAmortisation();
    void stepWarehouse();
    void stepInvoices();
    void fixedAssets();
    void fixedAssetsTwiceKeepsGroups();
    void fixedAssetsByPosition();
    void fixedAssetsNothingChangesWithout_data();
    void fixedAssetsNothingChangesWithout();
    void secondRunGivesSameContents();
    void missingSourceTableIsReported();
    void foreignFileIsRefused_data();
    void foreignFileIsRefused();
    void importAnnouncesWrittenTables_data();
    void importAnnouncesWrittenTables();
    void cancelledRunLeavesOldData();
    void heldRowEndsImport_data();
    void heldRowEndsImport();
    void killedRunLeavesOldData();

private:
    static QStringList rows(const QString& sql);
    static QStringList target();
    void seedTarget();
    bool runSlot();
    void importAll();
    static QStringList assets();

    // Comes from GVUnitTestHost::start and goes back to GVUnitTestHost::stop at the end. Tests
    // narrow its roles and listen to its onChangeData signal, so whatever they change on it has to
    // be undone before the next test.
    GVAppWindow* m_app = nullptr;
    // Looked up once after the application has started. The import slots are reached by name
    // through the meta-object, so a plain GVUnit pointer is enough and the concrete class need not
    // be included here.
    GVUnit* m_role = nullptr;
    // Stays -1 until start fills it in. It is the key for reading the roles back from the database
    // and for finding the login that imported documents carry.
    int m_user = -1;
    // Path of the full source file, built once because the tests using it need the same contents.
    // A test that needs other contents builds a file of its own under another name instead of
    // altering this one.
    QString m_source;
    // Handed to the child process of the kill test, which has to write to this very database and
    // not to one of its own.
    QString m_dbPath;
};

// Stored in the settings before the start, used to open a fixture file directly, and searched for
// in box texts and captions after each test. That search is a plain substring test, so the value
// must not be something a box may rightly show.
static const char* const kPassword = "tajne-Haslo-7";

// Turns a query on the default connection into comparable text, one string per record with the
// cells joined by a bar, such as "1|WLASNA". A query that fails gives a single "error: ..." line,
// so a comparison with expected rows shows the database's message instead of an unexplained empty
// list.
QStringList tst_GVRolesImport::rows(const QString& sql)
{
    QStringList out;
    QSqlQuery q;
    if (!q.exec(sql))
        return {QStringLiteral("error: ") + q.lastError().text()};
    // Once per query: the driver reads the catalogue to build the record.
    const int columns = q.record().count();
    while (q.next()) {
        // NULL gets a visible marker because it must not look like an empty string. The company
        // row in fullImport relies on this: IS_LUMP reads as the marker while FLAT is simply empty
        // between two bars.
        QStringList cells;
        for (int i = 0; i < columns; ++i)
            // Scaled numbers arrive as doubles: fifteen digits show them as stored.
            cells << (q.value(i).isNull()                                     ? QStringLiteral("<NULL>")
                      : q.value(i).metaType().id() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'g', 15)
                                                                        : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    // The queries have no ORDER BY, so the server may return rows in any order. Sorting goes by
    // character code, which the expected lists must follow: "RV31|" comes before "RV3|" because
    // the digit 1 sorts below the bar, and names starting with Ł or Ż come after the ASCII ones.
    out.sort();
    return out;
}

// The target's business tables without their ids, which differ from run to run.
QStringList tst_GVRolesImport::target()
{
    // References are resolved to symbols and names by left joins, so two runs with different ids
    // compare equal and a row whose partner is missing still appears, with a NULL in that cell. A
    // document with a blank contractor symbol shows its stored number instead, for example "id
    // 99". Literal tags such as 'city' tell in a failed comparison which table a line came from.
    // Fixed assets are not part of this snapshot; assets() covers them.
    QStringList all;
    // Contractors up to id 1 survive an import under their own id, so the id belongs in the
    // snapshot. Those above get generated ids, which would differ between two otherwise equal
    // runs.
    all << rows(QStringLiteral("SELECT ID, SYMBOL, NAME, WWW, FAX, NO_1, NO_3, BASIC_LIST, NOTES, PHONE1, PHONE2 "
                               "FROM GV_CONTRACTOR WHERE ID <= 1"))
        << rows(QStringLiteral("SELECT SYMBOL, NAME, WWW, FAX, NO_1, NO_3, BASIC_LIST, NOTES, PHONE1, PHONE2 "
                               "FROM GV_CONTRACTOR WHERE ID > 1"))
        << rows(QStringLiteral("SELECT C.SYMBOL, A.ADDRESS, A.ZIP, A.CITY, A.DEFAULT_ADDRESS, K.COUNTRY, T.NAME "
                               "FROM GV_ADDRESS A LEFT JOIN GV_CONTRACTOR C ON C.ID = A.ID_GV_CONTRACTOR "
                               "LEFT JOIN GV_COUNTRY K ON K.ID = A.ID_GV_COUNTRY LEFT JOIN GV_CITY T ON T.ID = A.ID_GV_CITY"))
        << rows(QStringLiteral("SELECT 'country', COUNTRY FROM GV_COUNTRY"))
        << rows(QStringLiteral("SELECT 'city', NAME FROM GV_CITY"))
        << rows(QStringLiteral("SELECT SYMBOL, NAME, LABEL, KIND, KIND_LABEL FROM GV_VAT_REGISTERS"))
        << rows(QStringLiteral("SELECT 'penalty', NAME FROM GV_PENALTY"))
        << rows(QStringLiteral("SELECT 'unit', NAME, ORD FROM GV_UNITS"))
        << rows(QStringLiteral("SELECT COMPANY_NAME, COMPANY_FULL_NAME, IS_VAT_PAYER, START_DATE, IS_LUMP, CITY, ZIP, "
                               "STREET, TAX_ID, BANK_ACCOUNT FROM GV_COMPANY"))
        << rows(QStringLiteral("SELECT K.SYMBOL, D.DOCUMENT_NUMBER, D.DOCUMENT_DATE, D.OPERATION_DATE, D.BOOK_DATE, "
                               "CASE WHEN D.CONTRACTOR_SYMBOL = ' ' THEN 'id ' || D.ID_GV_CONTRACTOR ELSE C.SYMBOL END, "
                               "D.CONTRACTOR_SYMBOL, D.USER_LOGIN, D.STATUS, D.STATUS_STRING, D.ARCHIVES_SYMBOL, "
                               "D.SYMBOL_IN_ARCHIVES, D.NET_SUM, D.VAT_SUM, D.GROSS_SUM, D.TOTAL_GROSS_SUM, D.PERIOD_SYMBOL, "
                               "D.SALDO, D.OTHER, D.ARE_ENTRIES_LABEL FROM GV_DOCUMENT D "
                               "LEFT JOIN GV_DOCUMENT_KIND K ON K.ID = D.ID_GV_DOCUMENT_KIND "
                               "LEFT JOIN GV_CONTRACTOR C ON C.ID = D.ID_GV_CONTRACTOR"))
        << rows(QStringLiteral("SELECT 'kind', SYMBOL, DESCRIPTION, LABEL FROM GV_DOCUMENT_KIND"))
        << rows(QStringLiteral("SELECT 'archive', SYMBOL, DESCRIPTION FROM GV_ARCHIVES"))
        << rows(QStringLiteral("SELECT 'payment', D.DOCUMENT_NUMBER, P.PAYMENT_DATE, P.PAYMENT_VALUE, P.DESCRIPTION "
                               "FROM GV_PAYMENTS P LEFT JOIN GV_DOCUMENT D ON D.ID = P.ID_GV_DOCUMENT"))
        << rows(QStringLiteral("SELECT 'vat', D.DOCUMENT_NUMBER, R.NAME, V.NET_VALUE, V.VAT_VALUE, V.VAT_DATE "
                               "FROM GV_VAT_REGISTER V LEFT JOIN GV_DOCUMENT D ON D.ID = V.ID_GV_DOCUMENT "
                               "LEFT JOIN GV_VAT_REGISTERS R ON R.ID = V.ID_GV_VAT_REGISTERS"))
        << rows(QStringLiteral("SELECT 'control', D.DOCUMENT_NUMBER, R.NAME, C.NET_VALUE, C.VAT_VALUE, C.GROSS_VALUE "
                               "FROM GV_CALCULATE_CONTROL C LEFT JOIN GV_DOCUMENT D ON D.ID = C.ID_GV_DOCUMENT "
                               "LEFT JOIN GV_VAT_RATE R ON R.ID = C.ID_GV_VAT_RATE"))
        << rows(QStringLiteral("SELECT 'operation', SYMBOL, DESCRIPTION, ID_GV_KPIR_COLUMNS FROM GV_KPIR_OPERATIONS"))
        << rows(QStringLiteral("SELECT 'amount', D.DOCUMENT_NUMBER, A.AMOUNT, O.SYMBOL, A.SYMBOL, A.DESCRIPTION "
                               "FROM GV_KPIR_AMOUNT A LEFT JOIN GV_DOCUMENT D ON D.ID = A.ID_GV_DOCUMENT "
                               "LEFT JOIN GV_KPIR_OPERATIONS O ON O.ID = A.ID_GV_SYMBOL"))
        << rows(QStringLiteral("SELECT 'description', D.DOCUMENT_NUMBER, K.NB, K.DESCRIPTION FROM GV_KPIR_DESCRIPTIONS K "
                               "LEFT JOIN GV_DOCUMENT D ON D.ID = K.ID_GV_DOCUMENT"))
        << rows(QStringLiteral("SELECT 'ware', W.CODE, W.NAME, U.NAME, W.VAT, W.BASE_PRICE, W.PRICE_A, W.PRICE_B, "
                               "W.PRICE_C, W.PRODUCER_PN, W.PRODUCER, W.KIND, W.PKWIU FROM GV_WAREHOUSE W "
                               "LEFT JOIN GV_UNITS U ON U.ID = W.ID_GV_UNITS"))
        << rows(QStringLiteral("SELECT 'line', L.NAME, L.DESCRIPTION, L.ACTIVE_LINE, L.DEFAULT_LINE, A.SYMBOL, "
                               "L.ACTIVE_LINE_LABEL, L.DEFAULT_LINE_LABEL FROM GV_INVOICE_LINE L "
                               "LEFT JOIN GV_ARCHIVES A ON A.ID = L.ID_GV_ARCHIVES"))
        << rows(QStringLiteral("SELECT 'invoice', L.NAME, I.NB, I.NUMBER, I.WRITE_DATE, I.SALE_DATE, I.PAYMENT_DATE, "
                               "C.SYMBOL, I.NETTO_SUM, I.BRUTTO_SUM, I.VAT, P.NAME, I.ID_GV_PRICE_LIST, I.DESCRIPTION, "
                               "I.ADD_INFO, D.DOCUMENT_NUMBER FROM GV_INVOICE I "
                               "LEFT JOIN GV_INVOICE_LINE L ON L.ID = I.ID_GV_INVOICE_LINE "
                               "LEFT JOIN GV_CONTRACTOR C ON C.ID = I.ID_GV_CONTRACTOR "
                               "LEFT JOIN GV_PENALTY P ON P.ID = I.ID_GV_PENALTY "
                               "LEFT JOIN GV_DOCUMENTS_LINK K ON K.PROPER_DOCUMENT_ID = I.ID "
                               "LEFT JOIN GV_DOCUMENT D ON D.ID = K.ID_GV_DOCUMENT"))
        << rows(QStringLiteral("SELECT 'entry', I.NUMBER, E.WARECODE, E.WARENAME, W.NAME, U.NAME, E.QUANTITY, E.NETTO, "
                               "E.NETTO_SUM, E.BRUTTO_SUM, E.VAT, E.KIND, E.PKWIU FROM GV_INVOICE_ENTRY E "
                               "LEFT JOIN GV_INVOICE I ON I.ID = E.ID_GV_INVOICE LEFT JOIN GV_WAREHOUSE W ON W.ID = E.ID_GV_WARE "
                               "LEFT JOIN GV_UNITS U ON U.ID = E.UNIT"))
        << rows(QStringLiteral("SELECT 'link', DOCUMENT_TABLE_NAME, COUNT(*) FROM GV_DOCUMENTS_LINK GROUP BY 2"));
    return all;
}

// Brings the target to one known state: business rows are deleted, the low-numbered rows that an
// import must keep are left, and old rows such as 'STARY' and 'STARA/1' are added. The old rows
// make both outcomes visible, since they have to vanish after a successful import and have to be
// there still after a refused or interrupted one.
void tst_GVRolesImport::seedTarget()
{
    // The statements share one transaction and take effect together at the commit. The check in
    // the loop returns at the first statement that fails and prints its text followed by the
    // database error.
    QSqlDatabase db = QSqlDatabase::database();
    QVERIFY(db.transaction());
    QSqlQuery q;
    // The order matters, as deletes come before the inserts that reuse their ids. GEN_ID with a
    // step of 2 gives 'STARY' an id of at least 2 even from a fresh generator at 0; a step of 1
    // could give 1, which 'WLASNA' already holds. Kinds 4 and 5 are inserted with explicit ids, so
    // the generator is set to 5 and the next generated kind gets 6. 'BO' sits at 5, above the
    // range of kinds kept by id, to show that it is kept as well.
    for (const char* sql :
         {"DELETE FROM GV_ADDRESS", "DELETE FROM GV_CONTRACTOR", "DELETE FROM GV_CITY", "DELETE FROM GV_COUNTRY",
          "DELETE FROM GV_PENALTY", "DELETE FROM GV_UNITS", "DELETE FROM GV_COMPANY",
          "DELETE FROM GV_VAT_REGISTERS WHERE ID > 6",
          "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (1, 'WLASNA', 'Firma własna')",
          "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (GEN_ID(GV_CONTRACTOR_gen, 2), 'STARY', 'Stary kontrahent')",
          "INSERT INTO GV_CITY (NAME) VALUES ('Kraków')",
          "INSERT INTO GV_COUNTRY (COUNTRY) VALUES ('Niemcy')",
          "INSERT INTO GV_ADDRESS (ADDRESS, CITY, ID_GV_CONTRACTOR) VALUES ('ul. Stara 1', 'Kraków', 1)",
          "INSERT INTO GV_VAT_REGISTERS (SYMBOL, NAME, LABEL, KIND, KIND_LABEL) VALUES ('RV9', 'Stary', '- RV9 -Stary', 0, 'x')",
          "INSERT INTO GV_PENALTY (NAME) VALUES ('Stara kara')",
          "INSERT INTO GV_UNITS (NAME, ORD) VALUES ('stara', 1)",
          "INSERT INTO GV_COMPANY (COMPANY_NAME) VALUES ('Stara firma')",
          // Documents and what hangs on them; kinds 1 to 3 and BO stay, as do archive 1 and operation 1.
          "DELETE FROM GV_DOCUMENT", "DELETE FROM GV_DOCUMENT_KIND WHERE ID > 3", "DELETE FROM GV_ARCHIVES WHERE ID > 1",
          "DELETE FROM GV_PERIOD", "DELETE FROM GV_PAYMENTS", "DELETE FROM GV_VAT_REGISTER",
          "DELETE FROM GV_CALCULATE_CONTROL", "DELETE FROM GV_KPIR_AMOUNT", "DELETE FROM GV_KPIR_DESCRIPTIONS",
          "DELETE FROM GV_KPIR_OPERATIONS WHERE ID > 1", "DELETE FROM GV_VAT_RATE WHERE ID > 6",
          "DELETE FROM GV_ACCOUNT_PLAN", "DELETE FROM GV_ACCOUNT_GROUP", "DELETE FROM GV_ACCOUNT_ENTRY",
          "DELETE FROM GV_SALES_AND_BALANCES", "DELETE FROM GV_SALE_AND_BALANCE_1",
          "INSERT INTO GV_PERIOD (SYMBOL, NUMBER, PERIOD_BEGIN, PERIOD_END) VALUES ('2004/03', 3, '2004-03-01', '2004-03-31')",
          "INSERT INTO GV_PERIOD (SYMBOL, NUMBER, PERIOD_BEGIN, PERIOD_END) VALUES ('2004/04', 4, '2004-04-01', '2004-04-30')",
          "INSERT INTO GV_PERIOD (SYMBOL, NUMBER, PERIOD_BEGIN, PERIOD_END) VALUES ('2004/11', 11, '2004-11-01', '2004-11-30')",
          "INSERT INTO GV_DOCUMENT (DOCUMENT_NUMBER, ID_GV_ARCHIVES, ID_GV_PERIOD) VALUES ('STARY/1', 1, 1)",
          "INSERT INTO GV_DOCUMENT_KIND (ID, SYMBOL, DESCRIPTION) VALUES (4, 'XX', 'Stary rodzaj')",
          "INSERT INTO GV_DOCUMENT_KIND (ID, SYMBOL, DESCRIPTION) VALUES (5, 'BO', 'Bilans otwarcia')",
          "SET GENERATOR GV_DOCUMENT_KIND_gen TO 5",
          "INSERT INTO GV_ARCHIVES (SYMBOL, DESCRIPTION) VALUES ('STARE', 'Stare archiwum')",
          "INSERT INTO GV_PAYMENTS (ID_GV_DOCUMENT, PAYMENT_VALUE) VALUES (1, 1)",
          "INSERT INTO GV_VAT_REGISTER (ID_GV_DOCUMENT, NET_VALUE) VALUES (1, 1)",
          "INSERT INTO GV_CALCULATE_CONTROL (ID_GV_DOCUMENT, ID_GV_VAT_RATE) VALUES (1, 1)",
          "INSERT INTO GV_KPIR_AMOUNT (ID_GV_DOCUMENT, AMOUNT) VALUES (1, 1)",
          "INSERT INTO GV_KPIR_DESCRIPTIONS (ID_GV_DOCUMENT, NB) VALUES (1, '1')",
          "INSERT INTO GV_KPIR_OPERATIONS (SYMBOL, DESCRIPTION) VALUES ('STARA', 'Stara operacja')",
          "INSERT INTO GV_ACCOUNT_PLAN (ID, SYMBOL) VALUES (1, '100')",
          "INSERT INTO GV_ACCOUNT_GROUP (ID, SYMBOL) VALUES (1, '1')",
          "INSERT INTO GV_ACCOUNT_ENTRY (ID, AMOUNT) VALUES (1, 1)",
          "INSERT INTO GV_SALES_AND_BALANCES (ID, AMOUNT) VALUES (1, 1)",
          "INSERT INTO GV_SALE_AND_BALANCE_1 (ID, AMOUNT) VALUES (1, 1)",
          // Wares and invoices; an invoice and a position with id 0 stay.
          "DELETE FROM GV_WAREHOUSE", "DELETE FROM GV_INVOICE_LINE", "DELETE FROM GV_INVOICE",
          "DELETE FROM GV_INVOICE_ENTRY", "DELETE FROM GV_DOCUMENTS_LINK",
          "INSERT INTO GV_WAREHOUSE (CODE, NAME) VALUES ('S001', 'Stary towar')",
          "INSERT INTO GV_INVOICE_LINE (NAME) VALUES ('STARA')",
          "INSERT INTO GV_INVOICE (ID, NUMBER) VALUES (0, 'ZEROWA')",
          "INSERT INTO GV_INVOICE (ID, NUMBER) VALUES (GEN_ID(GV_INVOICE_gen, 1), 'STARA/1')",
          "INSERT INTO GV_INVOICE_ENTRY (ID, ID_GV_INVOICE, WARENAME) VALUES (0, 0, 'Zerowa pozycja')",
          "INSERT INTO GV_INVOICE_ENTRY (ID_GV_INVOICE, WARENAME) VALUES (0, 'Stara pozycja')",
          "INSERT INTO GV_DOCUMENTS_LINK (ID_GV_DOCUMENT, DOCUMENT_TABLE_NAME) VALUES (1, 'STARA')",
          // Fixed assets; one group is there before the import.
          "DELETE FROM GV_FIXED_ASSETS", "DELETE FROM GV_ASSETS_CHANGES", "DELETE FROM GV_AMORT_PLAN",
          "DELETE FROM GV_ASSET_GROUP",
          "INSERT INTO GV_ASSET_GROUP (SYMBOL, DESCRIPTION) VALUES ('Grupa 8 - Narzędzia', 'Narzędzia')",
          "INSERT INTO GV_FIXED_ASSETS (SYMBOL) VALUES ('STARY')",
          "INSERT INTO GV_ASSETS_CHANGES (ID_GV_FIXED_ASSETS) VALUES (1)",
          "INSERT INTO GV_AMORT_PLAN (ID_GV_FIXED_ASSETS) VALUES (1)"})
        QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(QString::fromUtf8(sql) + q.lastError().text()));
    // The query object outlives the loop, so its last statement is released before the transaction
    // it ran in is committed.
    q.finish();
    QVERIFY(db.commit());
}

// The result tells whether the slot was found and called, not whether the import succeeded; that
// has to be read from the last message box. Caller and unit live in the same thread, so the call
// is direct and the import is over when this returns.
bool tst_GVRolesImport::runSlot()
{
    return QMetaObject::invokeMethod(m_role, "importData");
}

// Common start of the step tests: a full import from the shared source that must end in an
// Information box. The queued answers are used in order, first the button of the question, then
// the path for the file dialog.
void tst_GVRolesImport::importAll()
{
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
}

// The fixed-assets counterpart of target(). Beside the group's symbol it lists the raw group id,
// since an asset without a group stores -1 there and no symbol could show that. Two snapshots are
// therefore equal only while the groups keep their ids, which is why tests comparing two runs
// depend on the import reusing existing groups.
QStringList tst_GVRolesImport::assets()
{
    QStringList all;
    all << rows(QStringLiteral("SELECT CAST('group' AS VARCHAR(6)), SYMBOL, DESCRIPTION FROM GV_ASSET_GROUP"))
        << rows(QStringLiteral("SELECT CAST('asset' AS VARCHAR(6)), A.NB, A.PURCHASE_DATE, A.PURCHASE_DOC, G.SYMBOL, A.ID_GV_ASSET_GROUP, "
                               "A.SYMBOL, A.NUMBER, A.DESCRIPTION, A.ACCEPT_DATE, A.START_VALUE_1, A.START_AMORT_1, "
                               "A.START_VALUE_2, A.START_AMORT_2, A.LIQUIDATION_DATE, A.REASON, A.ADD_INFO, A.LIQUIDATION "
                               "FROM GV_FIXED_ASSETS A LEFT JOIN GV_ASSET_GROUP G ON G.ID = A.ID_GV_ASSET_GROUP"))
        << rows(QStringLiteral("SELECT CAST('change' AS VARCHAR(6)), A.SYMBOL, C.CHANGE_DATE, C.PERIOD, C.AMORT_RATE, C.AMORT_RATIO, "
                               "C.IMPROVEMENT_VALUE, C.START_VALUE_ACT, C.AMORT_VALUE_ACT, C.AMORT_VALUE, C.AMORT_BASE, "
                               "C.DESCRIPTION, C.TYP FROM GV_ASSETS_CHANGES C "
                               "LEFT JOIN GV_FIXED_ASSETS A ON A.ID = C.ID_GV_FIXED_ASSETS"))
        << rows(QStringLiteral("SELECT CAST('plan' AS VARCHAR(6)), A.SYMBOL, P.NB, P.PERIOD, P.BASE, P.PERIOD_AMORT, P.TOTAL_AMORT, "
                               "P.VALUE_AMORT, P.PERIOD_CLOSED, P.PERCENT_AMORT, P.RATIO, P.ID_GV_DOCUMENT, P.TYP "
                               "FROM GV_AMORT_PLAN P LEFT JOIN GV_FIXED_ASSETS A ON A.ID = P.ID_GV_FIXED_ASSETS"));
    return all;
}

void tst_GVRolesImport::initTestCase()
{
    m_dbPath = GVTestEnv::tempPath() + QStringLiteral("/db/gv.fdb");
    // Written before the host starts the application, so the settings already hold the password
    // when the first connection is made.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), QString::fromLatin1(kPassword));
    QString error;
    // Gives back null on failure, with the reason in error, and fills m_user on the way. The unit
    // lookup that follows needs the started application.
    m_app = GVUnitTestHost::start(QStringLiteral("admin"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    m_role = GVAppWindow::getUnit(QStringLiteral("ROLE"));
    QVERIFY(m_role);
    m_source = GVTestEnv::tempPath() + QStringLiteral("/old.gdb");
    // ImportFixture::create answers with an empty string when the file was built and with the
    // reason otherwise. Every caller here therefore checks for emptiness and prints the string if
    // the check fails.
    const QString fixture = ImportFixture::create(m_source, ImportFixture::Everything);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
}

void tst_GVRolesImport::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

// Runs before each data row as well as each test. Answers that an earlier test queued but did not
// use would otherwise be taken by the next question, and tests that count boxes with
// history().size() need the count to start at zero.
void tst_GVRolesImport::init()
{
    seedTarget();
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    GVMessageBox::setResponder(nullptr);
}

void tst_GVRolesImport::cleanup()
{
    // Each box shown during the test is searched, not just the last one, because a connection
    // error from the middle of a run is the likeliest place for login data to appear.
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY2(!r.text.contains(QString::fromLatin1(kPassword)) && !r.caption.contains(QString::fromLatin1(kPassword)),
                 "a box showed the password");
    // The import reads its file through a connection named "source". It must be gone however the
    // run ended, whether by success, refusal, cancel or error; a leftover would still hold the
    // file and the name.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("source")));
    // nothingChangesWithout may have cut the rights of the running application. Reading them
    // afresh from the database restores them without the test having to remember the old map.
    m_app->setRole(LedgerHost::readRoles(m_user));
    GVMessageBox::setResponder(nullptr);
}

// A row describes how far the user gets. With one box the run ends at the question or at the
// missing right; with two the file dialog has also been shown, since it is recorded in the same
// history as the message boxes. An escapeAnswer of -1 means that no responder is installed and the
// queued answers apply.
void tst_GVRolesImport::nothingChangesWithout_data()
{
    QTest::addColumn<bool>("mayEdit");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("escapeAnswer");   // >= 0: the question is closed with Escape
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("lastText");
    QTest::newRow("no right to edit roles") << false << QStringList{} << -1 << 1
                                            << "Nie masz uprawnień do importu danych.\nImport wymaga prawa edycji ról użytkowników.";
    QTest::newRow("refused") << true << QStringList{"&Nie"} << -1 << 1
                             << "Czy na pewno chcesz zaimportować dane?\nWszystkie aktualne dane zostan usunięte!!! ";
    QTest::newRow("escape") << true << QStringList{} << 1 << 1
                            << "Czy na pewno chcesz zaimportować dane?\nWszystkie aktualne dane zostan usunięte!!! ";
    // The second answer is what the dialog gives when closed without a choice. The last record is
    // then the dialog itself, whose text is ".", which also proves that no further box followed
    // the cancel.
    QTest::newRow("file dialog cancelled") << true << QStringList{"&Tak", ""} << -1 << 2 << ".";
}

void tst_GVRolesImport::nothingChangesWithout()
{
    QFETCH(bool, mayEdit);
    QFETCH(QStringList, answers);
    QFETCH(int, escapeAnswer);
    QFETCH(int, boxes);
    QFETCH(QString, lastText);
    if (!mayEdit) {
        // Starts from the user's real rights and replaces just the entry of the role unit, leaving
        // browsing without editing. The other units keep their rights, so a refusal can come from
        // this entry alone.
        QMap<QString, QStringList> roles = LedgerHost::readRoles(m_user);
        roles[QStringLiteral("ROLE")] = QStringList{QStringLiteral("BROWSE")};
        m_app->setRole(roles);
    }
    // The responder replies to a box with the given number instead of a button's text, which is
    // how closing the question with Escape is played here.
    if (escapeAnswer >= 0)
        GVMessageBox::setResponder([escapeAnswer](const GVMessageBox::Record&) { return escapeAnswer; });
    for (const QString& a : answers)
        GVMessageBox::enqueueAnswer(a);
    // Taken after the rights and answers are set up and directly before the slot runs, so a
    // difference afterwards can only come from the slot.
    const QStringList before = target();
    QVERIFY(runSlot());
    // The exact count matters as much as the text: a question that was refused must not be
    // followed by a file dialog or by a second message.
    QCOMPARE(GVMessageBox::history().size(), boxes);
    QCOMPARE(GVMessageBox::last().text, lastText);
    QCOMPARE(target(), before);
}

void tst_GVRolesImport::notADatabase_data()
{
    QTest::addColumn<QByteArray>("content");   // null: no such file
    QTest::addColumn<QString>("cause");
    QTest::newRow("text") << QByteArray("To nie jest baza danych.\n") << "plik nie jest bazą danych programu Firebird";
    // The bytes look random but are the same on every run: they begin 13, 151, 38, since each step
    // adds 7919, which is 138 modulo 251, and wraps at 251. A failure can thus be repeated, which
    // real random data would not allow.
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise << "plik nie jest bazą danych programu Firebird";
    // A default-constructed QByteArray is null, which the test tells apart from empty content; a
    // null one means that the file is not created at all.
    QTest::newRow("missing") << QByteArray() << "plik lub folder nie istnieje";
}

// A file the engine cannot open: the import's caption, why in Polish, and nothing changed.
void tst_GVRolesImport::notADatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, cause);
    // The row's tag becomes part of the name, so rows do not share a file, and the name contains
    // blanks. The message is expected to quote that path unchanged.
    const QString junk = GVTestEnv::tempPath() + QStringLiteral("/notes %1.gdb").arg(QTest::currentDataTag());
    QFile::remove(junk);
    // The check is for null and not for emptiness, so a row with empty content would still get a
    // file of zero bytes. The QFile is closed at the end of this block, which puts the content on
    // disk before the import opens the path.
    if (!content.isNull()) {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QStringList before = target();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(junk);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Critical);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Import danych"));
    const QString text = GVMessageBox::last().text;
    // The text is checked in three parts, the start with the path, the cause somewhere inside and
    // the promise at the end. What stands between them is left open, so a detail added by the
    // engine does not break the test.
    QVERIFY2(text.startsWith(QStringLiteral("Błąd połączenia z bazą danych.\nNie można otworzyć pliku ") + junk), qPrintable(text));
    QVERIFY2(text.contains(cause), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Dane nie zostały zmienione.")), qPrintable(text));
    QCOMPARE(target(), before);
}

// An emptied entry of "*" stands for all tables of the source. An empty kept list means that the
// whole target including the fixed assets must stay as it was. The text has to occur in the box
// rather than equal it, because the counters of skipped rows vary with what was emptied.
void tst_GVRolesImport::emptySourceTablesLeaveDataAsItIs_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("emptied");   // source tables whose rows are deleted
    QTest::addColumn<QStringList>("kept");      // target tables that must not change
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    const QStringList every{"*"};   // every table of the source
    QTest::newRow("contractors") << "importData" << QStringList{"GV_CONTRACTOR"}
                                 << QStringList{"GV_CONTRACTOR", "GV_ADDRESS", "GV_COUNTRY", "GV_CITY"}
                                 << int(GVMessageBox::Information)
                                 << "Pominięte kroki (ich dane pozostały bez zmian): Import kontrahentów\n"
                                    "Puste tabele źródłowe: GV_CONTRACTOR";
    QTest::newRow("company") << "importData" << QStringList{"GV_COMPANY"} << QStringList{"GV_COMPANY"}
                             << int(GVMessageBox::Information)
                             << "Pominięte kroki (ich dane pozostały bez zmian): Import danych firmy";
    // The entry is appended to DELETE FROM as it stands, so it may carry a condition. Here one
    // list of the shared dictionary table is emptied while the others keep their rows: the run
    // counts as a normal import, yet the penalties must survive.
    QTest::newRow("one dictionary list") << "importData" << QStringList{"gv_meta_dictionary_value WHERE id_meta_dictionary = 3"}
                                         << QStringList{"GV_PENALTY"} << int(GVMessageBox::Information)
                                         << "Dane zostały zaimportowane";
    // Tables that feed the steps are emptied while others in the file still hold rows. The refusal
    // is worded differently from that of a file in which every table is empty, so both cases are
    // listed.
    QTest::newRow("every step source") << "importData" << QStringList{"GV_CONTRACTOR", "gv_meta_dictionary_value",
                                                                        "GV_COMPANY", "GV_DOCUMENT_SALE",
                                                                        "GV_DOCUMENT_EXPENSE", "GV_LEDGER",
                                                                        "GV_WAREHOUSE_CONTENT", "GV_INVOICE_LINE"}
                                         << QStringList{} << int(GVMessageBox::Warning)
                                         << "Nie zaimportowano żadnych danych: w pliku nie ma danych dla żadnego kroku importu.";
    QTest::newRow("every table") << "importData" << every << QStringList{} << int(GVMessageBox::Warning)
                                 << "nie zawiera danych do zaimportowania: tabele wcześniejszej wersji programu są puste.";
    QTest::newRow("fixed assets") << "importFixedAssets" << every
                                  << QStringList{"GV_FIXED_ASSETS", "GV_ASSETS_CHANGES", "GV_AMORT_PLAN", "GV_ASSET_GROUP"}
                                  << int(GVMessageBox::Warning)
                                  << "nie zawiera danych do zaimportowania: tabele wcześniejszej wersji programu są puste.";
}

// A source table without rows is no order to empty the user's tables: its step leaves them as they
// are and is named; a file with nothing to import is refused, and the headline never says the data
// were imported when no step ran.
void tst_GVRolesImport::emptySourceTablesLeaveDataAsItIs()
{
    QFETCH(QString, slot);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, kept);
    QFETCH(int, icon);
    QFETCH(QString, text);
    const QString source = GVTestEnv::tempPath() + QStringLiteral("/puste %1.gdb").arg(QTest::currentDataTag());
    // Each row builds its own full file and then empties parts of it, so the shared source stays
    // complete for the other tests.
    const QString fixture = ImportFixture::create(source, ImportFixture::Everything);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    {
        // A connection under its own name, so the default one to the program's database is not
        // replaced. The nested blocks let the query go before close() and the handle before
        // removeDatabase(), which Qt requires if it is not to complain that the connection is
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("emptying"));
        db.setDatabaseName(source);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QString::fromLatin1(kPassword));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        {
            QSqlQuery q(db);
            QStringList tables = emptied;
            // The catalogue is asked for tables that are neither system tables nor views, the
            // latter being those with a view definition. Names come padded with blanks from a
            // fixed-width column and are trimmed before use.
            if (emptied == QStringList{QStringLiteral("*")}) {
                tables.clear();
                QVERIFY(q.exec(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                              "AND RDB$VIEW_BLR IS NULL")));
                while (q.next())
                    tables << q.value(0).toString().trimmed();
                // Guards against a test that proves nothing: if the catalogue query returned next
                // to no names, the file would keep its data and the refusal would not be
                // exercised.
                QVERIFY(tables.size() > 10);
            }
            // No transaction was started on this connection, so each delete is committed by itself
            // and is in the file before the import opens it.
            for (const QString& t : std::as_const(tables))
                QVERIFY2(q.exec(QStringLiteral("DELETE FROM ") + t), qPrintable(t + q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("emptying"));
    // Takes whole rows with their ids. A step that deleted the rows and wrote equal ones back
    // would pass a comparison of contents but not this one.
    auto snapshot = [&kept]() {
        QStringList all;
        for (const QString& t : kept)
            all << t << rows(QStringLiteral("SELECT * FROM ") + t);
        return all;
    };
    const QStringList before = snapshot();
    // The large snapshot is made just for the rows that name no kept tables. They expect a
    // refusal, and then not a single table may differ.
    const QStringList everything = kept.isEmpty() ? target() + assets() : QStringList();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(source);
    QVERIFY(QMetaObject::invokeMethod(m_role, slot.toLatin1().constData()));
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(int(box.icon), icon);
    QVERIFY2(box.text.contains(text), qPrintable(box.text));
    // Checked in both directions: a box of the Information kind must start with the success
    // headline, and a warning must not. This keeps a run without any finished step from being
    // announced as an import.
    QCOMPARE(box.text.startsWith(QStringLiteral("Dane zostały zaimportowane")), icon == int(GVMessageBox::Information));
    QCOMPARE(snapshot(), before);
    if (kept.isEmpty())
        QCOMPARE(target() + assets(), everything);
}

// Checks the closing box and the results of the contractor, dictionary and company steps. The
// documents, wares and invoices written by the same run are checked in the step tests.
void tst_GVRolesImport::fullImport()
{
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    const GVMessageBox::Record done = GVMessageBox::last();
    QCOMPARE(done.icon, GVMessageBox::Information);
    QCOMPARE(done.caption, QStringLiteral("Import danych"));
    // The over-long symbol's row is refused: one failed statement, one skipped row.
    // Each step's over-long text is refused: the contractor, the sales, purchase and amortisation
    // documents, the ware, the invoice line and the invoice. Unmatched contractors and dates outside
    // every period are stored and counted.
    QCOMPARE(done.text, QStringLiteral("Dane zostały zaimportowane\nNieudane polecenia: 7\nPominięte wiersze: 7\n"
                                       "Dokumenty z nieodnalezionym kontrahentem: 3\n"
                                       "Dokumenty bez okresu rozliczeniowego: 3\n"
                                       "Faktury z nieodnalezionym kontrahentem: 1\nFaktury bez dokumentu księgowego: 1"));

    // The contractor with id 1 stays and loses its address; the others are replaced.
    QCOMPARE(rows(QStringLiteral("SELECT ID, SYMBOL FROM GV_CONTRACTOR WHERE ID <= 1")), QStringList{"1|WLASNA"});
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE SYMBOL = 'STARY'")), QStringList{"0"});
    // The three contractors with an address have it folded into NOTES after "E-mail:", and the one
    // without keeps just the label. Apostrophes and double quotes in the names would break
    // statements glued together from text, so O'BRIEN and the quoted "Żuraw" have to arrive
    // unchanged.
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, NAME, NOTES, NO_1, NO_3, BASIC_LIST, FAX, PHONE2 FROM GV_CONTRACTOR WHERE ID > 1")),
             (QStringList{
                 "O'BRIEN|Pub O'Brien s.c.|E-mail:  |676-10-20-333||N||",
                 "STOCZNIA|Stocznia Północna|E-mail: stocznia@example.pl |583-00-00-111||T||",
                 "ŁĘCKI|Zakład Stolarski Łęcki|E-mail: lecki@example.pl |725-00-00-555||N||",
                 "ŻURAW|Przedsiębiorstwo Handlowe \"Żuraw\" Sp. z o.o.|E-mail: biuro@zuraw.pl |677-00-11-222|351234567|T|12 422 11 12|",
             }));
    // Inner joins require that each address finds its country and city as rows. STOCZNIA passes
    // because its country is a row too, one with an empty name, which is the first entry of the
    // country list checked next.
    QCOMPARE(rows(QStringLiteral("SELECT C.SYMBOL, A.ADDRESS, A.ZIP, A.CITY, A.DEFAULT_ADDRESS, K.COUNTRY, T.NAME "
                                 "FROM GV_ADDRESS A JOIN GV_CONTRACTOR C ON C.ID = A.ID_GV_CONTRACTOR "
                                 "JOIN GV_COUNTRY K ON K.ID = A.ID_GV_COUNTRY JOIN GV_CITY T ON T.ID = A.ID_GV_CITY")),
             (QStringList{"O'BRIEN|ul. Floriańska 1|31-002|Kraków|1|Polska|Kraków",
                          "STOCZNIA|ul. Morska 1 lok. 2|80-001|Gdańsk|1||Gdańsk",
                          "ŁĘCKI|ul. Wólczańska 3|90-002|Łódź|1|Polska|Łódź",
                          "ŻURAW|ul. Długa 5|30-001|Kraków|1|Polska|Kraków"}));
    // Countries are replaced; the city that was there is reused, not doubled.
    QCOMPARE(rows(QStringLiteral("SELECT COUNTRY FROM GV_COUNTRY")), (QStringList{"", "Polska"}));
    // Two imported addresses and the seeded row all name Kraków, and one row has to serve them.
    QCOMPARE(rows(QStringLiteral("SELECT NAME FROM GV_CITY")), (QStringList{"Gdańsk", "Kraków", "Łódź"}));

    // The seeded RV9 must be gone. Registers RV0 to RV4 come from the source, and the label
    // repeats symbol and name. The companion of RV3 carries RV31 as its symbol, while the
    // companion of the unknown register has the general symbol ZAK and a blank label.
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, NAME, LABEL, KIND, KIND_LABEL FROM GV_VAT_REGISTERS WHERE ID > 6")),
             (QStringList{"RV0|Sprzedaż krajowa|- RV0 -Sprzedaż krajowa|0|Rejestr sprzedaży",
                          "RV1|Sprzedaż eksportowa|- RV1 -Sprzedaż eksportowa|0|Rejestr sprzedaży",
                          "RV2|Sprzedaż detaliczna|- RV2 -Sprzedaż detaliczna|0|Rejestr sprzedaży",
                          // The untaxed companions the purchase documents need.
                          "RV31|Zakupy towarów - nieopodatkowany|- RV31 - Zakupy towarów - nieopodatkowany|1|Rejestr zakupu",
                          "RV3|Zakupy towarów|- RV3 -Zakupy towarów|1|Rejestr zakupu",
                          "RV4|Zakupy inwestycyjne|- RV4 -Zakupy inwestycyjne|1|Rejestr zakupu",
                          "ZAK|Rejestr nieznany - nieopodatkowany| |1|Rejestr zakupu"}));
    // The six registers that seedTarget spares must be spared by the import as well.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_VAT_REGISTERS WHERE ID <= 6")), QStringList{"6"});
    QCOMPARE(rows(QStringLiteral("SELECT NAME FROM GV_PENALTY")), (QStringList{"Kara umowna 'A'", "Odsetki ustawowe"}));
    // ORD has to be a running number from 1 without gaps, and the sort puts the units in that
    // order. The seeded unit also had ORD 1, so it would show up here as a second line with that
    // number if it survived.
    QCOMPARE(rows(QStringLiteral("SELECT ORD, NAME FROM GV_UNITS")),
             (QStringList{"1|szt.", "2|kg", "3|m", "4|l", "5|opak."}));
    // The first company row only; a NULL flag stays NULL.
    QCOMPARE(rows(QStringLiteral("SELECT COMPANY_NAME, COMPANY_FULL_NAME, IS_VAT_PAYER, START_DATE, IS_LUMP, STREET, "
                                 "HOUSE, FLAT, BANK_ACCOUNT FROM GV_COMPANY")),
             QStringList{"Biuro O'Neill|Biuro Rachunkowe O'Neill i Wspólnicy|1|2003-01-15|<NULL>|ul. Święty Marcin|12||"
                         "12 1020 0000 0000 0000 0000 0000"});
}

void tst_GVRolesImport::stepRowCounts()
{
    // Several totals can be checked against the step tests: 10 register rows are 3 from sales and
    // 7 from purchases, 9 control rows are 4 and 5, 10 ledger amounts are 4 from sales, 3 from
    // purchases and 3 from amortisation. The accounting tables expected at 0 were seeded with one
    // row each, so the import empties them without filling them again.
    importAll();
    // Table and the rows it holds after the import: what each step wrote, what it kept.
    static const struct { const char* table; int count; } expected[] = {
        {"GV_DOCUMENT", 12},           // 4 sales, 5 purchase, 3 amortisation documents
        {"GV_DOCUMENT_KIND", 7},       // -6, 1-3, BO, S_IMP, Z_IMP
        {"GV_ARCHIVES", 4},            // 1, S_IMP, Z_IMP, Z_AM
        {"GV_PAYMENTS", 3},
        {"GV_VAT_REGISTER", 10},
        {"GV_VAT_REGISTERS", 13},      // 6 kept, 5 imported, 2 untaxed companions
        {"GV_CALCULATE_CONTROL", 9},
        {"GV_VAT_RATE", 8},            // the earlier version's 22% and 7% added
        {"GV_KPIR_OPERATIONS", 7},     // -5, 1, IMP7, IMP9, IMP10, IMP14, IMP15
        {"GV_KPIR_AMOUNT", 10},
        {"GV_KPIR_DESCRIPTIONS", 6},
        {"GV_ACCOUNT_PLAN", 0},
        {"GV_ACCOUNT_GROUP", 0},
        {"GV_ACCOUNT_ENTRY", 0},
        {"GV_SALES_AND_BALANCES", 0},
        {"GV_SALE_AND_BALANCE_1", 0},
        {"GV_PERIOD", 3},
        {"GV_WAREHOUSE", 5},
        {"GV_INVOICE_LINE", 3},
        {"GV_INVOICE", 4},             // the one with id 0 and 3 imported
        {"GV_INVOICE_ENTRY", 4},       // the one with id 0 and 3 imported
        {"GV_DOCUMENTS_LINK", 3},
        {"GV_FIXED_ASSETS", 1},        // not touched by this import
    };
    // The table's name is selected together with the count, so a failed comparison names the table
    // at once. Without it the message would show two bare numbers.
    for (const auto& e : expected)
        QCOMPARE(rows(QStringLiteral("SELECT CAST('%1' AS VARCHAR(30)), COUNT(*) FROM %1").arg(QLatin1String(e.table))),
                 QStringList{QStringLiteral("%1|%2").arg(QLatin1String(e.table)).arg(e.count)});
}

// Documents are numbered per month within their archive: FV/1 and FV/2, dated on the first and
// last day of March, get S_IMP/03/000001 and 000002, and FV/3 from November starts again at
// S_IMP/11/000001. FV/4 has no date, so its number is empty and its period id is 0. FV/3 has a net
// of 40 in the document but a control row of 50, because the correction gets no control row.
void tst_GVRolesImport::stepSales()
{
    importAll();
    // The login comes from the database and is replaced by a placeholder in the result, so the
    // expected lines do not depend on which user the host logged in.
    const QString login = rows(QStringLiteral("SELECT LOGIN FROM GV_USER WHERE ID = %1").arg(m_user)).value(0);
    // An empty login would match between all characters in the replacement below and garble every
    // line, so the test stops here instead.
    QVERIFY(!login.isEmpty());
    // Boundary days fall into their period and are numbered in turn; an unmatched contractor keeps
    // the earlier version's id and a blank symbol; a NULL date gives no period and no symbol.
    QCOMPARE(rows(QStringLiteral(
                 "SELECT D.DOCUMENT_NUMBER, D.DOCUMENT_DATE, D.OPERATION_DATE, D.BOOK_DATE, "
                 "CASE WHEN D.CONTRACTOR_SYMBOL = ' ' THEN 'id ' || D.ID_GV_CONTRACTOR ELSE C.SYMBOL END, "
                 "'[' || D.CONTRACTOR_SYMBOL || ']', D.ID_GV_CURRENCY, D.CURRENCY, D.USER_LOGIN, D.STATUS, D.STATUS_STRING, "
                 "D.SYMBOL_IN_ARCHIVES, D.NET_SUM, D.VAT_SUM, D.GROSS_SUM, D.TOTAL_GROSS_SUM, D.ID_GV_PERIOD, "
                 "D.PERIOD_SYMBOL, D.SALDO FROM GV_DOCUMENT D LEFT JOIN GV_CONTRACTOR C ON C.ID = D.ID_GV_CONTRACTOR "
                 "JOIN GV_DOCUMENT_KIND K ON K.ID = D.ID_GV_DOCUMENT_KIND JOIN GV_ARCHIVES A ON A.ID = D.ID_GV_ARCHIVES "
                 "WHERE K.SYMBOL = 'S_IMP' AND A.SYMBOL = 'S_IMP' AND D.ARCHIVES_SYMBOL = 'S_IMP'"))
                 .join(QLatin1Char('\n')).replace(login, QStringLiteral("<login>")),
             QStringList({
                 "FV/1/2004|2004-03-01|2004-02-28|2004-03-01|ŻURAW|[ŻURAW]|1|PLN|<login>|9|Zaksięgowany|"
                 "S_IMP/03/000001|100|22|122|122|" + rows(QStringLiteral("SELECT ID FROM GV_PERIOD WHERE NUMBER = 3")).value(0)
                     + "|2004/03|0",
                 "FV/2'A/2004|2004-03-31|2004-03-31|2004-03-31|O'BRIEN|[O'BRIEN]|1|PLN|<login>|9|Zaksięgowany|"
                 "S_IMP/03/000002|12345.67|2716.05|15061.72|15061.72|"
                     + rows(QStringLiteral("SELECT ID FROM GV_PERIOD WHERE NUMBER = 3")).value(0) + "|2004/03|15061.72",
                 "FV/3/2004|2004-11-15|<NULL>|2004-11-15|id 4|[ ]|1|PLN|<login>|9|Zaksięgowany|S_IMP/11/000001|40|0|40|40|"
                     + rows(QStringLiteral("SELECT ID FROM GV_PERIOD WHERE NUMBER = 11")).value(0) + "|2004/11|40",
                 "FV/4/2004|<NULL>|<NULL>|<NULL>|id 99|[ ]|1|PLN|<login>|9|Zaksięgowany||30|0|30|30|0||<NULL>",
             }).join(QLatin1Char('\n')));
    // The over-long number's document is refused with everything that hangs on it.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_DOCUMENT WHERE DOCUMENT_NUMBER STARTING WITH 'FV/5'")),
             QStringList{"0"});
    // The two payments of FV/1 add up to 122, the gross amount of a document whose SALDO is 0. The
    // apostrophes in the second description check the quoting again.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, P.PAYMENT_DATE, P.PAYMENT_VALUE, P.DESCRIPTION "
                                 "FROM GV_PAYMENTS P JOIN GV_DOCUMENT D ON D.ID = P.ID_GV_DOCUMENT "
                                 "WHERE D.ARCHIVES_SYMBOL = 'S_IMP'")),
             (QStringList{"FV/1/2004|2004-03-05|100|Zaliczka", "FV/1/2004|2004-03-10|22|Reszta 'B'"}));
    // The register name comes padded from a CHAR column and still finds its register.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, R.NAME, V.NET_VALUE, V.VAT_VALUE, V.VAT_DATE "
                                 "FROM GV_VAT_REGISTER V JOIN GV_DOCUMENT D ON D.ID = V.ID_GV_DOCUMENT "
                                 "JOIN GV_VAT_REGISTERS R ON R.ID = V.ID_GV_VAT_REGISTERS WHERE D.ARCHIVES_SYMBOL = 'S_IMP'")),
             (QStringList{"FV/1/2004|Sprzedaż krajowa|100|22|2004-03-01",
                          "FV/2'A/2004|Sprzedaż krajowa|12345.67|2716.05|2004-03-31",
                          "FV/3/2004|Sprzedaż eksportowa|40|0|2004-11-15"}));
    // One control row per rate with a positive net; a correction gives none; no digit is lost.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, R.NAME, C.NET_VALUE, C.VAT_VALUE, C.GROSS_VALUE "
                                 "FROM GV_CALCULATE_CONTROL C JOIN GV_DOCUMENT D ON D.ID = C.ID_GV_DOCUMENT "
                                 "JOIN GV_VAT_RATE R ON R.ID = C.ID_GV_VAT_RATE WHERE D.ARCHIVES_SYMBOL = 'S_IMP'")),
             (QStringList{"FV/1/2004|22%|100|22|122", "FV/2'A/2004|22%|12345.67|2716.05|15061.72",
                          "FV/3/2004|0%|50|0|50", "FV/4/2004|zw|30|0|30"}));
    // Ledger rows: amounts above zero only, each under its column's operation, made once.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, A.AMOUNT, O.SYMBOL, O.DESCRIPTION, A.SYMBOL, A.DESCRIPTION "
                                 "FROM GV_KPIR_AMOUNT A JOIN GV_DOCUMENT D ON D.ID = A.ID_GV_DOCUMENT "
                                 "JOIN GV_KPIR_OPERATIONS O ON O.ID = A.ID_GV_SYMBOL WHERE D.ARCHIVES_SYMBOL = 'S_IMP'")),
             (QStringList{"FV/1/2004|100|IMP7|Wart. sprz. towarów i usług|IMP7|Sprzedaż towaru",
                          "FV/1/2004|100|IMP9|Razem Przychody|IMP9|Sprzedaż towaru",
                          "FV/2'A/2004|12340.67|IMP9|Razem Przychody|IMP9|Usługa O'Brien",
                          "FV/2'A/2004|12345.67|IMP7|Wart. sprz. towarów i usług|IMP7|Usługa O'Brien"}));
    // One description per ledger row, not per amount: FV/1 has amounts under IMP7 and IMP9 but a
    // single line here, and so does FV/2'A.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, K.NB, K.DESCRIPTION FROM GV_KPIR_DESCRIPTIONS K "
                                 "JOIN GV_DOCUMENT D ON D.ID = K.ID_GV_DOCUMENT WHERE D.ARCHIVES_SYMBOL = 'S_IMP'")),
             (QStringList{"FV/1/2004|1|Sprzedaż towaru", "FV/2'A/2004|2|Usługa O'Brien"}));
    // Kinds 1 to 3 and BO stay, archive 1 and operation 1 stay; the rest is replaced.
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL FROM GV_DOCUMENT_KIND")),
             (QStringList{"AM", "BO", "FV", "FZ", "PK", "S_IMP", "Z_IMP"}));
    // The Z_IMP and Z_AM archives appear although this test looks at sales, because importAll runs
    // every step. The seeded 'STARE' is no longer listed.
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, DESCRIPTION FROM GV_ARCHIVES")),
             (QStringList{"OG|Archiwum ogólne", "S_IMP|Zaimportowane dokumenty sprzedaży",
                          "Z_AM|Zaimportowane dokumenty amort.", "Z_IMP|Zaimportowane dokumenty zakupu"}));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_DOCUMENT WHERE DOCUMENT_NUMBER = 'STARY/1'")), QStringList{"0"});
}

void tst_GVRolesImport::stepPurchases()
{
    importAll();
    // The sums join a taxed and an untaxed part. FZ/1 has 100 + 50 = 150 net, 22 + 11 = 33 VAT and
    // 183 gross; FZ/2 has 12345.67 + 0.01 = 12345.68 net, so a lost cent would show. FZ/3 belongs
    // to no period and takes no number, and it leaves no gap: FZ/1, FZ/2 and FZ/6 are April's
    // 000001, 000002 and 000003.
    QCOMPARE(rows(QStringLiteral(
                 "SELECT D.DOCUMENT_NUMBER, K.SYMBOL, "
                 "CASE WHEN D.CONTRACTOR_SYMBOL = ' ' THEN 'id ' || D.ID_GV_CONTRACTOR ELSE C.SYMBOL END, "
                 "D.SYMBOL_IN_ARCHIVES, D.NET_SUM, D.VAT_SUM, D.GROSS_SUM, D.PERIOD_SYMBOL, D.SALDO "
                 "FROM GV_DOCUMENT D LEFT JOIN GV_CONTRACTOR C ON C.ID = D.ID_GV_CONTRACTOR "
                 "JOIN GV_DOCUMENT_KIND K ON K.ID = D.ID_GV_DOCUMENT_KIND WHERE D.ARCHIVES_SYMBOL = 'Z_IMP'")),
             (QStringList{"FZ/1|Z_IMP|ŁĘCKI|Z_IMP/04/000001|150|33|183|2004/04|183",
                          "FZ/2|Z_IMP|ŁĘCKI|Z_IMP/04/000002|12345.68|864.2|13209.88|2004/04|13209.88",
                          "FZ/3|Z_IMP|STOCZNIA||10|2.2|12.2||12.2",
                          "FZ/4|Z_IMP|id 99|Z_IMP/11/000001|5|0|5|2004/11|5",
                          "FZ/6|Z_IMP|ŁĘCKI|Z_IMP/04/000003|200|44|244|2004/04|244"}));
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, P.PAYMENT_DATE, P.PAYMENT_VALUE, P.DESCRIPTION "
                                 "FROM GV_PAYMENTS P JOIN GV_DOCUMENT D ON D.ID = P.ID_GV_DOCUMENT "
                                 "WHERE D.ARCHIVES_SYMBOL = 'Z_IMP'")),
             QStringList{"FZ/1|2004-04-20|183|Przelew"});
    // The taxed part in the register, the untaxed one in its companion, made once per register
    // (also for a register the current database lacks, which gets no taxed row).
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, R.NAME, V.NET_VALUE, V.VAT_VALUE, V.VAT_DATE "
                                 "FROM GV_VAT_REGISTER V JOIN GV_DOCUMENT D ON D.ID = V.ID_GV_DOCUMENT "
                                 "JOIN GV_VAT_REGISTERS R ON R.ID = V.ID_GV_VAT_REGISTERS WHERE D.ARCHIVES_SYMBOL = 'Z_IMP'")),
             (QStringList{"FZ/1|Zakupy towarów - nieopodatkowany|50|11|2004-04-10",
                          "FZ/1|Zakupy towarów|100|22|2004-04-10",
                          "FZ/2|Zakupy towarów - nieopodatkowany|0.01|0|2004-04-11",
                          "FZ/2|Zakupy towarów|12345.67|864.2|2004-04-11",
                          "FZ/3|Rejestr nieznany - nieopodatkowany|10|2.2|<NULL>",
                          "FZ/4|Rejestr nieznany - nieopodatkowany|5|0|2004-11-02",
                          "FZ/6|Zakupy inwestycyjne|200|44|2004-04-13"}));
    // Two documents use each of these companions, FZ/1 and FZ/2 the first, FZ/3 and FZ/4 the
    // second, yet each exists once. FZ/6 has no untaxed part, so its register gets no companion.
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, NAME, LABEL, KIND, KIND_LABEL FROM GV_VAT_REGISTERS "
                                 "WHERE NAME LIKE '%nieopodatkowany'")),
             (QStringList{"RV31|Zakupy towarów - nieopodatkowany|- RV31 - Zakupy towarów - nieopodatkowany|1|Rejestr zakupu",
                          "ZAK|Rejestr nieznany - nieopodatkowany| |1|Rejestr zakupu"}));
    // Control rows add the taxed and untaxed amounts of each rate.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, R.NAME, C.NET_VALUE, C.VAT_VALUE, C.GROSS_VALUE "
                                 "FROM GV_CALCULATE_CONTROL C JOIN GV_DOCUMENT D ON D.ID = C.ID_GV_DOCUMENT "
                                 "JOIN GV_VAT_RATE R ON R.ID = C.ID_GV_VAT_RATE WHERE D.ARCHIVES_SYMBOL = 'Z_IMP'")),
             (QStringList{"FZ/1|22%|150|33|183", "FZ/2|7%|12345.68|864.2|13209.88", "FZ/3|22%|10|2.2|12.2",
                          "FZ/4|np|5|0|5", "FZ/6|22%|200|44|244"}));
    // Two rates are added, and they are shared by the steps: 22% is used by sales and purchases
    // alike. The rates 0%, zw and np found in the control rows are therefore among the six that
    // were there before.
    QCOMPARE(rows(QStringLiteral("SELECT NAME, RATE FROM GV_VAT_RATE WHERE ID > 6")),
             (QStringList{"22%|0.22", "7%|0.07"}));
    // The total under IMP15 has to match its parts, 150 under IMP10 and 33 under IMP14 giving 183.
    // The other purchase documents have no amounts and must not appear with zeros.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, A.AMOUNT, O.SYMBOL, O.DESCRIPTION, A.DESCRIPTION "
                                 "FROM GV_KPIR_AMOUNT A JOIN GV_DOCUMENT D ON D.ID = A.ID_GV_DOCUMENT "
                                 "JOIN GV_KPIR_OPERATIONS O ON O.ID = A.ID_GV_SYMBOL WHERE D.ARCHIVES_SYMBOL = 'Z_IMP'")),
             (QStringList{"FZ/1|150|IMP10|Zak. tow i us. wg cen zak.|Zakup", "FZ/1|183|IMP15|Razem wydatki|Zakup",
                          "FZ/1|33|IMP14|Pozostałe wydatki|Zakup"}));
}

// The period follows the operation date here, not the document date: AM/03/2004 is dated 31 March
// with an operation on 1 April, and it lands in 2004/04 as number Z_AM/04/000001. Kind -6,
// contractor 1 and the symbol OW are the same for all three documents; OW is not copied from the
// contractor, whose symbol in this database is WLASNA.
void tst_GVRolesImport::stepAmortisation()
{
    importAll();
    // Only the exact "Amortyzacja"; the dates swap as the earlier version kept them; the documents
    // are numbered in their own archive.
    QCOMPARE(rows(QStringLiteral(
                 "SELECT D.DOCUMENT_NUMBER, D.ID_GV_DOCUMENT_KIND, D.ID_GV_CONTRACTOR, D.CONTRACTOR_SYMBOL, "
                 "D.DOCUMENT_DATE, D.OPERATION_DATE, D.BOOK_DATE, D.STATUS, D.STATUS_STRING, D.NET_SUM, D.VAT_SUM, "
                 "D.TOTAL_GROSS_SUM, D.OTHER, A.SYMBOL, D.SYMBOL_IN_ARCHIVES, D.PERIOD_SYMBOL, D.SALDO, D.ARE_ENTRIES, "
                 "D.ARE_ENTRIES_LABEL FROM GV_DOCUMENT D JOIN GV_ARCHIVES A ON A.ID = D.ID_GV_ARCHIVES "
                 "WHERE D.ARCHIVES_SYMBOL = 'Z_AM'")),
             (QStringList{"AM/03/2004|-6|1|OW|2004-03-31|2004-04-01|2004-03-31|9|Zaksięgowany|0|0|250|250|Z_AM|"
                          "Z_AM/04/000001|2004/04|0|0|Nie",
                          "AM/O'04|-6|1|OW|2004-04-30|2004-04-30|2004-04-30|9|Zaksięgowany|0|0|250|250|Z_AM|"
                          "Z_AM/04/000002|2004/04|0|0|Nie",
                          "AM/bez daty|-6|1|OW|<NULL>|<NULL>|<NULL>|9|Zaksięgowany|0|0|100|100|Z_AM|||0|0|Nie"}));
    // Each document gives exactly one amount, equal to its total, while its net and VAT sums stay
    // 0. The operation is compared as the bare id -5, since these rows use a fixed operation and
    // not one made per column.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, A.ID_GV_SYMBOL, A.SYMBOL, A.DESCRIPTION, A.AMOUNT "
                                 "FROM GV_KPIR_AMOUNT A JOIN GV_DOCUMENT D ON D.ID = A.ID_GV_DOCUMENT "
                                 "WHERE D.ARCHIVES_SYMBOL = 'Z_AM'")),
             (QStringList{"AM/03/2004|-5|AM|Amortyzacja|250", "AM/O'04|-5|AM|Amortyzacja|250",
                          "AM/bez daty|-5|AM|Amortyzacja|100"}));
    // The numbers 10, 11 and 13 have a gap, so NB cannot be a count of the rows written; an import
    // that renumbered them would fail here.
    QCOMPARE(rows(QStringLiteral("SELECT D.DOCUMENT_NUMBER, K.NB, K.DESCRIPTION FROM GV_KPIR_DESCRIPTIONS K "
                                 "JOIN GV_DOCUMENT D ON D.ID = K.ID_GV_DOCUMENT WHERE D.ARCHIVES_SYMBOL = 'Z_AM'")),
             (QStringList{"AM/03/2004|10|Amortyzacja", "AM/O'04|11|Amortyzacja", "AM/bez daty|13|Amortyzacja"}));
}

// Two queries are needed because the ware with an unknown unit cannot be found through the unit
// table. T003 stores unit 1, an id that none of the newly written units has, so it is looked up by
// that number first and is absent from the joined list.
void tst_GVRolesImport::stepWarehouse()
{
    importAll();
    // The rate after the dash, or the whole text without one; an unknown unit gives unit 1; a NULL
    // price stays empty; the over-long name is refused alone.
    QCOMPARE(rows(QStringLiteral("SELECT CODE, NAME, ID_GV_UNITS, VAT, BASE_PRICE, PRICE_A, PRICE_B, PRICE_C, "
                                 "PRODUCER_PN, PRODUCER, KIND, PKWIU FROM GV_WAREHOUSE WHERE ID_GV_UNITS = 1")),
             QStringList{"T003|Deska|1|3|20|25|24|23|||T|"});
    // T001 shows the rate left after cutting at the dash, 22, and T004 shows the whole text "A -".
    // T004 also has three NULL prices, which must stay NULL and not become 0, as a price of zero
    // would be a valid one.
    QCOMPARE(rows(QStringLiteral("SELECT W.CODE, W.NAME, U.NAME, W.VAT, W.BASE_PRICE, W.PRICE_A, W.PRICE_B, W.PRICE_C, "
                                 "W.PRODUCER_PN, W.PRODUCER, W.KIND, W.PKWIU FROM GV_WAREHOUSE W "
                                 "JOIN GV_UNITS U ON U.ID = W.ID_GV_UNITS")),
             (QStringList{"T001|Śruba M6|szt.|22|0.1|0.12|0.11|0.1|PN-1|Śrubex|T|25.94",
                          "T002|Olej O'Neill|l|7|12.5|15|14|13|||T|", "T004|Klej|kg|A -|<NULL>|8|<NULL>|<NULL>|||T|",
                          // One character after the dash, with no blank between: nothing is left.
                          "T006|Farba|l||30|35|34|33|||T|"}));
}

// FK shows that a flag is cleared by an exact capital "N" alone: its "n" and its empty text both
// give 1. The brackets around the labels make leftover padding visible. Entry sums can be followed
// by hand: 100 at 0.1 is 10 net, 2.2 VAT and 12.2 gross; 2.5 at 12.5 is 31.25 net, 7% of it is
// 2.1875, stored as 2.19, which gives 33.44.
void tst_GVRolesImport::stepInvoices()
{
    // Invoice ids are generated, so the expression cuts the first number after the line's name,
    // turning "FV|17|1|2004" into "FV|1|2004"; the anchor at the start protects the later numbers.
    // WLASNA is kept out of the contractor join, so an invoice tied to contractor 1 by mistake
    // would show as "id 1". FK/1/2004 matches nothing and shows the fallbacks: its old contractor
    // id 99, penalty 1 and a link to document 0.
    importAll();
    // Only "N" clears a flag; the padding of the CHAR flags is neither compared nor stored.
    QCOMPARE(rows(QStringLiteral("SELECT L.NAME, L.DESCRIPTION, L.ACTIVE_LINE, L.DEFAULT_LINE, A.SYMBOL, "
                                 "'[' || L.ACTIVE_LINE_LABEL || ']', '[' || L.DEFAULT_LINE_LABEL || ']', "
                                 "L.ID_GV_DOCUMENT_KIND FROM GV_INVOICE_LINE L JOIN GV_ARCHIVES A ON A.ID = L.ID_GV_ARCHIVES")),
             (QStringList{"FK|Korekty|1|1|S_IMP|[n]|[]|1", "FV|Faktury VAT|0|1|S_IMP|[N]|[T]|1",
                          "PUSTA|Bez faktur|1|0|S_IMP|[T]|[N]|1"}));
    // Contractors found again by tax number and symbol, an unknown one keeps its old id; unknown
    // penalties and price lists give 1; each invoice is linked to the document of its number.
    QCOMPARE(rows(QStringLiteral(
                 "SELECT L.NAME, I.ID, I.NB, I.NB_YEAR, I.NB_MONTH, I.NUMBER, I.WRITE_DATE, I.SALE_DATE, I.PAYMENT_DATE, "
                 "COALESCE(C.SYMBOL, 'id ' || I.ID_GV_CONTRACTOR), I.NETTO_SUM, I.BRUTTO_SUM, I.VAT, I.BONUS, "
                 "I.PAYMENT_TYPE, I.DESCRIPTION, I.ADD_INFO, COALESCE(P.NAME, 'id ' || I.ID_GV_PENALTY), "
                 "I.ID_GV_PRICE_LIST, I.EMPTY, I.ID_GV_DOCUMENT_KIND, K.DOCUMENT_TABLE_NAME, "
                 "COALESCE(D.DOCUMENT_NUMBER, 'id ' || K.ID_GV_DOCUMENT) FROM GV_INVOICE I "
                 "JOIN GV_INVOICE_LINE L ON L.ID = I.ID_GV_INVOICE_LINE "
                 "LEFT JOIN GV_CONTRACTOR C ON C.ID = I.ID_GV_CONTRACTOR AND C.SYMBOL <> 'WLASNA' "
                 "LEFT JOIN GV_PENALTY P ON P.ID = I.ID_GV_PENALTY "
                 "JOIN GV_DOCUMENTS_LINK K ON K.PROPER_DOCUMENT_ID = I.ID "
                 "LEFT JOIN GV_DOCUMENT D ON D.ID = K.ID_GV_DOCUMENT"))
                 .replaceInStrings(QRegularExpression(QStringLiteral("^([A-Z]+)\\|\\d+\\|")), QStringLiteral("\\1|")),
             (QStringList{"FK|1|2004|4|FK/1/2004|<NULL>|<NULL>|<NULL>|id 99|-10|-12.2|-2.2|0|przelew|Korekta||id 1|1|1|1|"
                          "GV_INVOICE|id 0",
                          "FV|1|2004|3|FV/1/2004|2004-03-01|2004-02-28|2004-03-15|ŻURAW|100|122|22|0|przelew|Pierwsza||"
                          "Odsetki ustawowe|1|1|1|GV_INVOICE|FV/1/2004",
                          "FV|2|2004|3|FV/2'A/2004|2004-03-31|2004-03-31|2004-04-14|O'BRIEN|12345.67|15061.72|2716.05|0|"
                          "gotówka|Druga|Uwagi|Kara umowna 'A'|1|1|1|GV_INVOICE|FV/2'A/2004"}));
    // Positions find their ware by the code (padded at the source) and the name; a missing ware gives 0.
    QCOMPARE(rows(QStringLiteral("SELECT I.NUMBER, E.ID_GV_WARE = COALESCE(W.ID, 0), E.WARECODE, E.WARENAME, "
                                 "COALESCE(W.NAME, 'id ' || E.ID_GV_WARE), COALESCE(U.NAME, 'id ' || E.UNIT), E.PKWIU, "
                                 "E.QUANTITY, E.NETTO, E.NETTO_SUM, E.NETTOMAINBONUS, E.CALCULATEDVAT, E.BRUTTO_SUM, "
                                 "E.ITEMS_LEFT, E.VAT, E.KIND, E.BONUS FROM GV_INVOICE_ENTRY E "
                                 "JOIN GV_INVOICE I ON I.ID = E.ID_GV_INVOICE LEFT JOIN GV_WAREHOUSE W ON W.ID = E.ID_GV_WARE "
                                 "LEFT JOIN GV_UNITS U ON U.ID = E.UNIT WHERE E.ID > 0")),
             (QStringList{"FV/1/2004|true|T001|Śruba M6|Śruba M6|szt.|25.94|100|0.1|10|10|2.2|12.2|0|22|T|0",
                          "FV/1/2004|true|X999|Nieznany|id 0|id 0||1|90|90|90|19.8|109.8|0|22|U|0",
                          "FV/2'A/2004|true|T002|Olej O'Neill|Olej O'Neill|l||2.5|12.5|31.25|31.25|2.19|33.44|0|7|T|0"}));
    // Rows with id 0 stay.
    QCOMPARE(rows(QStringLiteral("SELECT NUMBER FROM GV_INVOICE WHERE ID <= 0")), QStringList{"ZEROWA"});
    // What counts is the position's own id. The seeded 'Stara pozycja' also belongs to invoice 0
    // but has a generated id, so it is deleted while 'Zerowa pozycja' stays.
    QCOMPARE(rows(QStringLiteral("SELECT WARENAME FROM GV_INVOICE_ENTRY WHERE ID <= 0")), QStringList{"Zerowa pozycja"});
}

void tst_GVRolesImport::fixedAssets()
{
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(QMetaObject::invokeMethod(m_role, "importFixedAssets"));
    // The first record is the question, as it is the first box shown. value(0) gives a default
    // record if there was no box, so the next comparison fails with a message instead of reading
    // past the end.
    const GVMessageBox::Record question = GVMessageBox::history().value(0);
    QCOMPARE(question.caption, QStringLiteral("Import środków trwałych"));
    QCOMPARE(question.text, QStringLiteral("Czy na pewno chcesz zaimportować dane?\nWszystkie aktualne dane dotyczące "
                                           "środków trwałych zostaną usunięte!!! "));
    const GVMessageBox::Record done = GVMessageBox::last();
    QCOMPARE(done.icon, GVMessageBox::Information);
    QCOMPARE(done.caption, QStringLiteral("Import danych"));
    // The over-long symbol's asset is refused with its change and plan rows.
    QCOMPARE(done.text, QStringLiteral("Dane zostały zaimportowane\nNieudane polecenia: 1\nPominięte wiersze: 1\n"
                                       "Środki trwałe bez grupy: 1"));
    // PIL can be followed through: 800 at 0.2 is 160 a year, a twelfth of that is 13.33, and
    // 786.67 is left. TOK gives 140 a month, adding up to 420 after three. Group 8 was there
    // before and keeps its description, while group 4 is new and uses its symbol as description.
    // The asset without a group stores -1. The ids of the two groups are read from the database
    // because they are generated.
    QCOMPARE(assets(), (QStringList{
        "group|Grupa 4 - Maszyny|Grupa 4 - Maszyny", "group|Grupa 8 - Narzędzia|Narzędzia",
        "asset|0|2003-01-10|FZ/7/2003|Grupa 4 - Maszyny|" + rows(QStringLiteral("SELECT ID FROM GV_ASSET_GROUP WHERE SYMBOL = 'Grupa 4 - Maszyny'")).value(0)
            + "|TOK|ST/1|Tokarka|2003-01-15|12000|0|0|0|<NULL>|||0",
        "asset|0|2004-01-01|FZ/1/2004|Grupa 8 - Narzędzia|" + rows(QStringLiteral("SELECT ID FROM GV_ASSET_GROUP WHERE SYMBOL = 'Grupa 8 - Narzędzia'")).value(0)
            + "|PIL|ST/4|Piła|2004-01-02|800|0|0|0|<NULL>||Uwagi|0",
        "asset|0|<NULL>||<NULL>|-1|WKR|ST/2|Wkrętarka O'Brien|<NULL>|300|300|0|0|2004-01-31|Zużycie||1",
        "change|PIL|2004-01-01|2004/01|0.2|1|0|800|0|160|160|Start|1",
        "change|TOK|2003-06-01|2003/06|0.14|1|500|12500|0|700|700|Modernizacja|1",
        "change|TOK|<NULL>|2003/12|0.14|1|0|12500|700|875|875|Przeszacowanie|1",
        "plan|PIL|1|2004/02|800|13.33|13.33|786.67|0|0.2|1|-1|1",
        "plan|TOK|1|2003/02|12000|140|140|11860|1|0.14|1|-1|1",
        "plan|TOK|2|2003/03|12000|140|280|11720|1|0.14|1|-1|1",
        "plan|TOK|3|2003/04|12000|140|420|11580|0|0.14|1|-1|1"}));
    // Nothing else changes.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_DOCUMENT")), QStringList{"1"});
}

// The second run starts from the result of the first and not from the seed, so it has to replace
// assets it wrote itself and find both groups by their symbols instead of adding them again.
void tst_GVRolesImport::fixedAssetsTwiceKeepsGroups()
{
    for (int run = 0; run < 2; ++run) {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        GVMessageBox::enqueueAnswer(m_source);
        QVERIFY(QMetaObject::invokeMethod(m_role, "importFixedAssets"));
        QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
    }
    const QStringList second = assets();
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, COUNT(*) FROM GV_ASSET_GROUP GROUP BY SYMBOL")),
             (QStringList{"Grupa 4 - Maszyny|1", "Grupa 8 - Narzędzia|1"}));
    // Every change and plan row belongs to an asset of this run.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_ASSETS_CHANGES C LEFT JOIN GV_FIXED_ASSETS A "
                                 "ON A.ID = C.ID_GV_FIXED_ASSETS WHERE A.ID IS NULL")),
             QStringList{"0"});
    // Rows left over from the first run would point to assets the second run has deleted, and the
    // left join finds exactly those.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_AMORT_PLAN P LEFT JOIN GV_FIXED_ASSETS A "
                                 "ON A.ID = P.ID_GV_FIXED_ASSETS WHERE A.ID IS NULL")),
             QStringList{"0"});
    // Three and not six, since the second run replaces the assets of the first.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_FIXED_ASSETS")), QStringList{"3"});
    // Two groups, three assets, three changes and four plan rows make 12.
    QCOMPARE(second.size(), 12);
}

void tst_GVRolesImport::fixedAssetsByPosition()
{
    auto importAssets = [this](const QString& source) {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        GVMessageBox::enqueueAnswer(source);
        QVERIFY(QMetaObject::invokeMethod(m_role, "importFixedAssets"));
        QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
    };
    // The run with the usual column names goes first and creates the missing group. The second run
    // reuses the groups, so the raw group ids in both snapshots are the same and the lists can be
    // compared directly.
    importAssets(m_source);
    const QStringList byName = assets();
    // Columns named otherwise are taken by their place, as the earlier version laid them out.
    const QString renamed = GVTestEnv::tempPath() + QStringLiteral("/renamed.gdb");
    // Only the asset part is built, with its columns renamed. A lookup by name finds nothing in
    // this file, so an equal result means that the values were taken by column position.
    const QString fixture = ImportFixture::create(
        renamed, ImportFixture::FixedAssets | ImportFixture::RenamedAssetColumns);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    importAssets(renamed);
    QCOMPARE(assets(), byName);
}

void tst_GVRolesImport::fixedAssetsNothingChangesWithout_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("lastText");
    QTest::newRow("refused") << QStringList{"&Nie"}
                             << "Czy na pewno chcesz zaimportować dane?\nWszystkie aktualne dane dotyczące środków "
                                "trwałych zostaną usunięte!!! ";
    QTest::newRow("file dialog cancelled") << QStringList{"&Tak", ""} << ".";
    // A path that exists and can be read but holds no database. The row gives just the first line
    // of the message, as the rest names the file and the cause.
    QTest::newRow("not a database") << QStringList{"&Tak", "/dev/null"} << "Błąd połączenia z bazą danych.\n";
}

void tst_GVRolesImport::fixedAssetsNothingChangesWithout()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, lastText);
    for (const QString& a : answers)
        GVMessageBox::enqueueAnswer(a);
    const QStringList before = assets();
    QVERIFY(QMetaObject::invokeMethod(m_role, "importFixedAssets"));
    // Compares the beginning, which suits both the full question texts and the shortened error
    // text in the data.
    QVERIFY2(GVMessageBox::last().text.startsWith(lastText), qPrintable(GVMessageBox::last().text));
    QCOMPARE(assets(), before);
}

// Covers what a single run cannot show: the second import meets rows with the same symbols,
// numbers and names that it is about to write, and generators that have moved on. Ids may differ,
// which is why the comparison uses target(), but contents must not double or disappear.
void tst_GVRolesImport::secondRunGivesSameContents()
{
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    const QStringList first = target();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
    QCOMPARE(target(), first);
}

void tst_GVRolesImport::missingSourceTableIsReported()
{
    const QString partial = GVTestEnv::tempPath() + QStringLiteral("/partial.gdb");
    // The file holds contractors and dictionaries and nothing else, so the steps for those can run
    // while the others find no table to read.
    const QString fixture = ImportFixture::create(partial, ImportFixture::Contractors | ImportFixture::Dictionaries);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    // What the steps without a source would replace.
    auto kept = []() {
        // Selects whole rows with ids, so a step that emptied a table and then put equal rows back
        // would still be noticed.
        QStringList all;
        for (const char* table : {"GV_DOCUMENT", "GV_DOCUMENT_KIND", "GV_ARCHIVES", "GV_PAYMENTS", "GV_VAT_REGISTER",
                                  "GV_CALCULATE_CONTROL", "GV_KPIR_AMOUNT", "GV_KPIR_DESCRIPTIONS", "GV_KPIR_OPERATIONS",
                                  "GV_ACCOUNT_PLAN", "GV_ACCOUNT_GROUP", "GV_ACCOUNT_ENTRY", "GV_SALES_AND_BALANCES",
                                  "GV_SALE_AND_BALANCE_1", "GV_WAREHOUSE", "GV_INVOICE_LINE", "GV_INVOICE",
                                  "GV_INVOICE_ENTRY", "GV_DOCUMENTS_LINK", "GV_COMPANY"})
            all << QLatin1String(table) << rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        return all;
    };
    const QStringList before = kept();
    // The 20 table names alone give 20 lines. Asking for more than 40 makes sure that the tables
    // hold rows on average, as a comparison of empty tables would pass whatever the import did.
    QVERIFY(before.size() > 40);
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(partial);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
    // The steps that could not read their source are named; the others ran.
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Dane zostały zaimportowane\nNieudane polecenia: 1\nPominięte wiersze: 1\n"
                            "Pominięte kroki (ich dane pozostały bez zmian): Import dokumentów sprzedaży, "
                            "Import dokumentów zakupu, Import dokumentów amortyzacji, Import magazynu, Import faktur, "
                            "Import danych firmy\n"
                            "Nie udało się odczytać tabel: GV_DOCUMENT_SALE, GV_WAREHOUSE_CONTENT, GV_INVOICE_LINE, "
                            "GV_COMPANY"));
    QCOMPARE(kept(), before);
    // Shows the other half of the rule: the contractor and dictionary steps were completed and
    // saved although later steps had no source.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID > 1")), QStringList{"4"});
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_UNITS")), QStringList{"5"});
}

// parts is passed to ImportFixture::create, and 0 gives a valid database without any tables. The
// last row has data that importData could use but no asset table, so the refusal must depend on
// what the chosen slot needs and not on whether the file is known in general.
void tst_GVRolesImport::foreignFileIsRefused_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("caption");
    QTest::newRow("tables of another program") << "importData" << int(ImportFixture::Unrelated) << "Import danych";
    QTest::newRow("no tables at all") << "importData" << 0 << "Import danych";
    QTest::newRow("fixed assets without their table")
        << "importFixedAssets" << int(ImportFixture::Contractors | ImportFixture::Dictionaries | ImportFixture::Unrelated)
        << "Import środków trwałych";
}

void tst_GVRolesImport::foreignFileIsRefused()
{
    QFETCH(QString, slot);
    QFETCH(int, parts);
    QFETCH(QString, caption);
    const QString foreign = GVTestEnv::tempPath() + QStringLiteral("/obcy %1.gdb").arg(QTest::currentDataTag());
    const QString fixture = ImportFixture::create(foreign, parts);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    const QStringList before = target() + assets();
    // Set up before the slot runs, since a spy records just what is emitted after it was made.
    QSignalSpy announced(m_app, &GVAppWindow::onChangeData);
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(foreign);
    QVERIFY(QMetaObject::invokeMethod(m_role, slot.toLatin1().constData()));
    // Refused before anything ran, with the file named.
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Warning);
    QCOMPARE(GVMessageBox::last().caption, caption);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Plik %1 nie zawiera danych wcześniejszej wersji programu.\n"
                                                       "Dane nie zostały zmienione.").arg(foreign));
    QCOMPARE(target() + assets(), before);
    // Nothing was written, so open lists must not be told to reload.
    QCOMPARE(announced.count(), 0);
}

void tst_GVRolesImport::importAnnouncesWrittenTables_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("data") << "importData"
                          << QStringList{"GV_CONTRACTOR", "GV_ADDRESS", "GV_COUNTRY", "GV_CITY", "GV_VAT_REGISTERS",
                                         "GV_PENALTY", "GV_UNITS", "GV_DOCUMENT", "GV_DOCUMENT_KIND", "GV_ARCHIVES",
                                         "GV_PAYMENTS", "GV_VAT_REGISTER", "GV_CALCULATE_CONTROL", "GV_KPIR_AMOUNT",
                                         "GV_KPIR_DESCRIPTIONS", "GV_KPIR_OPERATIONS", "GV_WAREHOUSE",
                                         "GV_INVOICE_LINE", "GV_INVOICE", "GV_INVOICE_ENTRY", "GV_DOCUMENTS_LINK",
                                         "GV_COMPANY"};
    QTest::newRow("fixed assets") << "importFixedAssets"
                                  << QStringList{"GV_FIXED_ASSETS", "GV_ASSETS_CHANGES", "GV_AMORT_PLAN", "GV_ASSET_GROUP"};
}

// Checks which tables are announced, how often and at what moment, and then that a cancelled run
// announces nothing. Both slots go through the same steps, with the check of the moment limited to
// importData.
void tst_GVRolesImport::importAnnouncesWrittenTables()
{
    QFETCH(QString, slot);
    QFETCH(QStringList, tables);
    QSignalSpy announced(m_app, &GVAppWindow::onChangeData);
    // Announced once the data are saved, when open lists can read them.
    QStringList committedCounts;
    // A second listener beside the spy, because the spy tells that a signal came but not what the
    // database held at that moment. Passing this as context lets the disconnect below remove the
    // listener and leave the spy connected.
    connect(m_app, &GVAppWindow::onChangeData, this, [&committedCounts](const QString& table) {
        if (table != QLatin1String("GV_UNITS"))
            return;
        // A connection of its own sees only what was committed.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(QSqlDatabase::database(), QStringLiteral("reader"));
        // Runs inside the emission of the signal. The default connection would also see rows not
        // yet committed, so the count has to come from a separate one. Query and handle end with
        // this function, before the connection is removed by name.
        if (other.open()) {
            QSqlQuery q(other);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_UNITS")) && q.next())
                committedCounts << q.value(0).toString();
        }
    });
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(QMetaObject::invokeMethod(m_role, slot.toLatin1().constData()));
    disconnect(m_app, &GVAppWindow::onChangeData, this, nullptr);
    // For the fixed assets the listener never gets as far as making this connection; removing a
    // name Qt does not know has no effect.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
    // The listed tables must each be announced exactly once, and no table at all may be announced
    // twice. A table that is announced but missing from the list does not fail the test.
    QStringList seen;
    for (const QList<QVariant>& args : announced)
        seen << args.at(0).toString();
    // Each table written is announced once.
    for (const QString& t : tables)
        QVERIFY2(seen.count(t) == 1, qPrintable(t + QStringLiteral(" in ") + seen.join(QLatin1Char(' '))));
    QCOMPARE(seen.removeDuplicates(), 0);
    // Five units are in the source and one was seeded, so an announcement sent before the commit
    // would have recorded "1". A single entry also shows that the table was announced once.
    if (slot == QLatin1String("importData"))
        QCOMPARE(committedCounts, QStringList{"5"});

    // A cancelled run changes nothing and announces nothing.
    announced.clear();
    // The slot runs to its end inside invokeMethod, so this timer can fire only when the import
    // itself lets events through, and by then its progress dialog is open. The cancelled run
    // starts from the data just imported, not from the seed.
    QTimer::singleShot(0, this, []() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w))
                p->cancel();
    });
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(QMetaObject::invokeMethod(m_role, slot.toLatin1().constData()));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Import został przerwany. Dane nie zostały zmienione."));
    QCOMPARE(announced.count(), 0);
}

void tst_GVRolesImport::cancelledRunLeavesOldData()
{
    const QStringList before = target();
    // The progress dialog's cancel button, pressed as soon as the first step lets events through.
    QTimer::singleShot(0, this, []() {
        // The dialog belongs to the import and no pointer to it is available here, so it is
        // searched for among the application's top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w))
                p->cancel();
    });
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Import został przerwany. Dane nie zostały zmienione."));
    // The cancel comes after the first step has begun, so an equal snapshot means that work
    // already done was rolled back and not merely that nothing was started.
    QCOMPARE(target(), before);
}

void tst_GVRolesImport::heldRowEndsImport_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("held"); // another program's change of a row the import replaces
    // The two importData rows differ in where the run is stopped. A held contractor blocks it near
    // the beginning, while a held invoice blocks it when documents and wares have already been
    // written, so the second one tests the rollback of whole finished steps.
    QTest::newRow("contractors' step, a contractor held")
        << "importData" << "Import danych" << "UPDATE GV_CONTRACTOR SET NAME = 'Zmieniany' WHERE SYMBOL = 'STARY'";
    QTest::newRow("invoices' step, an invoice held")
        << "importData" << "Import danych" << "UPDATE GV_INVOICE SET NUMBER = 'STARA/2' WHERE NUMBER = 'STARA/1'";
    QTest::newRow("fixed assets, an asset held")
        << "importFixedAssets" << "Import środków trwałych"
        << "UPDATE GV_FIXED_ASSETS SET SYMBOL = 'ZMIENIANY' WHERE SYMBOL = 'STARY'";
}

// A row the import replaces is being changed by another program that has not committed yet: the
// import waits for it up to the limit, then ends with nothing changed, the earlier steps' rows
// rolled back too, and says so once in the limit's words; once that program is done, it runs.
void tst_GVRolesImport::heldRowEndsImport()
{
    QFETCH(QString, slot);
    QFETCH(QString, caption);
    QFETCH(QString, held);
    const QStringList before = target() + assets();
    // Two seconds keep the test short. The guard puts the value back to 0 however the function is
    // left, including the early return of a failed check; otherwise the limit would apply to the
    // tests that follow.
    GVWaitLimit::setSeconds(2);
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    // Used twice, once while the row is held and once after. It queues fresh answers each time
    // because the first run has used up its own.
    const auto import = [this, &slot] {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        GVMessageBox::enqueueAnswer(m_source);
        return QMetaObject::invokeMethod(m_role, slot.toLatin1().constData());
    };
    bool ran = false;
    QString error;
    // The row is held while the lambda runs. The result of the call is carried out in ran, as the
    // helper's own result and error speak about the holding and not about the import.
    QVERIFY2(gvTestWhileHeld({held}, [&] { ran = import(); }, &error), qPrintable(error));
    QVERIFY(ran);
    // The question and the file, then the one box.
    QCOMPARE(GVMessageBox::history().size(), 3);
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Critical);
    QCOMPARE(GVMessageBox::last().caption, caption);
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    // Ending in an error must not leave the application inside a transaction, which would keep its
    // locks and catch later saves that have nothing to do with the import.
    QVERIFY(!GVAppWindow::isTransactionActive());
    // Equality with the earlier snapshot also means that the other program's change to the held
    // row is not in the database at this point.
    QCOMPARE(target() + assets(), before);

    GVMessageBox::clearHistory();
    // The same import must now succeed without a restart, which shows that the failed run left no
    // connection, lock or dialog behind that would stop the next one.
    QVERIFY(import());
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Information);
    // Proves that the second run really wrote something. Without it, an import that ended early
    // but showed a success box would pass.
    QVERIFY(target() + assets() != before);
}

void tst_GVRolesImport::killedRunLeavesOldData()
{
    const QString big = GVTestEnv::tempPath() + QStringLiteral("/big.gdb");
    // The third argument asks for a far larger source, so the child is still in the middle of
    // writing when it is killed. With the small file it might be finished before the signal
    // arrives.
    const QString fixture = ImportFixture::create(big, ImportFixture::Everything, 30000);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    const QStringList before = target();
    // The child works on the same database file, so the parent takes its snapshot, lets go of the
    // file and opens it again once the child is dead.
    QSqlDatabase::database().close();

    // The same program, started again in import mode on this database, killed while it writes.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GV_IMPORT_TARGET"), m_dbPath);
    env.insert(QStringLiteral("GV_IMPORT_SOURCE"), big);
    child.setProcessEnvironment(env);
    // Error output goes straight to the test's log, while standard output stays readable here,
    // since the child reports its progress on it.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No arguments are needed: the child's main sees GV_IMPORT_TARGET in its environment and turns
    // to importChild instead of running the tests.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    bool writing = false;
    // Waits without a time limit for the word "writing". If the child ends first, the wait returns
    // false and the loop stops, so a child that failed early leads to the message below and not to
    // a hang.
    while (!writing && child.waitForReadyRead(-1))
        writing = child.readAll().contains("writing");
    QVERIFY2(writing, "the import did not start");
    // The process gets no chance to roll back or to close its connection, so undoing the
    // half-finished import is left to the database engine. That is the case the test is about.
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    QVERIFY(QSqlDatabase::database().open());
    // The parent reads through a new connection and must find the seeded rows exactly as before,
    // with nothing from the large file.
    QCOMPARE(target(), before);
}

// Import mode for the kill test: opens the given database as the program does and imports.
static int importChild()
{
    // These settings point to the parent's database and therefore have to be written before
    // openDatabase is called.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), qEnvironmentVariable("GV_IMPORT_TARGET"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("admin"));
    QString error;
    if (!LedgerHost::openDatabase(QStringLiteral("admin"), LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error))
        return 2;
    auto* app = new GVAppWindow(nullptr, "GVAppWindow");
    const int user = LedgerHost::findUser(QStringLiteral("admin"));
    app->setRole(LedgerHost::readRoles(user));
    app->setLoggedUserId(user);
    LedgerHost::registerMenus(app);
    app->init(QStringLiteral("ui/mainwindow.ui"));
    GVUnit* role = GVAppWindow::getUnit(QStringLiteral("ROLE"));
    if (!role)
        return 3;
    // Tell the parent once rows are being written inside the import's transaction.
    QTimer writing;
    // The import keeps this thread busy, so the timer fires just when it lets events through, as
    // it does to keep its progress dialog alive. The query uses the default connection and thus
    // sees the import's rows before they are committed.
    QObject::connect(&writing, &QTimer::timeout, []() {
        QSqlQuery q;
        // The seed leaves two contractors, so a count above 100 can only come from rows the
        // running import has inserted. Killing before that point would prove nothing about a
        // rollback.
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR")) && q.next() && q.value(0).toInt() > 100) {
            fputs("writing\n", stdout);
            // Output to a pipe is buffered in blocks, so without the flush the short line would
            // stay in this process and the parent would go on waiting.
            fflush(stdout);
        }
    });
    writing.start(20);
    bool ok = false;
    // Calls runImport with the path directly instead of importData, so neither the question nor
    // the file dialog comes up in a process where nobody answers them. The direct connection keeps
    // the call in this thread until the import ends.
    QMetaObject::invokeMethod(role, "runImport", Qt::DirectConnection, Q_RETURN_ARG(bool, ok),
                              Q_ARG(QString, qEnvironmentVariable("GV_IMPORT_SOURCE")));
    // Reached when the import call has returned before the parent's kill. The codes differ by
    // stage: 2 for a database that did not open, 3 for a missing role unit, 4 for this point.
    return 4;
}

int main(int argc, char* argv[])
{
    // Has to be set before QApplication is constructed, because the platform plugin is chosen
    // there. With it the windows and dialogs work on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs in the parent and in the child alike, so the child begins with a prepared environment
    // too and importChild then redirects it to the parent's database.
    GVTestEnv::setUp();
    // The variable is set solely for the child by the kill test. Setting it by hand would start an
    // import into the named database instead of the tests.
    if (qEnvironmentVariableIsSet("GV_IMPORT_TARGET"))
        return importChild();
    tst_GVRolesImport tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}

#include "tst_gvrolesimport.moc"
