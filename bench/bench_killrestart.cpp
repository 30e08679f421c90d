// Kills a program with SIGKILL at random moments while it saves, reads a list or writes a backup
// (tests/backup/safety_child on the demo database), checks the file with gfix -v -full, then
// starts ledger again and measures how long it takes to reach the main window or to say why it
// cannot. Prints every start over 30 s and the slowest start per kind. Goal, per kind: every next
// start reaches the main window within 30 s with gfix finding nothing; its verdict ("goal met" or
// "goal missed") under the kind's line.
//   bench_killrestart [kills per kind, default 20] [own|shared]
// "own": the lock folder ledger picks under the user's runtime folder; "shared": one folder given
// to every process through FIREBIRD_LOCK, as the engine's default /tmp/firebird would be.
#include "benchcommon.h"
#include "gvsettings.h"
#include "gvtestenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {
constexpr int kLimitMs = 30000;

QProcessEnvironment g_env;


void startProcess(QProcess& p, const QString& program, const QStringList& arguments)
{
    p.setProcessEnvironment(g_env);
    p.setWorkingDirectory(GVTestEnv::runDir());
    p.start(program, arguments);
    p.waitForStarted();
}

// Milliseconds until ledger runs its main window or reports a failure; -1 past the limit.
qint64 timeStart(QString* outcome)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    startProcess(p, GVTestEnv::runDir() + QStringLiteral("/ledger"), {});
    QByteArray errors;
    qint64 elapsed = -1;
    while (timer.elapsed() < kLimitMs && p.state() == QProcess::Running) {
        errors += p.readAllStandardError();
        if (errors.contains("ledger: ")) {
            elapsed = timer.elapsed();
            *outcome = QStringLiteral("message: ") + QString::fromLocal8Bit(errors).trimmed().section(QLatin1Char('\n'), -1);
            break;
        }
        if (errors.contains(GVTestEnv::kLedgerRunning)) {
            elapsed = timer.elapsed();
            *outcome = QStringLiteral("main window");
            break;
        }
        p.setReadChannel(QProcess::StandardError);
        p.waitForReadyRead(10);
    }
    if (elapsed < 0)
        *outcome = QStringLiteral("no window, no message: ") + QString::fromLocal8Bit(errors + p.readAllStandardError());
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return elapsed;
}

QString validate(const QString& database)
{
    QProcess gfix;
    startProcess(gfix, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                                QStringLiteral("SYSDBA"), database});
    if (!gfix.waitForFinished(120000))
        return QStringLiteral("gfix did not end");
    const QString out = QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError()).trimmed();
    return gfix.exitCode() == 0 && out.isEmpty() ? QString() : QStringLiteral("gfix: ") + out;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    GVTestEnv::setUp();
    const QStringList args = QCoreApplication::arguments();
    const int kills = args.size() > 1 ? args.at(1).toInt() : 20;
    const bool own = args.size() <= 2 || args.at(2) != QLatin1String("shared");

    QTemporaryDir home(GVTestEnv::tempPath() + QStringLiteral("/home-XXXXXX"));
    QTemporaryDir runtime(GVTestEnv::tempPath() + QStringLiteral("/runtime-XXXXXX"));
    const QString database = home.path() + QStringLiteral("/db/gv.fdb");
    const QString backups = home.path() + QStringLiteral("/backups");
    QDir().mkpath(backups);
    {
        QSettings settings(home.path() + QStringLiteral("/config/Gorvane/GVCRM.ini"), QSettings::IniFormat);
        settings.setValue(GVSettings::root() + QStringLiteral("SETTINGS:DATABASE_PATH"), database);
        settings.setValue(GVSettings::root() + QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("anna"));
        settings.setValue(GVSettings::root() + QStringLiteral("SETTINGS:BACKUP_PATH"), backups);
    }
    g_env = QProcessEnvironment::systemEnvironment();
    g_env.insert(QStringLiteral("HOME"), home.path());
    g_env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    g_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    g_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // ledger's traces say when its main window is up.
    g_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("gv.*.debug=true"));
    // ledger picks its folder itself; the killed helper and gfix are given the same one.
    const QString lockFolder = own ? runtime.path() + QStringLiteral("/gvcrm-firebird")
                                   : GVTestEnv::tempPath() + QStringLiteral("/shared-lock");
    QDir().mkpath(lockFolder);
    QFile::setPermissions(lockFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (own)
        g_env.remove(QStringLiteral("FIREBIRD_LOCK"));
    else
        g_env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);

    {
        QProcess demo;
        startProcess(demo, GVTestEnv::runDir() + QStringLiteral("/ledger"), {QStringLiteral("--demo-database")});
        demo.waitForFinished(120000);
        if (demo.exitCode() != 0) {
            std::fprintf(stderr, "demo database: %s\n", demo.readAllStandardError().constData());
            return 1;
        }
    }
    std::printf("lock folder: %s (%s), %d kills per kind\n", qPrintable(lockFolder), own ? "own" : "shared", kills);
    int failures = 0;
    for (const QString& kind : {QStringLiteral("save"), QStringLiteral("list"), QStringLiteral("backup")}) {
        qint64 slowest = 0;
        int problems = 0;
        for (int i = 0; i < kills; ++i) {
            QProcess child;
            QProcessEnvironment childEnv = g_env;
            childEnv.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
            // A killed child leaves its temporary folder: it goes inside this program's, removed at its end.
            childEnv.insert(QStringLiteral("TMPDIR"), GVTestEnv::tempPath());
            child.setProcessEnvironment(childEnv);
            child.setWorkingDirectory(GVTestEnv::runDir());
            child.start(QStringLiteral(GV_SAFETY_CHILD), {QStringLiteral("work"), database, kind, backups});
            const QDeadlineTimer ready(60000);
            QByteArray out;
            while (!ready.hasExpired() && child.state() == QProcess::Running && !out.contains("working\n")) {
                child.waitForReadyRead(20);
                out += child.readAllStandardOutput();
            }
            QThread::msleep(QRandomGenerator::global()->bounded(1500));
            const qint64 pid = child.processId();
            const bool wasWorking = pid > 0 && ::kill(pid_t(pid), 0) == 0;
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            child.waitForFinished(10000);
            QProcessEnvironment gfixEnv = g_env;
            gfixEnv.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
            const QProcessEnvironment saved = g_env;
            g_env = gfixEnv;
            const QString check = validate(database);
            g_env = saved;
            QString outcome;
            const qint64 ms = timeStart(&outcome);
            slowest = ms < 0 ? kLimitMs : qMax(slowest, ms);
            const bool bad = ms < 0 || !check.isEmpty() || !wasWorking || outcome != QLatin1String("main window");
            if (bad) {
                ++problems;
                const QString helper = wasWorking ? QString()
                                                  : QStringLiteral("helper had stopped (exit %1): ").arg(child.exitCode())
                                                        + QString::fromLocal8Bit(out + child.readAllStandardOutput()
                                                                                 + child.readAllStandardError())
                                                              .trimmed()
                                                              .right(300)
                                                        + QStringLiteral("; ");
                std::printf("%s #%d: %sstart %lld ms: %s%s\n", qPrintable(kind), i + 1, qPrintable(helper),
                            static_cast<long long>(ms), qPrintable(check.isEmpty() ? QString() : check + QLatin1String("; ")),
                            qPrintable(outcome));
            }
            for (const QString& f : QDir(backups).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(backups + QLatin1Char('/') + f);
        }
        std::printf("%s: %d kills, slowest next start %lld ms\n", qPrintable(kind), kills, static_cast<long long>(slowest));
        Bench::verdict(QStringLiteral("%1, the next start after a kill").arg(kind),
                       {{QStringLiteral("slowest start"), slowest / 1000.0, kLimitMs / 1000.0, QStringLiteral("s")},
                        {QStringLiteral("kills with a problem"), double(problems), 0, QString()}});
        failures += problems;
    }
    std::printf("%d kills with a problem (start over %d s, no window, or gfix errors)\n", failures, kLimitMs / 1000);
    Bench::goalSummary();
    return failures ? 1 : 0;
}
