#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "importfixture.h"
#include "ledgerhost.h"

#include <QDir>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>


// The data import of the role unit over source databases built by the test: the questions, the
// source connection, the contractors, dictionaries and company steps, the closing box, and that an
// interrupted run leaves the current data as they were.
class tst_GVRolesImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nothingChangesWithout_data();
    void nothingChangesWithout();
    void notADatabase();
    void fullImport();
    void secondRunGivesSameContents();
    void missingSourceTableIsReported();
    void cancelledRunLeavesOldData();
    void killedRunLeavesOldData();

private:
    static QStringList rows(const QString& sql);
    static QStringList target();
    void seedTarget();
    bool runSlot();

    GVAppWindow* m_app = nullptr;
    GVUnit* m_role = nullptr;
    int m_user = -1;
    QString m_source;
    QString m_dbPath;
};

static const char* const kPassword = "tajne-Haslo-7";

QStringList tst_GVRolesImport::rows(const QString& sql)
{
    QStringList out;
    QSqlQuery q;
    if (!q.exec(sql))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// The target's business tables without their ids, which differ from run to run.
QStringList tst_GVRolesImport::target()
{
    QStringList all;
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
                               "STREET, TAX_ID, BANK_ACCOUNT FROM GV_COMPANY"));
    return all;
}

void tst_GVRolesImport::seedTarget()
{
    QSqlQuery q;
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
          "INSERT INTO GV_COMPANY (COMPANY_NAME) VALUES ('Stara firma')"})
        QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(QString::fromUtf8(sql) + q.lastError().text()));
}

bool tst_GVRolesImport::runSlot()
{
    return QMetaObject::invokeMethod(m_role, "importData");
}

void tst_GVRolesImport::initTestCase()
{
    m_dbPath = GVTestEnv::tempPath() + QStringLiteral("/db/gv.fdb");
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), m_dbPath);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("admin"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), QString::fromLatin1(kPassword));
    const QString login = LedgerHost::loginName();
    QString error;
    QVERIFY2(LedgerHost::openDatabase(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error),
             qPrintable(error));
    m_user = LedgerHost::findUser(login);
    QVERIFY(m_user > 0);
    m_app = new GVAppWindow(nullptr, "GVAppWindow");
    m_app->setRole(LedgerHost::readRoles(m_user));
    m_app->setLoggedUserId(m_user);
    LedgerHost::registerMenus(m_app);
    m_app->init(QStringLiteral("ui/mainwindow.ui"));
    m_role = GVAppWindow::getUnit(QStringLiteral("ROLE"));
    QVERIFY(m_role);
    m_source = GVTestEnv::tempPath() + QStringLiteral("/old.gdb");
    const QString fixture = ImportFixture::create(m_source, ImportFixture::Everything);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
}

void tst_GVRolesImport::cleanupTestCase()
{
    delete m_app;
    QSqlDatabase::database().close();
}

void tst_GVRolesImport::init()
{
    seedTarget();
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    GVMessageBox::setResponder(nullptr);
}

void tst_GVRolesImport::cleanup()
{
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY2(!r.text.contains(QString::fromLatin1(kPassword)) && !r.caption.contains(QString::fromLatin1(kPassword)),
                 "a box showed the password");
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("source")));
    m_app->setRole(LedgerHost::readRoles(m_user));
    GVMessageBox::setResponder(nullptr);
}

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
        QMap<QString, QStringList> roles = LedgerHost::readRoles(m_user);
        roles[QStringLiteral("ROLE")] = QStringList{QStringLiteral("BROWSE")};
        m_app->setRole(roles);
    }
    if (escapeAnswer >= 0)
        GVMessageBox::setResponder([escapeAnswer](const GVMessageBox::Record&) { return escapeAnswer; });
    for (const QString& a : answers)
        GVMessageBox::enqueueAnswer(a);
    const QStringList before = target();
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::history().size(), boxes);
    QCOMPARE(GVMessageBox::last().text, lastText);
    QCOMPARE(target(), before);
}

void tst_GVRolesImport::notADatabase()
{
    const QString junk = GVTestEnv::tempPath() + QStringLiteral("/notes.gdb");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("To nie jest baza danych.\n");
    f.close();
    const QStringList before = target();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(junk);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Critical);
    QCOMPARE(GVMessageBox::last().caption, QString());
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Błąd połączenia z bazą danych"));
    QCOMPARE(target(), before);
}

void tst_GVRolesImport::fullImport()
{
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    const GVMessageBox::Record done = GVMessageBox::last();
    QCOMPARE(done.icon, GVMessageBox::Information);
    QCOMPARE(done.caption, QStringLiteral("Import danych"));
    // The over-long symbol's row is refused: one failed statement, one skipped row.
    QCOMPARE(done.text, QStringLiteral("Dane zostały zaimportowane\nNieudane polecenia: 1\nPominięte wiersze: 1"));

    // The contractor with id 1 stays and loses its address; the others are replaced.
    QCOMPARE(rows(QStringLiteral("SELECT ID, SYMBOL FROM GV_CONTRACTOR WHERE ID <= 1")), QStringList{"1|WLASNA"});
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE SYMBOL = 'STARY'")), QStringList{"0"});
    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, NAME, NOTES, NO_1, NO_3, BASIC_LIST, FAX, PHONE2 FROM GV_CONTRACTOR WHERE ID > 1")),
             (QStringList{
                 "O'BRIEN|Pub O'Brien s.c.|E-mail:  |676-10-20-333||N||",
                 "STOCZNIA|Stocznia Północna|E-mail: stocznia@example.pl |583-00-00-111||T||",
                 "ŁĘCKI|Zakład Stolarski Łęcki|E-mail: lecki@example.pl |725-00-00-555||N||",
                 "ŻURAW|Przedsiębiorstwo Handlowe \"Żuraw\" Sp. z o.o.|E-mail: biuro@zuraw.pl |677-00-11-222|351234567|T|12 422 11 12|",
             }));
    QCOMPARE(rows(QStringLiteral("SELECT C.SYMBOL, A.ADDRESS, A.ZIP, A.CITY, A.DEFAULT_ADDRESS, K.COUNTRY, T.NAME "
                                 "FROM GV_ADDRESS A JOIN GV_CONTRACTOR C ON C.ID = A.ID_GV_CONTRACTOR "
                                 "JOIN GV_COUNTRY K ON K.ID = A.ID_GV_COUNTRY JOIN GV_CITY T ON T.ID = A.ID_GV_CITY")),
             (QStringList{"O'BRIEN|ul. Floriańska 1|31-002|Kraków|1|Polska|Kraków",
                          "STOCZNIA|ul. Morska 1 lok. 2|80-001|Gdańsk|1||Gdańsk",
                          "ŁĘCKI|ul. Wólczańska 3|90-002|Łódź|1|Polska|Łódź",
                          "ŻURAW|ul. Długa 5|30-001|Kraków|1|Polska|Kraków"}));
    // Countries are replaced; the city that was there is reused, not doubled.
    QCOMPARE(rows(QStringLiteral("SELECT COUNTRY FROM GV_COUNTRY")), (QStringList{"", "Polska"}));
    QCOMPARE(rows(QStringLiteral("SELECT NAME FROM GV_CITY")), (QStringList{"Gdańsk", "Kraków", "Łódź"}));

    QCOMPARE(rows(QStringLiteral("SELECT SYMBOL, NAME, LABEL, KIND, KIND_LABEL FROM GV_VAT_REGISTERS WHERE ID > 6")),
             (QStringList{"RV0|Sprzedaż krajowa|- RV0 -Sprzedaż krajowa|0|Rejestr sprzedaży",
                          "RV1|Sprzedaż eksportowa|- RV1 -Sprzedaż eksportowa|0|Rejestr sprzedaży",
                          "RV2|Sprzedaż detaliczna|- RV2 -Sprzedaż detaliczna|0|Rejestr sprzedaży",
                          "RV3|Zakupy towarów|- RV3 -Zakupy towarów|1|Rejestr zakupu",
                          "RV4|Zakupy inwestycyjne|- RV4 -Zakupy inwestycyjne|1|Rejestr zakupu"}));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_VAT_REGISTERS WHERE ID <= 6")), QStringList{"6"});
    QCOMPARE(rows(QStringLiteral("SELECT NAME FROM GV_PENALTY")), (QStringList{"Kara umowna 'A'", "Odsetki ustawowe"}));
    QCOMPARE(rows(QStringLiteral("SELECT ORD, NAME FROM GV_UNITS")),
             (QStringList{"1|szt.", "2|kg", "3|m", "4|l", "5|opak."}));
    // The first company row only; a NULL flag stays NULL.
    QCOMPARE(rows(QStringLiteral("SELECT COMPANY_NAME, COMPANY_FULL_NAME, IS_VAT_PAYER, START_DATE, IS_LUMP, STREET, "
                                 "HOUSE, FLAT, BANK_ACCOUNT FROM GV_COMPANY")),
             QStringList{"Biuro O'Neill|Biuro Rachunkowe O'Neill i Wspólnicy|1|2003-01-15|<NULL>|ul. Święty Marcin|12||"
                         "12 1020 0000 0000 0000 0000 0000"});
}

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
    const QString fixture = ImportFixture::create(partial, ImportFixture::Contractors | ImportFixture::Dictionaries);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(partial);
    QVERIFY(runSlot());
    QVERIFY2(GVMessageBox::last().text.startsWith(QStringLiteral("Dane zostały zaimportowane")),
             qPrintable(GVMessageBox::last().text));
    QVERIFY(GVMessageBox::last().text.endsWith(QStringLiteral("\nNie udało się odczytać tabel: GV_COMPANY")));
    // The company record is replaced by nothing, as the source has none.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_COMPANY")), QStringList{"0"});
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM GV_UNITS")), QStringList{"5"});
}

void tst_GVRolesImport::cancelledRunLeavesOldData()
{
    const QStringList before = target();
    // The progress dialog's cancel button, pressed as soon as the first step lets events through.
    QTimer::singleShot(0, this, []() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w))
                p->cancel();
    });
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    GVMessageBox::enqueueAnswer(m_source);
    QVERIFY(runSlot());
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Import został przerwany. Dane nie zostały zmienione."));
    QCOMPARE(target(), before);
}

void tst_GVRolesImport::killedRunLeavesOldData()
{
    const QString big = GVTestEnv::tempPath() + QStringLiteral("/big.gdb");
    const QString fixture = ImportFixture::create(big, ImportFixture::Everything, 30000);
    QVERIFY2(fixture.isEmpty(), qPrintable(fixture));
    const QStringList before = target();
    QSqlDatabase::database().close();

    // The same program, started again in import mode on this database, killed while it writes.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GV_IMPORT_TARGET"), m_dbPath);
    env.insert(QStringLiteral("GV_IMPORT_SOURCE"), big);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    bool writing = false;
    while (!writing && child.waitForReadyRead(60000))
        writing = child.readAll().contains("writing");
    QVERIFY2(writing, "the import did not start");
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    QVERIFY(QSqlDatabase::database().open());
    QCOMPARE(target(), before);
}

// Import mode for the kill test: opens the given database as the program does and imports.
static int importChild()
{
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
    QObject::connect(&writing, &QTimer::timeout, []() {
        QSqlQuery q;
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR")) && q.next() && q.value(0).toInt() > 100) {
            fputs("writing\n", stdout);
            fflush(stdout);
        }
    });
    writing.start(20);
    bool ok = false;
    QMetaObject::invokeMethod(role, "runImport", Qt::DirectConnection, Q_RETURN_ARG(bool, ok),
                              Q_ARG(QString, qEnvironmentVariable("GV_IMPORT_SOURCE")));
    return 4;
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    if (qEnvironmentVariableIsSet("GV_IMPORT_TARGET"))
        return importChild();
    tst_GVRolesImport tc;
    QTEST_SET_MAIN_SOURCE_PATH
    int rc = QTest::qExec(&tc, argc, argv);
    if (GVTestEnv::connectWarnings() > 0) {
        fprintf(stderr, "FAIL: %d QObject::connect warning(s)\n", GVTestEnv::connectWarnings());
        rc = rc ? rc : 1;
    }
    return rc;
}

#include "tst_gvrolesimport.moc"
