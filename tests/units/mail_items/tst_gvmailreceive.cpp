#include "gvappwindow.h"
#include "gvbackup.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestscriptedpop3server.h"
#include "gvotherprogram.h"
#include "gvunittesthost.h"

#include "../../backup/waitdialoganswerer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>
#include <cstdio>

// Receiving through the mail unit from a scripted POP3 server: whatever happens to the program,
// its settings file or its database, every message on the server is stored exactly once.
class tst_GVMailReceive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void killedRoundStoresEachMessageOnce_data();
    void killedRoundStoresEachMessageOnce();
    void restoredBackupFetchesLaterMailAgain();
    void secondSettingsFileStoresNothingTwice();
    void nameAppearingLaterStoresNothingTwice();
    void settingsListCarriedOverOnce_data();
    void settingsListCarriedOverOnce();
    void recordForgetsWhatTheServerNoLongerHolds();
    void messagesSharingOneNameAreEachStoredOnce_data();
    void messagesSharingOneNameAreEachStoredOnce();
    void messageListedAgainIsNotStoredTwice_data();
    void messageListedAgainIsNotStoredTwice();
    void messageStoredByAnotherProgramIsNoFailure();
    void deletedAccountKeepsNothing_data();
    void deletedAccountKeepsNothing();

private:
    GVMailItemsUnit* unit() const;
    int addAccount(int port, const QString& address = QStringLiteral("ewa@przyklad.pl"));
    bool receive();
    int receivedFrom(GVTestScriptedPop3Server& peer, int count);

    GVAppWindow* m_app = nullptr;
    int m_user = 0;
};

namespace {

const char* const Password = "Pocztowe#Haslo9";

QByteArray message(int n)
{
    return "From: Jan Kowalczyk <jan@elektroserw.pl>\nTo: ewa@przyklad.pl\nSubject: Zamowienie "
           + QByteArray::number(n) + "\nDate: Mon, 1 Jun 2026 09:15:00 +0200\nMessage-ID: <m" + QByteArray::number(n)
           + "@elektroserw.pl>\nContent-Type: text/plain; charset=UTF-8\n\nProsz\xc4\x99 o potwierdzenie zam\xc3\xb3wienia "
           + QByteArray::number(n) + ".\n";
}

QList<QByteArray> messages(int from, int to)
{
    QList<QByteArray> out;
    for (int n = from; n <= to; ++n)
        out << message(n);
    return out;
}

int scalar(const QString& sql)
{
    const QVariant v = GVUnitTestHost::scalar(sql);
    return v.isValid() ? v.toInt() : -999;
}

// The subjects stored under an account, each as often as it was stored.
QStringList subjects(int account, const QSqlDatabase& db = QSqlDatabase::database())
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_ACCOUNT = ? ORDER BY SUBJECT"));
    q.addBindValue(account);
    QStringList out;
    if (!q.exec())
        return {q.lastError().text()};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList expectedSubjects(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QStringLiteral("Zamowienie %1").arg(n);
    out.sort();
    return out;
}

// By default until done: what is waited for also ends when the peer or child ends.
bool waitFor(const std::function<bool()>& done, int ms = -1)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Child mode of the kill test: the program on the given database receives from the given port
// once, as the user's "Wyślij / Odbierz" does, and says when it starts and when it is done.
int receiveChild()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), qEnvironmentVariable("GV_RECEIVE_DATABASE"));
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    int user = 0;
    QString error;
    GVAppWindow* app = GVUnitTestHost::start(QStringLiteral("ewa"), &user, &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    auto* unit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    const QString host = QStringLiteral("127.0.0.1:") + qEnvironmentVariable("GV_RECEIVE_PORT");
    // Every run of the program receives for the same account, the only one of the database: an
    // account of an earlier case goes with the messages it received (the database keeps an account
    // that messages name).
    QSqlQuery q;
    for (const char* sql : {"DELETE FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_ACCOUNT IN (SELECT ID FROM GV_MAIL_ACCOUNT "
                            "WHERE HOST_NAME_RECEIVE <> ?)",
                            "DELETE FROM GV_MAIL_ACCOUNT WHERE HOST_NAME_RECEIVE <> ?"}) {
        q.prepare(QLatin1String(sql));
        q.addBindValue(host);
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 3;
        }
    }
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                             "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) SELECT ?, "
                             "'ewa@przyklad.pl', '127.0.0.1:1', ?, 'ewa', ?, 1 FROM RDB$DATABASE WHERE NOT EXISTS "
                             "(SELECT 1 FROM GV_MAIL_ACCOUNT WHERE HOST_NAME_RECEIVE = ?)"));
    q.addBindValue(user);
    q.addBindValue(host);
    q.addBindValue(QLatin1String(Password));
    q.addBindValue(host);
    if (!q.exec() || !unit) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 3;
    }
    unit->updateServers();
    // What the account holds after the round, as "stored <messages> <different subjects>".
    QObject::connect(unit->mailer(), &GVMailer::updateGui, [&host] {
        QSqlQuery stored;
        stored.prepare(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT M.SUBJECT) FROM GV_MAIL_ITEMS M JOIN "
                                      "GV_MAIL_ACCOUNT A ON A.ID = M.ID_GV_MAIL_ACCOUNT WHERE A.HOST_NAME_RECEIVE = ?"));
        stored.addBindValue(host);
        if (stored.exec() && stored.next())
            std::printf("stored %d %d\n", stored.value(0).toInt(), stored.value(1).toInt());
        std::puts("done");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    std::puts("receiving");
    std::fflush(stdout);
    unit->onReceive();
    const int rc = QCoreApplication::exec();
    GVUnitTestHost::stop(app);
    return rc;
}

// The kill test's program, on its own database, told by the parent's event loop.
class ReceivingChild
{
public:
    ReceivingChild(const QString& database, int port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GV_RECEIVE_DATABASE"), database);
        env.insert(QStringLiteral("GV_RECEIVE_PORT"), QString::number(port));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        m_process.waitForStarted();
    }
    ~ReceivingChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool saw(const QByteArray& line)
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.contains('\n' + line + '\n');
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
    bool finished() { return waitFor([this] { return m_process.state() == QProcess::NotRunning; }); }
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

GVMailItemsUnit* tst_GVMailReceive::unit() const
{
    return qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

int tst_GVMailReceive::addAccount(int port, const QString& address)
{
    const int id = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                       "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) VALUES (%1, '%4', "
                       "'127.0.0.1:1', '127.0.0.1:%2', 'ewa', '%3', 1)")
            .arg(m_user)
            .arg(port)
            .arg(QLatin1String(Password), address));
    unit()->updateServers();
    return id;
}

// One "Wyślij / Odbierz" of the user's accounts, until the lists are told to refresh.
bool tst_GVMailReceive::receive()
{
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    unit()->onReceive();
    return waitFor([&gui] { return !gui.isEmpty(); }, 30000);
}

// The peer started with messages 1..count, and an account that received them: its id, or -1.
int tst_GVMailReceive::receivedFrom(GVTestScriptedPop3Server& peer, int count)
{
    peer.setMessages(messages(1, count));
    if (!peer.start(QStringLiteral("ewa"), QLatin1String(Password)))
        return -1;
    const int account = addAccount(peer.port());
    if (!receive() || subjects(account) != expectedSubjects(1, count))
        return -1;
    return account;
}

void tst_GVMailReceive::initTestCase()
{
    // The database work of the mail threads stays on their own connections.
    GVTestEnv::failOnForeignConnections();
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(unit());
}

void tst_GVMailReceive::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVMailReceive::cleanup()
{
    QString error;
    const bool emptied =
        GVTestDatabase::emptyTables({QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_ACCOUNT")}, &error);
    unit()->updateServers();
    QVERIFY2(emptied, qPrintable(error));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    GVMessageBox::clearHistory();
}

void tst_GVMailReceive::killedRoundStoresEachMessageOnce_data()
{
    QTest::addColumn<int>("stallAt");       // the server stops answering at this message (0: never)
    QTest::addColumn<int>("killAtRetr");
    QTest::addColumn<int>("waitMs");        // between reaching that RETR and the kill
    QTest::newRow("killed while messages flow") << 0 << 100 << 0;
    QTest::newRow("killed while the fetched messages are stored") << 181 << 181 << 0;
    QTest::newRow("killed after the fetched messages were stored") << 181 << 181 << 1500;
}

void tst_GVMailReceive::killedRoundStoresEachMessageOnce()
{
    // The program is killed (SIGKILL) in the middle of a round of 300 messages and started again:
    // each message is in the inbox once, none lost.
    QFETCH(int, stallAt);
    QFETCH(int, killAtRetr);
    QFETCH(int, waitMs);
    const QString database = GVTestEnv::tempPath() + QStringLiteral("/killed/gv.fdb");
    QDir().mkpath(QFileInfo(database).path());
    GVTestScriptedPop3Server peer;
    peer.setMessages(messages(1, 300));
    peer.setStallInRetr(stallAt > 0, stallAt);
    QVERIFY(peer.start(QStringLiteral("ewa"), QLatin1String(Password)));
    {
        ReceivingChild killed(database, peer.port());
        QVERIFY2(waitFor([&] { return peer.count(QStringLiteral("RETR")) >= killAtRetr || !killed.running(); }),
                 killed.output().constData());
        if (waitMs > 0)
            QTest::qWait(waitMs);
        QVERIFY2(killed.running() && !killed.saw("done"), killed.output().right(3000).constData());
        killed.killHard();
    }
    peer.setStallInRetr(false);
    ReceivingChild again(database, peer.port());
    QVERIFY2(waitFor([&again] { return again.saw("done") || !again.running(); }), again.output().constData());
    QVERIFY2(again.saw("stored 300 300"), again.output().right(3000).constData());
    QVERIFY(again.finished());
}

void tst_GVMailReceive::restoredBackupFetchesLaterMailAgain()
{
    // M1-M3 received, backed up, M4 received, the backup restored: the next round fetches M4
    // again, and nothing is stored twice.
    GVTestScriptedPop3Server peer;
    const int account = receivedFrom(peer, 3);
    QVERIFY(account > 0);

    WaitDialogAnswerer user;
    GVBackup backup;
    const QString name = GVTestEnv::tempPath() + QStringLiteral("/przed-m4");
    const QString database = GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    backup.doBackup(name, database);
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));

    peer.setMessages(messages(1, 4));
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 4));

    QVERIFY(backup.restoreBackup(name + QStringLiteral(".bak"), database));
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    GVMessageBox::clearHistory();
    QCOMPARE(subjects(account), expectedSubjects(1, 3));

    const int retrBefore = peer.count(QStringLiteral("RETR"));
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 4));
    QCOMPARE(peer.count(QStringLiteral("RETR")), retrBefore + 1);
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 4));
}

void tst_GVMailReceive::secondSettingsFileStoresNothingTwice()
{
    // The same account from another settings file (another computer on the same database, a new
    // user profile) knows what the first received.
    GVTestScriptedPop3Server peer;
    const int account = receivedFrom(peer, 3);
    QVERIFY(account > 0);

    const QString database = GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    const QString first = GVTestEnv::tempPath() + QStringLiteral("/settings");
    const QString second = GVTestEnv::tempPath() + QStringLiteral("/settings-drugi");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, second);
    const auto back = qScopeGuard([&first] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, first); });
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), database);
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    unit()->updateServers();
    peer.setMessages(messages(1, 4));
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 4));
    QCOMPARE(peer.count(QStringLiteral("RETR")), 4);
}

void tst_GVMailReceive::nameAppearingLaterStoresNothingTwice()
{
    // A server without UIDL that starts offering it: its messages are the ones received before,
    // recognised once by their text and then by their names, without downloading them again.
    GVTestScriptedPop3Server peer;
    peer.setUidl(false);
    const int account = receivedFrom(peer, 3);
    QVERIFY(account > 0);

    peer.setUidl(true);
    peer.setMessages(messages(1, 4));
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 4));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1 AND UIDL "
                                   "IS NOT NULL")
                        .arg(account)),
             4);
    const int retrBefore = peer.count(QStringLiteral("RETR"));
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 4));
    QCOMPARE(peer.count(QStringLiteral("RETR")), retrBefore);
}

void tst_GVMailReceive::settingsListCarriedOverOnce_data()
{
    QTest::addColumn<bool>("uidl");
    QTest::newRow("server names its messages") << true;
    QTest::newRow("server names none: digests") << false;
}

void tst_GVMailReceive::settingsListCarriedOverOnce()
{
    // The list a settings file holds from an earlier version is taken into the database at the
    // first round that finds it and removed from the file.
    QFETCH(bool, uidl);
    GVTestScriptedPop3Server peer;
    peer.setMessages(messages(1, 3));
    peer.setUidl(uidl);
    QVERIFY(peer.start(QStringLiteral("ewa"), QLatin1String(Password)));
    QStringList list;
    for (int n = 1; n <= 2; ++n) {
        QByteArray text = message(n);
        text.replace("\n", "\r\n");
        // As the server names it, or the digest of the text as it arrives (without its last break).
        list << (uidl ? QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex())
                      : QStringLiteral("msg:")
                            + QString::fromLatin1(
                                QCryptographicHash::hash(text.chopped(2), QCryptographicHash::Sha1).toHex()));
    }
    const QString key = QStringLiteral("/GVCRM/SETTINGS/MAIL:UIDL_")
                        + QString::fromLatin1(QCryptographicHash::hash(
                                                  QStringLiteral("ewa@127.0.0.1:%1").arg(peer.port()).toUtf8(),
                                                  QCryptographicHash::Sha1)
                                                  .toHex());
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("GV"), QStringLiteral("gvcrm-test"))
        .setValue(key, list);
    const int account = addAccount(peer.port());
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(3, 3));
    QVERIFY(!QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("GV"), QStringLiteral("gvcrm-test"))
                 .contains(key));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1").arg(account)),
             3);
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(3, 3));
}

void tst_GVMailReceive::recordForgetsWhatTheServerNoLongerHolds()
{
    // The record holds what the server holds, not all that ever came: a note the server stopped
    // listing goes after some weeks; a failed round changes nothing.
    GVTestScriptedPop3Server peer;
    const int account = receivedFrom(peer, 3);
    QVERIFY(account > 0);
    const QString noted = QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1").arg(account);
    const QString missing = noted + QStringLiteral(" AND MISSING_SINCE IS NOT NULL");
    QCOMPARE(scalar(noted), 3);
    peer.setMessages(messages(2, 3));
    peer.setPassRefusal("-ERR [IN-USE] skrzynka zajęta");
    QVERIFY(receive());
    QCOMPARE(GVMessageBox::history().size(), 1);
    GVMessageBox::clearHistory();
    QCOMPARE(scalar(noted), 3);
    QCOMPARE(scalar(missing), 0);
    peer.setPassRefusal(QByteArray());
    QVERIFY(receive());
    // Written after the round's end; the next round reads the record after it.
    QVERIFY(receive());
    QCOMPARE(scalar(noted), 3);
    QCOMPARE(scalar(missing), 1);
    // Weeks later the server still does not list it: its note goes.
    QSqlQuery age;
    QVERIFY(age.exec(QStringLiteral("UPDATE GV_MAIL_RECEIVED SET MISSING_SINCE = CURRENT_DATE - 60 "
                                    "WHERE MISSING_SINCE IS NOT NULL")));
    QVERIFY(receive());
    QVERIFY(receive());
    QCOMPARE(scalar(noted), 2);
    QCOMPARE(scalar(missing), 0);
    QCOMPARE(subjects(account), expectedSubjects(1, 3));
}

void tst_GVMailReceive::messagesSharingOneNameAreEachStoredOnce_data()
{
    QTest::addColumn<bool>("firstAlone");     // the first message was received before the others came
    QTest::newRow("all in one listing") << false;
    QTest::newRow("the name's first message received before") << true;
}

void tst_GVMailReceive::messagesSharingOneNameAreEachStoredOnce()
{
    // A server gives one UIDL to several messages: each is stored, once, round after round.
    QFETCH(bool, firstAlone);
    GVTestScriptedPop3Server peer;
    peer.setUids({"wspolna", "wspolna", "wspolna", "inna"});
    peer.setMessages(firstAlone ? messages(1, 1) : messages(1, 4));
    QVERIFY(peer.start(QStringLiteral("ewa"), QLatin1String(Password)));
    const int account = addAccount(peer.port());
    QVERIFY(receive());
    peer.setMessages(messages(1, 4));
    for (int round = 0; round < 3; ++round) {
        QVERIFY(receive());
        QCOMPARE(subjects(account), expectedSubjects(1, 4));
    }
}

void tst_GVMailReceive::messageListedAgainIsNotStoredTwice_data()
{
    QTest::addColumn<bool>("uidl");
    QTest::newRow("server names its messages") << true;
    QTest::newRow("server names none: digests") << false;
}

void tst_GVMailReceive::messageListedAgainIsNotStoredTwice()
{
    // A server leaves two messages out of a listing and lists them again later: nothing twice.
    QFETCH(bool, uidl);
    GVTestScriptedPop3Server peer;
    peer.setUidl(uidl);
    const int account = receivedFrom(peer, 5);
    QVERIFY(account > 0);
    peer.setHidden({4, 5});
    QVERIFY(receive());
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 5));
    peer.setHidden({});
    const int retrBefore = peer.count(QStringLiteral("RETR"));
    QVERIFY(receive());
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 5));
    if (uidl)
        QCOMPARE(peer.count(QStringLiteral("RETR")), retrBefore);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1 "
                                   "AND MISSING_SINCE IS NOT NULL").arg(account)),
             0);
}

void tst_GVMailReceive::messageStoredByAnotherProgramIsNoFailure()
{
    // Another program receiving the same account stores message 2 while this one does: its
    // transaction is still open when this program notes the message, and commits afterwards.
    // Each message is stored once and no warning says one was not stored.
    GVTestScriptedPop3Server peer;
    peer.setMessages(messages(1, 3));
    QVERIFY(peer.start(QStringLiteral("ewa"), QLatin1String(Password)));
    const int account = addAccount(peer.port());
    QByteArray text = message(2);
    text.replace("\n", "\r\n");
    const QString uid = QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(text.chopped(2), QCryptographicHash::Sha1).toHex());
    {
        GVOtherProgram program;
        QSqlDatabase& other = program.db();
        QVERIFY2(other.open(), qPrintable(other.lastError().text()));
        QVERIFY(other.transaction());
        QSqlQuery q(other);
        q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_MAIL_ACCOUNT, ID_GV_MAIL_DIR, SUBJECT) VALUES (?, 1, "
                                 "'Zamowienie 2')"));
        q.addBindValue(account);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.prepare(QStringLiteral("INSERT INTO GV_MAIL_RECEIVED (ID_GV_MAIL_ACCOUNT, UIDL, DIGEST) VALUES (?, ?, ?)"));
        q.addBindValue(account);
        q.addBindValue(uid);
        q.addBindValue(digest);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
        unit()->onReceive();
        // The other program commits once this one is writing the message's note (or is done).
        QVERIFY(waitFor([&gui] {
            return !gui.isEmpty()
                   || scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                            "MON$SQL_TEXT STARTING WITH 'INSERT INTO GV_MAIL_RECEIVED'"))
                          > 0;
        }));
        QVERIFY(other.commit());
        QVERIFY(waitFor([&gui] { return !gui.isEmpty(); }));
    }
    QCOMPARE(subjects(account), expectedSubjects(1, 3));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(receive());
    QCOMPARE(subjects(account), expectedSubjects(1, 3));
}

void tst_GVMailReceive::deletedAccountKeepsNothing_data()
{
    // Deleted before the round: its server hears nothing. Deleted once its round has begun (its
    // record read, its server being reached, on its client's own word): the database refuses its
    // messages.
    QTest::addColumn<bool>("whileFetching");
    QTest::addColumn<QString>("told");
    QTest::newRow("deleted before the round")
        << false
        << "Wystąpił błąd podczas odbierania. Konto pocztowe dzial@przyklad.pl zostało usunięte; poczta z niego nie "
           "została pobrana.";
    QTest::newRow("deleted while its mail is fetched")
        << true
        << "Wystąpił błąd podczas odbierania. Konto pocztowe dzial@przyklad.pl zostało usunięte w trakcie odbierania "
           "poczty; pobrane z niego wiadomości nie zostały zapisane i pozostają na serwerze.";
}

// An account another program deletes keeps nothing: no message is stored or noted as received for
// it (a restored account would fetch them again), the user is told once, in Polish, and the other
// account's mail comes as ever.
void tst_GVMailReceive::deletedAccountKeepsNothing()
{
    QFETCH(bool, whileFetching);
    QFETCH(QString, told);
    GVTestScriptedPop3Server gonePeer;
    GVTestScriptedPop3Server keptPeer;
    gonePeer.setMessages(messages(1, 3));
    keptPeer.setMessages(messages(4, 5));
    QVERIFY(gonePeer.start(QStringLiteral("ewa"), QLatin1String(Password)));
    QVERIFY(keptPeer.start(QStringLiteral("ewa"), QLatin1String(Password)));
    const int gone = addAccount(gonePeer.port(), QStringLiteral("dzial@przyklad.pl"));
    const int kept = addAccount(keptPeer.port());
    QVERIFY(gone > 0 && kept > 0);
    QString deleted;
    const auto deleteElsewhere = [&deleted, gone] {
        GVOtherProgram other;
        QSqlQuery q(other.db());
        deleted = q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(gone)) ? QStringLiteral("ok")
                                                                                                : q.lastError().text();
    };
    const QString reaching = QStringLiteral("Łączenie z serwerem");
    const QString port = QStringLiteral(":%1").arg(gonePeer.port());
    if (whileFetching) {
        connect(unit()->mailer(), &GVMailer::status, this, [&](const QString& text) {
            if (deleted.isEmpty() && text.startsWith(reaching) && text.endsWith(port))
                deleteElsewhere();
        });
    } else {
        deleteElsewhere();
    }
    auto quiet = qScopeGuard([this] { disconnect(unit()->mailer(), nullptr, this, nullptr); });
    // Each account's part of the round ends with its word to the lists.
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    unit()->onReceive();
    QVERIFY(waitFor([&gui] { return gui.size() >= 2; }, 30000));
    QCOMPARE(deleted, QStringLiteral("ok"));
    if (whileFetching)
        QVERIFY(gonePeer.count(QStringLiteral("RETR")) > 0);
    else
        QCOMPARE(gonePeer.sessions(), 0);
    QCOMPARE(subjects(gone), QStringList());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1").arg(gone)), 0);
    QCOMPARE(subjects(kept), expectedSubjects(4, 5));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text, told);
    GVMessageBox::clearHistory();
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    if (qEnvironmentVariableIsSet("GV_RECEIVE_DATABASE"))
        return receiveChild();
    tst_GVMailReceive tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}

#include "tst_gvmailreceive.moc"
