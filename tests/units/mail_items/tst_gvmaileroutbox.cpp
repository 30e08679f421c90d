#include "gvdbconnection.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvsession.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>

// One outbox drained by two programs on one server database, each its own process (the second is
// mailsend_child), and one of them killed with SIGKILL while it sends: every message reaches the
// server, none twice while both run, at most one twice after the kill, and none is lost.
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

private:
    // Messages of GV_MAIL_ITEMS in a folder.
    static int inFolder(int folder);
    void fillOutbox(int count);
    bool startChild(QProcess& child);
    QStringList receivedSubjects() const;

    QString m_database;
    const int m_user = 7;
    GVTestSmtpServer* m_server = nullptr;
    int m_account = -1;
};

int tst_GVMailerOutbox::inFolder(int folder)
{
    return GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = %1").arg(folder))
        .toInt();
}

void tst_GVMailerOutbox::initTestCase()
{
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
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    m_account = GVTestDatabase::scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT")).toInt();
    GVMessageBox::clearHistory();
}

void tst_GVMailerOutbox::cleanup()
{
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS"));
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT"));
    delete m_server;
    m_server = nullptr;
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

bool tst_GVMailerOutbox::startChild(QProcess& child)
{
    child.setProgram(QStringLiteral(GV_MAILSEND_CHILD));
    child.setArguments({m_database, QString::number(m_user)});
    child.setStandardInputFile(QProcess::nullDevice());
    child.start();
    return child.waitForStarted();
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

// The case: both programs press "Wyślij / Odbierz" on one outbox.
void tst_GVMailerOutbox::twoProgramsSendEachMessageOnce()
{
    const int count = 60;
    fillOutbox(count);
    QProcess child;
    QVERIFY(startChild(child));
    GVMailer mailer;
    QSignalSpy failed(&mailer, &GVMailer::mailSentError);
    mailer.sendAll();
    QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending() && child.state() == QProcess::NotRunning, 120000);
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(output.contains("done"), output.constData());
    QCOMPARE(failed.size(), 0);
    QVERIFY(GVMessageBox::history().isEmpty());
    const QStringList subjects = receivedSubjects();
    QCOMPARE(subjects.size(), count);
    QCOMPARE(QSet<QString>(subjects.cbegin(), subjects.cend()).size(), count);
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 0);
    QCOMPARE(inFolder(GVMailItemsUnit::Sent), count);
}

// A program killed while it sends: the message it had claimed is taken by the next pass, so
// nothing stays behind; a message the server took but the killed program had not filed yet may
// go a second time, but only that one.
void tst_GVMailerOutbox::killedSenderLosesNothing()
{
    const int count = 40;
    fillOutbox(count);
    QProcess child;
    QVERIFY(startChild(child));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->received().size() >= 5 || child.state() != QProcess::Running, 60000);
    QCOMPARE(child.state(), QProcess::Running);
    const qint64 pid = child.processId();
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    // The server has let go of the killed program's connection, as it does on its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid))
                .toInt()
            == 0,
        60000);
    QVERIFY(inFolder(GVMailItemsUnit::Outbox) > 0);

    GVMailer mailer;
    mailer.sendAll();
    QTRY_VERIFY_WITH_TIMEOUT(!mailer.isSending(), 120000);
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(inFolder(GVMailItemsUnit::Outbox), 0);
    QCOMPARE(inFolder(GVMailItemsUnit::Sent), count);
    const QStringList subjects = receivedSubjects();
    QCOMPARE(QSet<QString>(subjects.cbegin(), subjects.cend()).size(), count);
    QVERIFY2(subjects.size() <= count + 1, qPrintable(QString::number(subjects.size())));
}

GV_TEST_MAIN(tst_GVMailerOutbox)
#include "tst_gvmaileroutbox.moc"
