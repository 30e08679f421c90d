#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gvfindwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvsession.h"
#include "gvsettings.h"
#include "gvsqlquery.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"
#include "gvunittesthost.h"
#include "ledgerhost.h"

#include <QAction>
#include <QMainWindow>

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>

// One outbox drained by two programs on one server database, each its own process (the second is
// mailsend_child, logged in to the database as another login with only the rights the program
// needs), and one of them killed with SIGKILL while it sends: every message reaches the server,
// none twice while both run, at most one twice after the kill, and none is lost.
class tst_GVMailerOutbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void twoProgramsSendEachMessageOnce();
    void killedSenderLosesNothing();
    void sentMessageNotSentAgainAfterNormalExit_data();
    void sentMessageNotSentAgainAfterNormalExit();
    void passWithoutSenderRightsSaysWhy_data();
    void passWithoutSenderRightsSaysWhy();
    void sendReceiveWithoutSenderRightsTellsUser();
    void messageWithoutAccountToldByOneProgramOnce();

private:
    // Messages of GV_MAIL_ITEMS in a folder.
    static int inFolder(int folder);
    void fillOutbox(int count);
    bool startChild(QProcess& child, QByteArray* output);
    // A child's whole pass, until it ends by itself; its output.
    QByteArray runChild();
    QStringList receivedSubjects() const;
    // The outbox ids a child reported sent.
    static QList<int> sentIds(const QByteArray& output);
    // A database login with every right the program needs but those on GV_MAIL_SENDER and on its
    // generator that are left out; its password.
    QString createLogin(const QString& login, bool tableRight, bool generatorRight);
    // Connects this program as login (the administrator's account when empty).
    bool connectAs(const QString& login, const QString& password);

    QString m_database;
    const int m_user = 7;
    GVTestSmtpServer* m_server = nullptr;
    int m_account = -1;
    // The second login, made for this run on the test server.
    const QString m_login = QStringLiteral("GV_MAILSEND2");
    QString m_password;
};

int tst_GVMailerOutbox::inFolder(int folder)
{
    return GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = %1").arg(folder))
        .toInt();
}

void tst_GVMailerOutbox::initTestCase()
{
    // The database work of the mail threads stays on their own connections.
    GVTestEnv::failOnForeignConnections();
    QString host;
    if (!GVTestDatabase::useServer(&host))
        QSKIP("two programs share an outbox only on a server (the \"server\" label)");
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    m_database = host + QLatin1Char(':') + GVTestEnv::tempPath() + QStringLiteral("/outbox/gv.fdb");
    QDir().mkpath(GVTestEnv::tempPath() + QStringLiteral("/outbox"));
    QString error;
    QVERIFY2(GVDbConnection::createDatabase(m_database, &error), qPrintable(error));
    QVERIFY2(GVDbConnection::openDefault(m_database, &error), qPrintable(error));
    QVERIFY2(GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), &error), qPrintable(error));
    GVSession::setLoggedUserId(m_user);
    // A login that is not the administrator, with the rights on every table, generator and
    // procedure of the schema that the program needs, as an administrator would grant them.
    m_password = QString::number(QRandomGenerator::system()->generate64(), 16);
    QSqlQuery q;
    QVERIFY2(q.exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp")
                        .arg(m_login, GVSqlQuery::quote(m_password))),
             qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN "
                 "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                 "EXECUTE STATEMENT 'GRANT ALL ON \"' || N || '\" TO USER %1'; "
                 "FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                 "EXECUTE STATEMENT 'GRANT USAGE ON GENERATOR \"' || N || '\" TO USER %1'; "
                 "FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                 "EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE \"' || N || '\" TO USER %1'; END")
                        .arg(m_login)),
             qPrintable(q.lastError().text()));
}

void tst_GVMailerOutbox::cleanupTestCase()
{
    GVDbConnection::closeDefault();
}

void tst_GVMailerOutbox::init()
{
    m_server = new GVTestSmtpServer;
    QVERIFY2(m_server->start(), qPrintable(m_server->errorText()));
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE) "
                             "VALUES (?, 'ewa@przyklad.pl', ?, '127.0.0.1:1')"));
    q.addBindValue(m_user);
    q.addBindValue(m_server->address());
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    m_account = GVTestDatabase::scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT")).toInt();
    GVMessageBox::clearHistory();
}

void tst_GVMailerOutbox::cleanup()
{
    QString error;
    const bool emptied = GVTestDatabase::emptyTables(
        {QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_SENDER"), QStringLiteral("GV_MAIL_ACCOUNT")}, &error);
    delete m_server;
    m_server = nullptr;
    QVERIFY2(emptied, qPrintable(error));
}

void tst_GVMailerOutbox::fillOutbox(int count)
{
    for (int i = 0; i < count; ++i)
        QVERIFY(GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("k%1@przyklad.pl").arg(i),
                                     QStringLiteral("Oferta %1").arg(i), QByteArray(), QStringLiteral("Treść"), true,
                                     QString(), QString(), QDate::currentDate(), QTime::currentTime(), QString(),
                                     QString(), GVMailItemsUnit::Outbox, m_user, 0, 0, 0)
                > 0);
}

bool tst_GVMailerOutbox::startChild(QProcess& child, QByteArray* output)
{
    child.setProgram(QStringLiteral(GV_MAILSEND_CHILD));
    child.setArguments({m_database, QString::number(m_user)});
    child.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GV_MAILSEND_LOGIN"), m_login);
    env.insert(QStringLiteral("GV_MAILSEND_PASSWORD"), m_password);
    child.setProcessEnvironment(env);
    // Read as it comes, so that the child never waits for its output to be taken.
    connect(&child, &QProcess::readyReadStandardOutput, &child,
            [&child, output] { output->append(child.readAllStandardOutput()); });
    connect(&child, &QProcess::readyReadStandardError, &child,
            [&child, output] { output->append(child.readAllStandardError()); });
    child.start();
    return child.waitForStarted();
}

QByteArray tst_GVMailerOutbox::runChild()
{
    QProcess child;
    QByteArray output;
    if (!startChild(child, &output))
        return "not started";
    // Its pass, its exit; the output it wrote on the way out comes before it ends.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        output += "\nno end";
    }
    output += child.readAllStandardOutput() + child.readAllStandardError();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        output += "\nexit " + QByteArray::number(child.exitCode());
    return output;
}

QList<int> tst_GVMailerOutbox::sentIds(const QByteArray& output)
{
    QList<int> ids;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("sent "))
            ids << line.mid(5).trimmed().toInt();
    }
    return ids;
}

QStringList tst_GVMailerOutbox::receivedSubjects() const
{
    QStringList subjects;
    for (const GVTestSmtpServer::Received& r : m_server->received()) {
        GVMail m(nullptr);
        m.setData(r.data);
        subjects << m.subject();
    }
    return subjects;
}

// Both programs press "Wyślij / Odbierz" on one outbox, each with its own database login (which
// sees only its own connections in the engine's monitoring tables): together they send every
// message once, and each of them sends some.
void tst_GVMailerOutbox::twoProgramsSendEachMessageOnce()
{
    const int count = 400;
    fillOutbox(count);
    QProcess child;
    QByteArray output;
    QVERIFY(startChild(child, &output));
    // The child is sending: from here on both drain the outbox at once.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("sent ") || child.state() == QProcess::NotRunning, 60000);
    GVMailer mailer;
    QList<int> parentIds;
    connect(&mailer, &GVMailer::mailSent, &mailer, [&parentIds](int id) { parentIds << id; });
    QSignalSpy failed(&mailer, &GVMailer::mailSentError);
    mailer.sendAll();
    QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending() && child.state() == QProcess::NotRunning, 120000);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(output.contains("done"), output.constData());
    QCOMPARE(failed.size(), 0);
    QVERIFY(GVMessageBox::history().isEmpty());
    const QList<int> childIds = sentIds(output);
    QVERIFY2(!childIds.isEmpty() && !parentIds.isEmpty(),
             qPrintable(QStringLiteral("child %1, this program %2").arg(childIds.size()).arg(parentIds.size())));
    QSet<int> all(childIds.cbegin(), childIds.cend());
    all.unite(QSet<int>(parentIds.cbegin(), parentIds.cend()));
    QCOMPARE(childIds.size() + parentIds.size(), count);
    QCOMPARE(all.size(), count);
    const QStringList subjects = receivedSubjects();
    QCOMPARE(subjects.size(), count);
    QCOMPARE(QSet<QString>(subjects.cbegin(), subjects.cend()).size(), count);
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 0);
    QCOMPARE(inFolder(GVMailItemsUnit::Sent), count);
    // No program keeps a row of its own once its pass is over.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_SENDER")).toInt(), 0);
}

// A program killed while it sends: the message it had claimed is taken by the next pass, so
// nothing stays behind; a message the server took but the killed program had not filed yet may
// go a second time, but only that one. The child stops where it holds a claimed message and
// says so; the kill comes on its word, in the middle of its pass.
void tst_GVMailerOutbox::killedSenderLosesNothing()
{
    const int count = 40;
    const int stopAfter = 5;
    fillOutbox(count);
    QProcess child;
    QByteArray output;
    // Read by startChild() from this program's environment.
    qputenv("GV_MAILSEND_STOP_AFTER", QByteArray::number(stopAfter));
    const bool started = startChild(child, &output);
    qunsetenv("GV_MAILSEND_STOP_AFTER");
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("holding ") || child.state() != QProcess::Running, 60000);
    QVERIFY2(child.state() == QProcess::Running, output.constData());
    const qint64 pid = child.processId();
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const int holding = output.mid(output.indexOf("holding ") + 8).split('\n').value(0).toInt();
    QVERIFY2(holding >= 1, output.constData());
    QCOMPARE(sentIds(output).size(), stopAfter);
    // The server has let go of the killed program's connection, as it does on its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid))
                .toInt()
            == 0,
        60000);
    // Mid-pass: the server took what was filed, the message the child stopped on (told as sent
    // before its copy is filed, so still in the outbox) and at most the claimed one on its way.
    const int takenBeforeKill = m_server->received().size();
    QVERIFY2(takenBeforeKill >= stopAfter && takenBeforeKill <= stopAfter + 1, qPrintable(QString::number(takenBeforeKill)));
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), count - stopAfter + 1);

    GVMailer mailer;
    mailer.sendAll();
    QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending(), 120000);
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 0);
    QCOMPARE(inFolder(GVMailItemsUnit::Sent), count);
    // Every message reached the server, and at most one of them twice.
    const QStringList subjects = receivedSubjects();
    QCOMPARE(QSet<QString>(subjects.cbegin(), subjects.cend()).size(), count);
    QVERIFY2(subjects.size() <= count + 1, qPrintable(QString::number(subjects.size())));
}

void tst_GVMailerOutbox::sentMessageNotSentAgainAfterNormalExit_data()
{
    QTest::addColumn<bool>("refusalEnds");
    QTest::newRow("the database still refuses") << false;
    QTest::newRow("the database takes it again") << true;
}

// The server took a message whose sent copy and mark the database both refused, and the program
// ended normally: the next program's pass does not send it again, whatever its login, and moves
// it to the sent folder once the database takes the mark.
void tst_GVMailerOutbox::sentMessageNotSentAgainAfterNormalExit()
{
    QFETCH(bool, refusalEnds);
    fillOutbox(3);
    const QString refused = QStringLiteral("Oferta 1");
    QSqlQuery q;
    QVERIFY2(q.exec(QStringLiteral("CREATE EXCEPTION TST_FULL 'brak miejsca'")), qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("GRANT USAGE ON EXCEPTION TST_FULL TO USER %1").arg(m_login)),
             qPrintable(q.lastError().text()));
    const QStringList refusals{
        QStringLiteral("CREATE TRIGGER TST_NO_COPY FOR GV_MAIL_ITEMS BEFORE INSERT AS BEGIN IF (NEW.ID_GV_MAIL_DIR = 3 "
                       "AND NEW.SUBJECT = '%1') THEN EXCEPTION TST_FULL; END")
            .arg(refused),
        QStringLiteral("CREATE TRIGGER TST_NO_MARK FOR GV_MAIL_ITEMS BEFORE UPDATE AS BEGIN IF (NEW.SEND_CLAIM = -1 "
                       "AND OLD.SUBJECT = '%1') THEN EXCEPTION TST_FULL; END")
            .arg(refused)};
    for (const QString& sql : refusals)
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    auto endRefusals = [] {
        QSqlQuery d;
        d.exec(QStringLiteral("DROP TRIGGER TST_NO_COPY"));
        d.exec(QStringLiteral("DROP TRIGGER TST_NO_MARK"));
        d.exec(QStringLiteral("DROP EXCEPTION TST_FULL"));
    };
    auto mend = qScopeGuard(endRefusals);

    // The first program: every message goes, one of them is told as sent and not filed.
    qputenv("GV_MAILSEND_BOXES_EXPECTED", "1");
    const QByteArray first = runChild();
    qunsetenv("GV_MAILSEND_BOXES_EXPECTED");
    QVERIFY2(first.contains("\ndone\n") && !first.contains("\nexit "), first.constData());
    QVERIFY2(sentIds(first).size() == 3, first.constData());
    QCOMPARE(first.count("\nbox "), 1);
    QVERIFY2(first.contains("box Nie udało się zapisać wiadomości w folderze ,,wysłane''. | Wiadomość została "
                            "wysłana i nie zostanie wysłana ponownie"),
             first.constData());
    QCOMPARE(m_server->received().size(), 3);
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 1);

    if (refusalEnds) {
        mend.dismiss();
        endRefusals();
    }
    // The next program, after the first has ended: nothing goes twice.
    const QByteArray second = runChild();
    QVERIFY2(second.contains("\ndone\n") && !second.contains("\nexit "), second.constData());
    QVERIFY2(sentIds(second).isEmpty(), second.constData());
    QCOMPARE(m_server->received().size(), 3);
    if (!refusalEnds) {
        QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 1);
        mend.dismiss();
        endRefusals();
        GVMailer mailer;
        mailer.sendAll();
        QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending(), 60000);
        QCOMPARE(m_server->received().size(), 3);
    }
    // In the sent folder as a sent copy (opened in the viewer), nothing left claimed or remembered.
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 0);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 3 AND "
                                                   "DRAFT = 0 AND SEND_CLAIM IS NULL"))
                 .toInt(),
             3);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_SENDER")).toInt(), 0);
    const QStringList subjects = receivedSubjects();
    QCOMPARE(QSet<QString>(subjects.cbegin(), subjects.cend()).size(), 3);
}

QString tst_GVMailerOutbox::createLogin(const QString& login, bool tableRight, bool generatorRight)
{
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
    QSqlQuery q;
    if (!q.exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp")
                    .arg(login, GVSqlQuery::quote(password)))) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return QString();
    }
    const QString tableCondition = tableRight ? QString() : QStringLiteral(" AND RDB$RELATION_NAME <> 'GV_MAIL_SENDER'");
    const QString generatorCondition =
        generatorRight ? QString() : QStringLiteral(" AND UPPER(RDB$GENERATOR_NAME) <> 'GV_MAIL_SENDER_GEN'");
    if (!q.exec(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN "
                    "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0%2 INTO :N DO "
                    "EXECUTE STATEMENT 'GRANT ALL ON \"' || N || '\" TO USER %1'; "
                    "FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0%3 INTO :N DO "
                    "EXECUTE STATEMENT 'GRANT USAGE ON GENERATOR \"' || N || '\" TO USER %1'; "
                    "FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                    "EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE \"' || N || '\" TO USER %1'; END")
                    .arg(login, tableCondition, generatorCondition))) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return QString();
    }
    return password;
}

bool tst_GVMailerOutbox::connectAs(const QString& login, const QString& password)
{
    GVDbConnection::closeDefault();
    QString error;
    if (login.isEmpty()) {
        // The test server's administrator, as the test began.
        GVTestDatabase::useServer();
    } else {
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), login);
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), password);
    }
    if (!GVDbConnection::openDefault(m_database, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void tst_GVMailerOutbox::passWithoutSenderRightsSaysWhy_data()
{
    QTest::addColumn<bool>("tableRight");
    QTest::addColumn<bool>("generatorRight");
    QTest::newRow("no right on the generator") << true << false;
    QTest::newRow("no right on the table") << false << true;
    QTest::newRow("neither") << false << false;
}

// A program whose database login may not use GV_MAIL_SENDER or its generator cannot start a
// pass: it says once which rights are missing and how they are granted, sends nothing and keeps
// the outbox as it was.
void tst_GVMailerOutbox::passWithoutSenderRightsSaysWhy()
{
    QFETCH(bool, tableRight);
    QFETCH(bool, generatorRight);
    fillOutbox(3);
    const QString login = QStringLiteral("GV_NOSEND_%1%2").arg(int(tableRight)).arg(int(generatorRight));
    const QString password = createLogin(login, tableRight, generatorRight);
    QVERIFY(!password.isEmpty());
    QVERIFY(connectAs(login, password));
    auto administrator = qScopeGuard([this] { QVERIFY(connectAs(QString(), QString())); });
    {
        GVMailer mailer;
        QSignalSpy failed(&mailer, &GVMailer::mailSentError);
        QSignalSpy sent(&mailer, &GVMailer::mailSent);
        mailer.sendAll();
        QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending(), 60000);
        // Another pass is told again, once.
        mailer.sendAll();
        QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending(), 60000);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(sent.size(), 0);
        const QString text = failed.first().at(1).toString();
        QCOMPARE(failed.first().first().toInt(), -1);
        QVERIFY2(text.startsWith(QStringLiteral("Login bazy danych %1 nie ma uprawnień ").arg(login)), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("GRANT USAGE ON GENERATOR GV_MAIL_SENDER_gen TO USER ") + login),
                 !generatorRight);
        QCOMPARE(text.contains(QStringLiteral("GRANT ALL ON GV_MAIL_SENDER TO USER ") + login), !tableRight);
        QVERIFY2(text.contains(QStringLiteral("„Do wysłania”")), qPrintable(text));
    }
    administrator.dismiss();
    QVERIFY(connectAs(QString(), QString()));
    QCOMPARE(m_server->received().size(), 0);
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 3);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE SEND_CLAIM IS NOT NULL"))
                 .toInt(),
             0);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_SENDER")).toInt(), 0);
}

// As the user meets it: the mail list open, F9 pressed, and a login without the rights the
// outbox needs: one box says which rights and how they are granted, nothing is sent, nothing is
// lost.
void tst_GVMailerOutbox::sendReceiveWithoutSenderRightsTellsUser()
{
    const QString login = QStringLiteral("GV_NOSEND_APP");
    const QString password = createLogin(login, false, false);
    QVERIFY(!password.isEmpty());
    QString error;
    const QStringList units = LedgerHost::listedUnits(QStringLiteral("units/crm.xml"));
    const int ewa = LedgerHost::createUser(QStringLiteral("ewa"), units, &error);
    QVERIFY2(ewa > 0, qPrintable(error));
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET ID_GV_USERS = %1").arg(ewa)));
    QVERIFY(GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                 QStringLiteral("Czeka na prawa"), QByteArray(), QStringLiteral("Treść"), true, QString(),
                                 QString(), QDate::currentDate(), QTime::currentTime(), QString(), QString(),
                                 GVMailItemsUnit::Outbox, ewa, 0, 0, 0)
            > 0);
    GVDbConnection::closeDefault();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), m_database.section(QLatin1Char(':'), 1));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), login);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), password);
    int user = 0;
    GVAppWindow* app = GVUnitTestHost::start(QStringLiteral("ewa"), &user, &error);
    auto stop = qScopeGuard([this, app] {
        if (app) {
            LedgerHost::deleteOtherWindows(app);
            GVUnitTestHost::stop(app);
        }
        QVERIFY(connectAs(QString(), QString()));
        GVSession::setLoggedUserId(m_user);
    });
    QVERIFY2(app, qPrintable(error));
    QCOMPARE(user, ewa);
    auto* unit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    QVERIFY(unit);
    unit->showFindWindow();
    GVFindWindow* list = unit->findWindow();
    QVERIFY(list);
    QAction* f9 = nullptr;
    for (QAction* a : list->getQtMainWindow()->findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(Qt::Key_F9))
            f9 = a;
    }
    QVERIFY(f9);
    GVMessageBox::clearHistory();
    const auto sendingBoxes = [] {
        QStringList texts;
        for (const auto& box : GVMessageBox::history()) {
            // No POP3 server here: the receiving half of Send / Receive has its own complaint.
            if (!box.text.startsWith(QStringLiteral("Wystąpił błąd podczas odbierania.")))
                texts << box.text;
        }
        return texts;
    };
    const auto receivingTold = [] {
        for (const auto& box : GVMessageBox::history()) {
            if (box.text.startsWith(QStringLiteral("Wystąpił błąd podczas odbierania.")))
                return true;
        }
        return false;
    };
    f9->trigger();
    // Both halves have ended once each has told its complaint: nothing of this pass is left to
    // reach the next test.
    QTRY_VERIFY_WITH_TIMEOUT(!sendingBoxes().isEmpty() && !unit->mailer()->isSending() && receivingTold(), 60000);
    QCoreApplication::processEvents();
    const QStringList boxes = sendingBoxes();
    QCOMPARE(boxes.size(), 1);
    const QString text = boxes.first();
    QVERIFY2(text.startsWith(QStringLiteral("Wystąpił błąd podczas wysyłania. Login bazy danych %1 nie ma uprawnień "
                                            "do generatora GV_MAIL_SENDER_gen ani do tabeli GV_MAIL_SENDER")
                                 .arg(login)),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("TO USER %1).").arg(login)), qPrintable(text));
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(m_server->received().size(), 0);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 "
                                                   "AND SEND_CLAIM IS NULL AND DRAFT = 1"))
                 .toInt(),
             1);
    // Ended as the program ends: the mail unit's threads let go of their connections with it, and
    // nothing of this program is left on the server for the client library to shut down under.
    stop.dismiss();
    GVUnitTestHost::stop(app);
    QVERIFY(connectAs(QString(), QString()));
    GVSession::setLoggedUserId(m_user);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                                   "AND MON$REMOTE_PID = %1")
                                        .arg(QCoreApplication::applicationPid()))
                 .toInt(),
             1);
}

// A message whose account was deleted (an older database's row, unchecked) is refused by the first
// pass that meets it, whichever program runs it (here the second, under its own login), and told
// there once; later passes of this program, started anew, and of the other again pass over it
// without a word, while every other message goes.
void tst_GVMailerOutbox::messageWithoutAccountToldByOneProgramOnce()
{
    int gone = -1;
    {
        // Its statement's own transaction ends with it: committed before a message may name it.
        QSqlQuery q;
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND) VALUES (%1, "
                                       "'stare@przyklad.pl', '%2') RETURNING ID")
                            .arg(m_user)
                            .arg(m_server->address()))
                     && q.next(),
                 qPrintable(q.lastError().text()));
        gone = q.value(0).toInt();
    }
    QSqlQuery q;
    fillOutbox(2);
    const int bad = GVMailer::insertMail(gone, QStringLiteral("stare@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                         QStringLiteral("Bez konta"), QByteArray(), QStringLiteral("Treść"), true,
                                         QString(), QString(), QDate::currentDate(), QTime::currentTime(), QString(),
                                         QString(), GVMailItemsUnit::Outbox, m_user, 0, 0, 0);
    QVERIFY(bad > 0);
    fillOutbox(1);
    // An older database's row, whose reference the database does not check: its account could be
    // deleted under it.
    QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"),
                                             QStringLiteral("ID = %1").arg(bad)));
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(gone)), qPrintable(q.lastError().text()));

    // The other program tells it (its only failure ends it with a non-zero status) and sends the rest.
    const QByteArray first = runChild();
    QVERIFY2(first.contains("\ndone\n"), first.constData());
    QCOMPARE(first.count(QByteArray("mailsend_child: ") + QByteArray::number(bad) + ": Wiadomość „Bez konta” do "
                                                                                   "jan@przyklad.pl nie zostanie wysłana: "
                                                                                   "jej konto pocztowe zostało usunięte"),
             1);
    QCOMPARE(first.count("mailsend_child: "), 1);
    QCOMPARE(sentIds(first).size(), 3);
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 1);

    // This program, started after it: a new message goes, the refused one is not told again.
    fillOutbox(1);
    {
        GVMailer mailer;
        QSignalSpy failed(&mailer, &GVMailer::mailSentError);
        QSignalSpy sent(&mailer, &GVMailer::mailSent);
        mailer.sendAll();
        QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending(), 60000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    }
    // Nor by the other program once more.
    fillOutbox(1);
    const QByteArray second = runChild();
    QVERIFY2(second.contains("\ndone\n") && !second.contains("\nexit ") && !second.contains("mailsend_child: "),
             second.constData());
    QCOMPARE(sentIds(second).size(), 1);
    QCOMPARE(m_server->received().size(), 5);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2")).toInt(), bad);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_SENDER")).toInt(), 0);
}

GV_TEST_MAIN(tst_GVMailerOutbox)
#include "tst_gvmaileroutbox.moc"
