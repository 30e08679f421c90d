#include "gvdbconnection.h"
#include "gvsettings.h"
#include "gvtestenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>
#include <sys/types.h>

// The real ledger and run of the run tree, and a host program that holds unsaved work, on a demo
// database in a temporary folder: SIGTERM, SIGINT and SIGHUP end each of them cleanly and at once,
// also while the first start builds the database and while a start opens the existing one, the
// database keeps what was committed and nothing else, and the next ledger opens it.
class tst_LedgerShutdown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup()
    {
        m_ownLockFolder = false;
        m_ignoredSignal = 0;
    }
    void signalEndsProgram_data();
    void signalEndsProgram();
    void signalEndsProgramWithWorkOpen_data();
    void signalEndsProgramWithWorkOpen();
    void signalBeforeEventLoopEndsProgram();
    void quitByUserClosesEverything();
    void secondCopyEndsOnSignal_data();
    void secondCopyEndsOnSignal();
    void killedProgramLeavesNextStartFree_data();
    void killedProgramLeavesNextStartFree();
    void ignoredSignalLeavesStartAlone();

private:
    void start(QProcess& p, const QString& program, const QStringList& arguments = QStringList());
    // Waits until the program has started and taken over the shutdown signals.
    bool waitUntilRunning(QProcess& p, QByteArray* errors);
    // Waits until the program says it opens the existing database; with attached, further until
    // the engine holds the database file open.
    bool waitUntilOpening(QProcess& p, QByteArray* errors, bool attached);
    // Waits until the first start's build of the database applies its first update script.
    bool waitUntilBuilding(QProcess& p, QByteArray* errors);
    // Points the settings at a database file of the name that does not exist yet, until the
    // returned guard goes.
    auto useNewDatabase(const QString& name);
    bool waitUntilReady(QProcess& p, QByteArray* errors);
    // Sends the signal and checks the program ends cleanly; all it wrote to stderr in *written.
    void endWith(QProcess& p, int signo, QByteArray errors, QByteArray* written = nullptr);
    void signalInFirstBuildEndsProgram(const QString& programName, int signo);
    void signalWhileOpeningEndsProgram(const QString& programName, int signo, bool attached);
    void nextStartOpensDatabase();
    void nextStartBuildsDatabase();
    QVariant scalar(const QString& sql);

    QTemporaryDir m_home{GVTestEnv::tempPath() + QStringLiteral("/home-XXXXXX")};
    QTemporaryDir m_runtime{GVTestEnv::tempPath() + QStringLiteral("/runtime-XXXXXX")};
    bool m_ownLockFolder = false;
    // A signal the program is started with ignored, as a background job of a script is.
    int m_ignoredSignal = 0;
    QString m_database;
    QString m_name;
};

namespace {
// After the signal the program is waited for until it ends or this long has passed, far more than
// a busy machine needs for the way out: one that ignored the signal or waits for an answer to a
// box is killed instead of outliving the test.
constexpr int kEndingLimitMs = 120000;

QString program(const char* name)
{
    return GVTestEnv::runDir() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

void tst_LedgerShutdown::start(QProcess& p, const QString& programPath, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (m_ownLockFolder) {
        // As on a desktop: the engine's lock folder is left to the program.
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    }
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program's traces tell how far its start has come.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("gv.*.debug=true"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(GVTestEnv::runDir());
    // Started as from a desktop or a terminal, whatever this test inherited (a background job
    // ignores SIGINT, nohup SIGHUP).
    p.setChildProcessModifier([ignored = m_ignoredSignal] {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        if (ignored)
            std::signal(ignored, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    });
    p.start(programPath, arguments);
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
}

bool tst_LedgerShutdown::waitUntilRunning(QProcess& p, QByteArray* errors)
{
    // Starting up is waited for until the program answers or ends, however busy the machine.
    const QDeadlineTimer deadline(QDeadlineTimer::Forever);
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        *errors += p.readAllStandardError();
        // Every failure to start is reported on a "ledger: " line before its message box.
        if (errors->contains("ledger: "))
            return false;
        if (errors->contains(GVTestEnv::kLedgerRunning))
            return GVTestEnv::catchesSignal(p.processId(), SIGHUP);
        QTest::qWait(20);
    }
    *errors += p.readAllStandardError();
    return false;
}

bool tst_LedgerShutdown::waitUntilOpening(QProcess& p, QByteArray* errors, bool attached)
{
    const QString database = QFileInfo(m_database).canonicalFilePath();
    const QString openFiles = QStringLiteral("/proc/%1/fd").arg(p.processId());
    bool opening = false;
    const QDeadlineTimer deadline(QDeadlineTimer::Forever);
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        // Looked at as soon as it changes: the signal is to come while the engine attaches.
        p.setReadChannel(QProcess::StandardError);
        p.waitForReadyRead(1);
        *errors += p.readAllStandardError();
        if (errors->contains("ledger: "))
            return false;
        opening = opening || errors->contains(GVTestEnv::kLedgerOpening);
        if (opening && !attached)
            return true;
        if (opening) {
            const QFileInfoList files =
                QDir(openFiles).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& f : files) {
                if (f.symLinkTarget() == database)
                    return true;
            }
        }
    }
    *errors += p.readAllStandardError();
    return false;
}

bool tst_LedgerShutdown::waitUntilBuilding(QProcess& p, QByteArray* errors)
{
    // The schema updater's trace names each script as it begins to apply it.
    const QByteArray applying = ": applying updates/";
    const QDeadlineTimer deadline(QDeadlineTimer::Forever);
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        *errors += p.readAllStandardError();
        if (errors->contains("ledger: "))
            return false;
        if (errors->contains(applying))
            return true;
        // Built and moved in place without a word of it.
        if (QFile::exists(m_database))
            break;
        QTest::qWait(5);
    }
    *errors += p.readAllStandardError();
    return false;
}

auto tst_LedgerShutdown::useNewDatabase(const QString& name)
{
    const QString previous = m_database;
    m_database = m_home.path() + QStringLiteral("/db/") + name;
    QFile::remove(m_database);
    const QString key = GVSettings::root() + QStringLiteral("SETTINGS:DATABASE_PATH");
    const QString file = m_home.path() + QStringLiteral("/config/Gorvane/GVCRM.ini");
    QSettings(file, QSettings::IniFormat).setValue(key, m_database);
    return qScopeGuard([this, previous, key, file] {
        m_database = previous;
        QSettings(file, QSettings::IniFormat).setValue(key, previous);
    });
}

bool tst_LedgerShutdown::waitUntilReady(QProcess& p, QByteArray* errors)
{
    QByteArray out;
    // Starting up is waited for until the program answers or ends, however busy the machine.
    const QDeadlineTimer deadline(QDeadlineTimer::Forever);
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        out += p.readAllStandardOutput();
        *errors += p.readAllStandardError();
        if (out.contains("ready\n"))
            return GVTestEnv::catchesSignal(p.processId(), SIGHUP);
        if (out.contains('\n'))
            break;
        QTest::qWait(20);
    }
    *errors += out + p.readAllStandardError();
    return false;
}

void tst_LedgerShutdown::endWith(QProcess& p, int signo, QByteArray errors, QByteArray* written)
{
    QVERIFY(::kill(pid_t(p.processId()), signo) == 0);
    const bool ended = p.waitForFinished(kEndingLimitMs);
    errors += p.readAllStandardError();
    if (!ended) {
        p.kill();
        p.waitForFinished(-1);
    }
    if (written)
        *written = errors;
    QVERIFY2(ended, GVTestEnv::outputEnd(errors).constData());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The way out: everything the program printed once it took the signal.
    const QByteArray marker = "ledger: signal " + QByteArray::number(signo) + ", ending";
    const int from = errors.indexOf(marker);
    QVERIFY2(from >= 0, GVTestEnv::outputEnd(errors).constData());
    const QByteArray wayOut = errors.mid(from);
    QVERIFY2(!wayOut.contains("no application window"), GVTestEnv::outputEnd(errors).constData());
    QVERIFY2(!wayOut.contains("still in use"), GVTestEnv::outputEnd(errors).constData());
}

void tst_LedgerShutdown::nextStartOpensDatabase()
{
    QProcess next;
    start(next, program("ledger"));
    QByteArray errors;
    QVERIFY2(waitUntilRunning(next, &errors), GVTestEnv::outputEnd(errors).constData());
    endWith(next, SIGTERM, errors);
}

// A first start after one that a signal ended while it built the database: it builds the
// database again, whole (the start then ends on a signal at whatever point it reached), and the
// start after it opens it.
void tst_LedgerShutdown::nextStartBuildsDatabase()
{
    {
        QProcess first;
        start(first, program("ledger"));
        QByteArray errors;
        // Built under a temporary name, the file takes its own once complete.
        const QDeadlineTimer deadline(QDeadlineTimer::Forever);
        while (!deadline.hasExpired() && first.state() == QProcess::Running && !QFile::exists(m_database)
               && !errors.contains("ledger: ")) {
            QTest::qWait(20);
            errors += first.readAllStandardError();
        }
        QVERIFY2(QFile::exists(m_database), GVTestEnv::outputEnd(errors).constData());
        endWith(first, SIGTERM, errors);
        if (QTest::currentTestFailed())
            return;
    }
    nextStartOpensDatabase();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER_ACCESS JOIN GV_USER ON GV_USER.ID = "
                                   "GV_USER_ACCESS.ID_GV_USER WHERE GV_USER.LOGIN = 'anna' AND "
                                   "GV_USER_ACCESS.UNIT_NAME = 'CONTRACTOR'")).toInt(), 4);
}

QVariant tst_LedgerShutdown::scalar(const QString& sql)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("check"));
        db.setDatabaseName(m_database);
        db.setUserName(GVDbConnection::adminUser());
        db.setPassword(GVDbConnection::adminPassword());
        if (!db.open()) {
            qWarning("%s", qPrintable(db.lastError().text()));
        } else {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
            else
                qWarning("%s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

void tst_LedgerShutdown::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_database = m_home.path() + QStringLiteral("/db/gv.fdb");
    QSettings settings(m_home.path() + QStringLiteral("/config/Gorvane/GVCRM.ini"), QSettings::IniFormat);
    settings.setValue(GVSettings::root() + QStringLiteral("SETTINGS:DATABASE_PATH"), m_database);
    settings.setValue(GVSettings::root() + QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("anna"));
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);

    QProcess demo;
    start(demo, program("ledger"), {QStringLiteral("--demo-database")});
    QVERIFY(demo.waitForFinished(-1));
    QVERIFY2(demo.exitCode() == 0, GVTestEnv::outputEnd(demo.readAllStandardError()).constData());
    QVERIFY(QFile::exists(m_database));
    m_name = scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE SYMBOL = 'OBRIEN'")).toString();
    QVERIFY(!m_name.isEmpty());
}

namespace {
// When in the start the signal comes.
enum class Moment { Running, FirstBuild, Opening, Attaching };
} // namespace
Q_DECLARE_METATYPE(Moment)

void tst_LedgerShutdown::signalEndsProgram_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<int>("signo");
    QTest::addColumn<Moment>("moment");
    for (const char* name : {"ledger", "run"}) {
        QTest::addRow("%s SIGTERM", name) << QString::fromLatin1(name) << int(SIGTERM) << Moment::Running;
        QTest::addRow("%s SIGINT", name) << QString::fromLatin1(name) << int(SIGINT) << Moment::Running;
        QTest::addRow("%s SIGHUP", name) << QString::fromLatin1(name) << int(SIGHUP) << Moment::Running;
    }
    // The first start with no database yet, while it builds one.
    QTest::newRow("ledger SIGTERM inside the first build") << "ledger" << int(SIGTERM) << Moment::FirstBuild;
    QTest::newRow("run SIGHUP inside the first build") << "run" << int(SIGHUP) << Moment::FirstBuild;
    // A start on the existing database: as it says it opens the file, before the engine has put
    // in its own handlers, and once the engine holds the file, while the attach goes on.
    QTest::newRow("ledger SIGTERM while the database opens") << "ledger" << int(SIGTERM) << Moment::Opening;
    QTest::newRow("ledger SIGINT while the database opens") << "ledger" << int(SIGINT) << Moment::Opening;
    QTest::newRow("run SIGTERM while the database opens") << "run" << int(SIGTERM) << Moment::Opening;
    QTest::newRow("ledger SIGTERM while the engine attaches") << "ledger" << int(SIGTERM) << Moment::Attaching;
    QTest::newRow("ledger SIGINT while the engine attaches") << "ledger" << int(SIGINT) << Moment::Attaching;
}

void tst_LedgerShutdown::signalEndsProgram()
{
    QFETCH(QString, programName);
    QFETCH(int, signo);
    QFETCH(Moment, moment);
    if (moment == Moment::FirstBuild)
        return signalInFirstBuildEndsProgram(programName, signo);
    if (moment == Moment::Opening || moment == Moment::Attaching)
        return signalWhileOpeningEndsProgram(programName, signo, moment == Moment::Attaching);
    QProcess p;
    start(p, program(programName.toLatin1().constData()));
    QByteArray errors;
    QVERIFY2(waitUntilRunning(p, &errors), GVTestEnv::outputEnd(errors).constData());
    // run hands over to ledger in the same process, so the signal reaches ledger itself.
    endWith(p, signo, errors);
    if (QTest::currentTestFailed())
        return;
    nextStartOpensDatabase();
}

void tst_LedgerShutdown::signalInFirstBuildEndsProgram(const QString& programName, int signo)
{
    const auto restore = useNewDatabase(QStringLiteral("first.fdb"));
    QProcess p;
    start(p, program(programName.toLatin1().constData()));
    QByteArray errors;
    QVERIFY2(waitUntilBuilding(p, &errors), GVTestEnv::outputEnd(errors).constData());
    endWith(p, signo, errors, &errors);
    if (QTest::currentTestFailed())
        return;
    // Ending is no failure of the update, nor of opening the database: no box says so (each box of
    // the start follows a line that says why).
    QVERIFY2(!errors.contains("update stopped") && !errors.contains("ledger: database"),
             GVTestEnv::outputEnd(errors).constData());
    // Nothing half-built is left, under either name, for the next start to take for a database.
    QVERIFY2(!QFile::exists(m_database), GVTestEnv::outputEnd(errors).constData());
    QVERIFY(!QFile::exists(m_database + QStringLiteral(".building")));
    nextStartBuildsDatabase();
}

void tst_LedgerShutdown::signalWhileOpeningEndsProgram(const QString& programName, int signo, bool attached)
{
    QProcess p;
    start(p, program(programName.toLatin1().constData()));
    QByteArray errors;
    QVERIFY2(waitUntilOpening(p, &errors, attached), GVTestEnv::outputEnd(errors).constData());
    endWith(p, signo, errors, &errors);
    if (QTest::currentTestFailed())
        return;
    // No box, and so no line that says why: the database opened or not, the user was found or
    // not, the program is ending.
    const QByteArray marker = "ledger: signal " + QByteArray::number(signo) + ", ending";
    QVERIFY2(errors.count("ledger: ") == 1 && errors.contains(marker),
             GVTestEnv::outputEnd(errors).constData());
    nextStartOpensDatabase();
}

void tst_LedgerShutdown::signalEndsProgramWithWorkOpen_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("signo");
    QTest::newRow("unsaved edit, SIGTERM") << "edit" << int(SIGTERM);
    QTest::newRow("unsaved edit, SIGHUP") << "edit" << int(SIGHUP);
    QTest::newRow("save question open, SIGINT") << "question" << int(SIGINT);
    QTest::newRow("save question open, SIGTERM") << "question" << int(SIGTERM);
    QTest::newRow("quit question open, SIGTERM") << "quit-question" << int(SIGTERM);
    QTest::newRow("transaction open, SIGTERM") << "transaction" << int(SIGTERM);
}

void tst_LedgerShutdown::signalEndsProgramWithWorkOpen()
{
    QFETCH(QString, state);
    QFETCH(int, signo);
    QProcess p;
    start(p, QStringLiteral(GV_EDITING_PROGRAM), {state});
    QByteArray errors;
    QVERIFY2(waitUntilReady(p, &errors), GVTestEnv::outputEnd(errors).constData());
    endWith(p, signo, errors);
    if (QTest::currentTestFailed())
        return;
    nextStartOpensDatabase();
    if (QTest::currentTestFailed())
        return;
    // Nothing of the unsaved work reached the database, and what was there is still readable.
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE SYMBOL = 'OBRIEN'")).toString(), m_name);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE SYMBOL = 'POLOWA'")).toInt(), 0);
    QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR")).toInt() > 1);
}

void tst_LedgerShutdown::signalBeforeEventLoopEndsProgram()
{
    QProcess p;
    start(p, QStringLiteral(GV_EDITING_PROGRAM), {QStringLiteral("early")});
    QVERIFY(p.waitForFinished(-1));
    const QByteArray errors = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, GVTestEnv::outputEnd(errors).constData());
    QVERIFY2(errors.contains("ledger: signal 15, ending"), GVTestEnv::outputEnd(errors).constData());
    nextStartOpensDatabase();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE SYMBOL = 'OBRIEN'")).toString(), m_name);
}

void tst_LedgerShutdown::quitByUserClosesEverything()
{
    QProcess p;
    start(p, QStringLiteral(GV_EDITING_PROGRAM), {QStringLiteral("user-quit")});
    QVERIFY(p.waitForFinished(-1));
    const QByteArray errors = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, GVTestEnv::outputEnd(errors).constData());
    // The windows still open went before the connection closed.
    QVERIFY2(!errors.contains("still in use"), GVTestEnv::outputEnd(errors).constData());
    nextStartOpensDatabase();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE SYMBOL = 'OBRIEN'")).toString(), m_name);
}

void tst_LedgerShutdown::secondCopyEndsOnSignal_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A second copy on the same database file shows why it cannot start and waits for an answer that
// may never come (a logout, a shutdown): a signal ends it at once.
void tst_LedgerShutdown::secondCopyEndsOnSignal()
{
    QFETCH(int, signo);
    QProcess first;
    start(first, program("ledger"));
    QByteArray errors;
    QVERIFY2(waitUntilRunning(first, &errors), GVTestEnv::outputEnd(errors).constData());

    QProcess second;
    start(second, program("ledger"));
    QByteArray secondErrors;
    // Starting up is waited for until the program answers or ends, however busy the machine.
    const QDeadlineTimer deadline(QDeadlineTimer::Forever);
    while (!deadline.hasExpired() && second.state() == QProcess::Running && !secondErrors.contains("ledger: database")) {
        QTest::qWait(20);
        secondErrors += second.readAllStandardError();
    }
    QVERIFY2(secondErrors.contains("ledger: database"),
             GVTestEnv::outputEnd(secondErrors).constData());
    QVERIFY(second.state() == QProcess::Running);
    // The box is up, waiting for the user.
    QTest::qWait(300);
    QVERIFY(second.state() == QProcess::Running);
    QVERIFY(::kill(pid_t(second.processId()), signo) == 0);
    const bool ended = second.waitForFinished(-1);
    secondErrors += second.readAllStandardError();
    if (!ended)
        second.kill();
    QVERIFY2(ended, GVTestEnv::outputEnd(secondErrors).constData());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(secondErrors.contains("ledger: signal " + QByteArray::number(signo) + ", ending"),
             GVTestEnv::outputEnd(secondErrors).constData());

    // The first copy was not disturbed.
    QVERIFY(first.state() == QProcess::Running);
    endWith(first, SIGTERM, errors);
}

void tst_LedgerShutdown::killedProgramLeavesNextStartFree_data()
{
    // Killed once the engine holds the database file, else a moment after the start.
    QTest::addColumn<bool>("onOpening");
    QTest::addColumn<int>("afterMs");
    QTest::newRow("killed on opening") << true << 0;
    QTest::newRow("killed while running") << false << 700;
}

// kill -9 leaves the engine's lock files behind; they are the program's own, in a folder under
// the user's runtime folder, and the next start opens the database as usual.
void tst_LedgerShutdown::killedProgramLeavesNextStartFree()
{
    QFETCH(bool, onOpening);
    QFETCH(int, afterMs);
    m_ownLockFolder = true;
    const QString lockFolder = m_runtime.path() + QStringLiteral("/gvcrm-firebird");
    {
        QProcess p;
        start(p, program("ledger"));
        QByteArray errors;
        const bool reached = onOpening ? waitUntilOpening(p, &errors, true) : waitUntilRunning(p, &errors);
        QVERIFY2(reached, GVTestEnv::outputEnd(errors).constData());
        QTest::qWait(afterMs);
        QVERIFY(::kill(pid_t(p.processId()), SIGKILL) == 0);
        QVERIFY(p.waitForFinished(-1));
    }
    QVERIFY2(!QDir(lockFolder).entryList(QDir::Files).isEmpty(), qPrintable(lockFolder));
    QCOMPARE(QFileInfo(lockFolder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    {
        QProcess gfix;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
        gfix.setProcessEnvironment(env);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), m_database});
        QVERIFY(gfix.waitForFinished(120000));
        const QByteArray out = gfix.readAllStandardOutput() + gfix.readAllStandardError();
        QVERIFY2(gfix.exitCode() == 0 && out.trimmed().isEmpty(), out.constData());
    }
    nextStartOpensDatabase();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE SYMBOL = 'OBRIEN'")).toString(), m_name);
}

// Started with SIGINT ignored, the program keeps ignoring it, also while the engine, which
// catches it whatever the starter chose, attaches the database, and after that.
void tst_LedgerShutdown::ignoredSignalLeavesStartAlone()
{
    m_ignoredSignal = SIGINT;
    QProcess p;
    start(p, program("ledger"));
    QByteArray errors;
    QVERIFY2(waitUntilOpening(p, &errors, true), GVTestEnv::outputEnd(errors).constData());
    QVERIFY(::kill(pid_t(p.processId()), SIGINT) == 0);
    QVERIFY2(waitUntilRunning(p, &errors), GVTestEnv::outputEnd(errors).constData());
    QVERIFY(!GVTestEnv::catchesSignal(p.processId(), SIGINT));
    endWith(p, SIGTERM, errors);
}

GV_TEST_MAIN(tst_LedgerShutdown)
#include "tst_ledgershutdown.moc"
