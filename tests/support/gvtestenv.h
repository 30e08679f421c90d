#ifndef GVTESTENV_H
#define GVTESTENV_H

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Process set-up shared by every test: offscreen widgets, settings in a temporary folder,
// the run-time tree as working directory, scripted message boxes, and a failing exit code
// when Qt warned about a broken signal connection.
namespace GVTestEnv {
void setUp();
QString runDir();
QString sourceDir();
QString tempPath();          // the per-process temporary folder
int connectWarnings();       // "QObject::connect" warnings seen so far
// The run fails, like on a connection warning, when Qt warns that a thread used a database
// connection of another thread (a query built on the default connection off the window's
// thread); the test function running then is named. On for every program from setUp(), so that
// no test of a thread's work can forget it; a program that does not end through exec() (a child
// a test starts) reads the count itself.
void failOnForeignConnections();
int foreignConnectionWarnings();
// Runs the test object: its exit code, a failing one also when Qt warned about a connection.
int exec(QObject* test, int argc, char* argv[]);
// Whether process pid has a handler of its own for signal (read from /proc/<pid>/status).
bool catchesSignal(qint64 pid, int signal);
// What ledger says on stderr (its traces) just before it opens an existing database, and once
// its main window is up and waits for the user.
inline constexpr char kLedgerOpening[] = " : opening the database ";
inline constexpr char kLedgerRunning[] = " : running, the main window waits for the user";
// The end of a program's output, where the cause of a failure is, short enough for a failure
// message (QtTest keeps only a message's first kilobyte); from a line's start, marked as cut.
QByteArray outputEnd(const QByteArray& output);
// Picks row in the combo's open list as a user does (the list opened, the row made current and
// Enter pressed there, which a click on it also comes to): false when the list did not take it.
bool pickFromList(QComboBox* combo, int row);
// Polls done() every 20 ms until it holds (true) or ms have gone (false); events are not handled
// meanwhile, for a condition another thread or program brings about.
bool eventually(const std::function<bool()>& done, int ms = 60000);
// Types text key by key into widget (the focus widget when none), Polish letters too, as a
// keyboard types them.
void typeText(const QString& text, QWidget* widget = nullptr);
}

#define GV_TEST_MAIN(TestObject)                                              \
    int main(int argc, char* argv[])                                          \
    {                                                                         \
        qputenv("QT_QPA_PLATFORM", "offscreen");                              \
        QApplication app(argc, argv);                                         \
        GVTestEnv::setUp();                                                   \
        TestObject tc;                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                            \
        return GVTestEnv::exec(&tc, argc, argv);                              \
    }

#endif // GVTESTENV_H
