#include "gvtestenv.h"

#include "gvmessagebox.h"
#include "gvwaitlimit.h"

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <memory>

namespace {
QtMessageHandler g_previous = nullptr;
int g_connectWarnings = 0;
std::atomic<bool> g_failOnForeign{false};
std::atomic<int> g_foreignWarnings{0};
// Removed with the other statics after main() returns, when the test object is gone.
std::unique_ptr<QTemporaryDir> g_temp;

const QLatin1String foreignConnection("requested database does not belong to the calling thread");

void foreignConnectionUsed(const QString& where)
{
    ++g_foreignWarnings;
    fprintf(stderr, "FAIL: a connection of another thread used%s%s\n", where.isEmpty() ? "" : " in ",
            qPrintable(where));
}

void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (type == QtWarningMsg && msg.contains(QLatin1String("QObject::connect")))
        ++g_connectWarnings;
    // Told on the thread that used the connection, where a test cannot fail: counted here.
    if (g_failOnForeign && msg.contains(foreignConnection)) {
        const char* function = QTest::currentTestFunction();
        foreignConnectionUsed(QString::fromLatin1(function ? function : ""));
    }
    if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

void GVTestEnv::setUp()
{
    g_temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/gvtest-XXXXXX"));
    QCoreApplication::setOrganizationName(QStringLiteral("GV"));
    QCoreApplication::setApplicationName(QStringLiteral("gvcrm-test"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_temp->path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, g_temp->path() + QStringLiteral("/settings-sys"));
    qputenv("XDG_CONFIG_HOME", (g_temp->path() + QStringLiteral("/config")).toLocal8Bit());
    // The embedded engine's lock files go to a folder of this test and the programs it starts,
    // read once when the engine loads. In the engine's default folder, shared by every process on
    // the machine, a process killed while it held the engine's shared user-mapping mutex (which is
    // not robust) blocks every later attach of every other test for good.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        const QString locks = g_temp->path() + QStringLiteral("/firebird-lock");
        QDir().mkpath(locks);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(locks));
    }
    QDir::setCurrent(runDir());
    GVMessageBox::setScripted(true);
    g_previous = qInstallMessageHandler(handler);
    failOnForeignConnections();
}

QString GVTestEnv::runDir()
{
    const QByteArray env = qgetenv("GV_RUN_DIR");
    return env.isEmpty() ? QStringLiteral(GV_TEST_RUN_DIR) : QString::fromLocal8Bit(env);
}

QString GVTestEnv::sourceDir()
{
    return QStringLiteral(GV_TEST_SOURCE_DIR);
}

QString GVTestEnv::tempPath()
{
    return g_temp ? g_temp->path() : QDir::tempPath();
}

int GVTestEnv::connectWarnings()
{
    return g_connectWarnings;
}

void GVTestEnv::failOnForeignConnections()
{
    g_failOnForeign = true;
}

int GVTestEnv::foreignConnectionWarnings()
{
    return g_foreignWarnings;
}

int GVTestEnv::exec(QObject* test, int argc, char* argv[])
{
    // While a test function runs, QtTest's own message handler takes every message and passes
    // none on: the run also writes its log to a file, read back for the warnings counted here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.contains(QLatin1String("-o")))
        arguments << QStringLiteral("-o") << QStringLiteral("-,txt");
    const QString log = g_temp->path() + QStringLiteral("/test.log");
    arguments << QStringLiteral("-o") << log + QStringLiteral(",txt");
    int rc = QTest::qExec(test, arguments);
    QFile file(log);
    if (g_failOnForeign && file.open(QIODevice::ReadOnly)) {
        // "QWARN  : tst_Class::function(row) text"
        static const QRegularExpression warning(QStringLiteral("^QWARN +: (\\S+)"));
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            if (line.contains(foreignConnection))
                foreignConnectionUsed(warning.match(line).captured(1));
        }
    }
    if (!GVWaitLimit::inForce()) {
        fprintf(stderr, "FAIL: the database's waits have no limit in this program (link gvappf before fbclient)\n");
        rc = rc ? rc : 1;
    }
    if (g_connectWarnings > 0) {
        fprintf(stderr, "FAIL: %d QObject::connect warning(s)\n", g_connectWarnings);
        rc = rc ? rc : 1;
    }
    if (g_foreignWarnings > 0) {
        fprintf(stderr, "FAIL: %d warning(s) of a connection used by another thread\n", int(g_foreignWarnings));
        rc = rc ? rc : 1;
    }
    return rc;
}

bool GVTestEnv::catchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

QByteArray GVTestEnv::outputEnd(const QByteArray& output)
{
    constexpr int kRoom = 700;
    if (output.size() <= kRoom)
        return output;
    QByteArray end = output.right(kRoom);
    const int lineStart = end.indexOf('\n');
    if (lineStart >= 0 && lineStart < kRoom / 2) {
        end = end.mid(lineStart + 1);
    } else {
        // One long line: not inside a character's UTF-8 bytes.
        int from = 0;
        while (from < end.size() && (uchar(end.at(from)) & 0xC0) == 0x80)
            ++from;
        end = end.mid(from);
    }
    return "[...]\n" + end;
}

bool GVTestEnv::eventually(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer limit(ms);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool GVTestEnv::pickFromList(QComboBox* combo, int row)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!view || !QTest::qWaitForWindowExposed(view->window()))
        return false;
    view->setCurrentIndex(view->model()->index(row, combo->modelColumn(), combo->rootModelIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    return !view->isVisible();
}

void GVTestEnv::typeText(const QString& text, QWidget* widget)
{
    for (const QChar ch : text) {
        QWidget* to = widget ? widget : QApplication::focusWidget();
        QVERIFY(to);
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
}
