#include "gvdbconnection.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestscriptedsmtpserver.h"
#include "ledgerhost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
constexpr int kPrograms = 6;
constexpr int kSaves = 3;
constexpr int kMessages = 200;
// Far more than a busy machine needs for a start, the saves and a mail pass, or for the way out.
constexpr int kLimitMs = 180000;
} // namespace

// Several users' programs on one server database (ledger_sharing, the host's own start and end):
// their saves of one contractor meet each other, each runs a Send / Receive pass, and every one
// of them ends with status 0, round after round; what they saved stays.
class tst_LedgerSharing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyProgramEndsCleanly_data();
    void everyProgramEndsCleanly();
    void queryLeftOpenEndsCleanly();
    void quitDuringSendFilesMessageServerHas();

private:
    struct Program
    {
        QProcess process;
        QByteArray output;
        QString mode = QStringLiteral("during");
        int saves = kSaves;
        qint64 pid = 0;
    };
    void start(Program& p);
    // A program a failed check left running goes with the test.
    static void killIfRunning(Program& p);
    // Reads what the programs say until each has said word (or ended, or the limit passed).
    static bool waitForWord(std::vector<std::unique_ptr<Program>>& programs, const QByteArray& word,
                            const QDeadlineTimer& limit);
    // What a program said last and how it ended, for a failure message: the programs that did
    // not end well, or all of them.
    static QByteArray report(const std::vector<std::unique_ptr<Program>>& programs);

    std::unique_ptr<GVTestDatabase> m_db;
    QTemporaryDir m_home{GVTestEnv::tempPath() + QStringLiteral("/home-XXXXXX")};
    int m_user = 0;
    int m_contractor = 0;
    int m_city = 0;
};


void tst_LedgerSharing::initTestCase()
{
    QString host;
    if (!GVTestDatabase::useServer(&host))
        QSKIP("several programs share a database only on a server (the \"server\" label)");
    m_db = std::make_unique<GVTestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QString error;
    m_user = LedgerHost::createUser(QStringLiteral("anna"), LedgerHost::listedUnits(QStringLiteral("units/crm.xml")),
                                    &error);
    QVERIFY2(m_user > 0, qPrintable(error));
    QSqlQuery q;
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Wspólnowo') RETURNING ID")) && q.next(),
             qPrintable(q.lastError().text()));
    m_city = q.value(0).toInt();
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('WSPOLNY', 'Wspólny') "
                                   "RETURNING ID"))
                 && q.next(),
             qPrintable(q.lastError().text()));
    m_contractor = q.value(0).toInt();
    q.finish();
    // The programs' own settings: the server, the database, the account and the user.
    QSettings settings(m_home.path() + QStringLiteral("/config/Gorvane/GVCRM.ini"), QSettings::IniFormat);
    const QString root = GVSettings::root();
    settings.setValue(root + QStringLiteral("SETTINGS:DATABASE_HOST"), host);
    settings.setValue(root + QStringLiteral("SETTINGS:DATABASE_PATH"), m_db->file());
    settings.setValue(root + QStringLiteral("SETTINGS:DB_ADMIN_USER"), GVDbConnection::adminUser());
    settings.setValue(root + QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), GVDbConnection::adminPassword());
    settings.setValue(root + QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("anna"));
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void tst_LedgerSharing::start(Program& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.process.setProcessEnvironment(env);
    p.process.setWorkingDirectory(GVTestEnv::runDir());
    p.process.start(QStringLiteral(GV_SHARING_PROGRAM),
                    {QString::number(m_contractor), QString::number(m_city), QString::number(p.saves),
                     p.mode});
    p.pid = p.process.processId();
}

bool tst_LedgerSharing::waitForWord(std::vector<std::unique_ptr<Program>>& programs, const QByteArray& word,
                                    const QDeadlineTimer& limit)
{
    const QByteArray line = word + '\n';
    for (;;) {
        bool all = true;
        for (auto& p : programs) {
            p->output += p->process.readAllStandardOutput() + p->process.readAllStandardError();
            if (p->output.contains(line))
                continue;
            if (p->process.state() == QProcess::NotRunning)
                return false;
            all = false;
        }
        if (all)
            return true;
        if (limit.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

void tst_LedgerSharing::killIfRunning(Program& p)
{
    if (p.process.state() != QProcess::NotRunning) {
        p.process.kill();
        p.process.waitForFinished(-1);
    }
}

QByteArray tst_LedgerSharing::report(const std::vector<std::unique_ptr<Program>>& programs)
{
    const auto endedWell = [](const Program& p) {
        return p.process.state() == QProcess::NotRunning && p.process.exitStatus() == QProcess::NormalExit
               && p.process.exitCode() == 0;
    };
    const bool anyBad = std::any_of(programs.cbegin(), programs.cend(), [&](const auto& p) { return !endedWell(*p); });
    QByteArray text;
    for (const auto& p : programs) {
        if (anyBad && endedWell(*p))
            continue;
        text += "--- program " + QByteArray::number(p->pid);
        if (p->process.state() != QProcess::NotRunning)
            text += ": still running";
        else if (p->process.exitStatus() == QProcess::CrashExit)
            text += ": ended by signal " + QByteArray::number(p->process.exitCode());
        else
            text += ": exit code " + QByteArray::number(p->process.exitCode());
        text += '\n' + GVTestEnv::outputEnd(p->output) + '\n';
    }
    return text;
}

void tst_LedgerSharing::everyProgramEndsCleanly_data()
{
    QTest::addColumn<int>("round");
    QTest::newRow("first round") << 1;
    QTest::newRow("second round") << 2;
    QTest::newRow("third round") << 3;
    QTest::newRow("fourth round") << 4;
}

void tst_LedgerSharing::everyProgramEndsCleanly()
{
    // Work for the passes: messages of the user's outbox that name no account, each told once by
    // the pass that takes it and left in the outbox.
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, SENDER, RCPT, SUBJECT, BODY, ID_GV_MAIL_DIR, "
                             "DRAFT) VALUES (?, 'anna@przyklad.pl', 'jan@przyklad.pl', ?, 'Treść', 2, 0)"));
    for (int i = 0; i < kMessages; ++i) {
        q.addBindValue(m_user);
        q.addBindValue(QStringLiteral("Oferta %1").arg(i));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Most of them end while their pass still runs, the others once it is over.
    std::vector<std::unique_ptr<Program>> programs;
    for (int i = 0; i < kPrograms; ++i) {
        programs.push_back(std::make_unique<Program>());
        if (i % 3 == 2)
            programs.back()->mode = QStringLiteral("after");
        start(*programs.back());
    }
    auto stop = qScopeGuard([&programs] {
        for (auto& p : programs) {
            if (p->process.state() != QProcess::NotRunning) {
                p->process.kill();
                p->process.waitForFinished(-1);
            }
        }
    });
    const QDeadlineTimer limit(kLimitMs);
    // All of them started before any saves, so that the saves meet.
    QVERIFY2(waitForWord(programs, "ready", limit), report(programs).constData());
    for (auto& p : programs) {
        p->process.write("go\n");
        p->process.closeWriteChannel();
    }
    QVERIFY2(waitForWord(programs, "quitting", limit), report(programs).constData());
    for (auto& p : programs) {
        const bool ended = p->process.state() == QProcess::NotRunning
                           || p->process.waitForFinished(int(qMax<qint64>(limit.remainingTime(), 1)));
        p->output += p->process.readAllStandardOutput() + p->process.readAllStandardError();
        QVERIFY2(ended, report(programs).constData());
    }
    int saved = 0;
    for (auto& p : programs) {
        QVERIFY2(p->process.exitStatus() == QProcess::NormalExit && p->process.exitCode() == 0,
                 report(programs).constData());
        QVERIFY2(p->output.contains("mailing\n"), report(programs).constData());
        QVERIFY2(p->mode != QLatin1String("after") || p->output.contains("mailed\n"), report(programs).constData());
        saved += int(p->output.count("saved\n"));
    }
    // Somebody's save stands, with the city chosen.
    QVERIFY2(saved > 0, report(programs).constData());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT ID_GV_CITY FROM GV_CONTRACTOR WHERE ID = %1")
                                        .arg(m_contractor))
                 .toInt(),
             m_city);
    QVERIFY(!GVTestDatabase::scalar(QStringLiteral("SELECT PHONE1 FROM GV_CONTRACTOR WHERE ID = %1")
                                        .arg(m_contractor))
                 .toString()
                 .isEmpty());
}

// A query object that outlived the connection holds a transaction of its own on the server, and
// the connection cannot detach: the program still ends with status 0, and says why it could not
// close the connection.
void tst_LedgerSharing::queryLeftOpenEndsCleanly()
{
    std::vector<std::unique_ptr<Program>> programs;
    programs.push_back(std::make_unique<Program>());
    programs.back()->mode = QStringLiteral("leak");
    start(*programs.back());
    Program& p = *programs.back();
    auto stop = qScopeGuard([&p] { killIfRunning(p); });
    const QDeadlineTimer limit(kLimitMs);
    QVERIFY2(waitForWord(programs, "ready", limit), report(programs).constData());
    p.process.write("go\n");
    p.process.closeWriteChannel();
    const bool ended = p.process.waitForFinished(int(qMax<qint64>(limit.remainingTime(), 1)));
    p.output += p.process.readAllStandardOutput() + p.process.readAllStandardError();
    QVERIFY2(ended, report(programs).constData());
    QVERIFY2(p.process.exitStatus() == QProcess::NormalExit && p.process.exitCode() == 0, report(programs).constData());
    QVERIFY2(p.output.contains("could not be closed"), report(programs).constData());
}

// A user quits while a server slow to answer has the whole text of a Send / Receive pass's second
// message (its final dot came, its answer is held until the program says it waits for it): the
// host's own end waits for the answer and files the message; the rest stay in the outbox,
// claimed by nobody, and the next program's pass sends them: each message reaches the server once.
void tst_LedgerSharing::quitDuringSendFilesMessageServerHas()
{
    GVTestScriptedSmtpServer server;
    server.holdAnswer(2, "250 2.0.0 OK queued");
    QVERIFY(server.start());
    int textsEnded = 0;
    connect(&server, &GVTestScriptedSmtpServer::textEnded, this, [&textsEnded](int text) { textsEnded = text; });
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS")));
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE) "
                             "VALUES (?, 'anna@przyklad.pl', ?, '127.0.0.1:1') RETURNING ID"));
    q.addBindValue(m_user);
    q.addBindValue(server.address());
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    const int account = q.value(0).toInt();
    q.finish();
    auto removeAccount = qScopeGuard([account] {
        QSqlQuery d;
        d.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS"));
        d.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(account));
    });
    const QStringList subjects{QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Trzecia"),
                               QStringLiteral("Czwarta")};
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, ID_GV_MAIL_ACCOUNT, SENDER, RCPT, SUBJECT, BODY, "
                             "ID_GV_MAIL_DIR, DRAFT) VALUES (?, ?, 'anna@przyklad.pl', 'jan@przyklad.pl', ?, 'Treść', "
                             "2, 0)"));
    for (const QString& subject : subjects) {
        q.addBindValue(m_user);
        q.addBindValue(account);
        q.addBindValue(subject);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    const auto column = [](const QString& sql) {
        QStringList values;
        QSqlQuery rows;
        if (rows.exec(sql)) {
            while (rows.next())
                values << rows.value(0).toString();
        }
        return values;
    };
    const auto receivedSubjects = [&server] {
        QStringList got;
        for (const auto& r : server.received()) {
            const QByteArray& data = r.data;
            const qsizetype at = data.indexOf("Subject: ");
            got << QString::fromUtf8(data.mid(at + 9, data.indexOf("\r\n", at) - at - 9));
        }
        return got;
    };

    for (const QString& mode : {QStringLiteral("word"), QStringLiteral("after")}) {
        std::vector<std::unique_ptr<Program>> programs;
        programs.push_back(std::make_unique<Program>());
        Program& p = *programs.back();
        p.mode = mode;
        p.saves = 0;
        start(p);
        auto stop = qScopeGuard([&p] { killIfRunning(p); });
        const QDeadlineTimer limit(kLimitMs);
        QVERIFY2(waitForWord(programs, "ready", limit), report(programs).constData());
        p.process.write("go\n");
        if (mode == QLatin1String("word")) {
            QVERIFY2(waitForWord(programs, "mailing", limit), report(programs).constData());
            while (textsEnded < 2 && !limit.hasExpired() && p.process.state() == QProcess::Running)
                QTest::qWait(20);
            QVERIFY2(textsEnded >= 2, report(programs).constData());
            p.process.write("quit\n");
            // The answer goes once the ending program says it waits for it.
            while (!p.output.contains("waiting for its answer") && !limit.hasExpired()
                   && p.process.state() == QProcess::Running) {
                QTest::qWait(20);
                p.output += p.process.readAllStandardOutput() + p.process.readAllStandardError();
            }
            server.releaseAnswer();
        }
        p.process.closeWriteChannel();
        while (p.process.state() != QProcess::NotRunning && !limit.hasExpired()) {
            QTest::qWait(20);
            p.output += p.process.readAllStandardOutput() + p.process.readAllStandardError();
        }
        p.output += p.process.readAllStandardOutput() + p.process.readAllStandardError();
        QVERIFY2(p.process.state() == QProcess::NotRunning && p.process.exitStatus() == QProcess::NormalExit
                     && p.process.exitCode() == 0,
                 report(programs).constData());
        if (mode == QLatin1String("word")) {
            QCOMPARE(receivedSubjects(), subjects.mid(0, 2));
            QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 3 ORDER BY ID")),
                     subjects.mid(0, 2));
            QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 AND SEND_CLAIM "
                                           "IS NULL ORDER BY ID")),
                     subjects.mid(2));
            // The answer came as the program waited for it, not before.
            QVERIFY2(p.output.contains("waiting for its answer"), report(programs).constData());
        }
    }
    QStringList got = receivedSubjects();
    std::sort(got.begin(), got.end());
    QStringList expected = subjects;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(got, expected);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2")).toInt(),
             0);
}

GV_TEST_MAIN(tst_LedgerSharing)
#include "tst_ledgersharing.moc"
