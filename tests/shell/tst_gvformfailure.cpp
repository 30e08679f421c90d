/*
 * Runs the start of the program in a forked child whose main form is absent or cut short, and
 * checks from the parent that the child fails after a box has named the form. The child's box
 * history lives in its own memory, so a message handler writes the last box to a report file at
 * the fatal message. The parent reads that file once waitpid has returned.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "shelltree.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

namespace {
QString s_report;

// Keeps the last box before the program ends, where the parent process can read it.
void reportLastBox(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;
    QFile f(s_report);
    if (f.open(QIODevice::WriteOnly)) {
        const QString text = GVMessageBox::history().isEmpty()
                                 ? QStringLiteral("<no box>")
                                 : GVMessageBox::last().caption + QLatin1Char('|') + GVMessageBox::last().text;
        f.write(text.toUtf8());
    }
}
} // namespace

// A form the program cannot start without ends it, but never before a box names the file.
class tst_GVFormFailure : public QObject
{
    Q_OBJECT
private slots:
    void missingMainFormIsNamedInABox_data();
    void missingMainFormIsNamedInABox();
};

void tst_GVFormFailure::missingMainFormIsNamedInABox_data()
{
    QTest::addColumn<QByteArray>("content");   // "-" leaves no file
    QTest::newRow("missing") << QByteArray("-");
    QTest::newRow("not a form") << QByteArray("<ui version=\"4.0\"><widget class=\"QMainWind");
}

void tst_GVFormFailure::missingMainFormIsNamedInABox()
{
    QFETCH(QByteArray, content);
    ShellTree tree;
    const QString form = QStringLiteral("forms/broken-main.ui");
    if (content != "-")
        tree.writeFile(form, content);
    s_report = tree.path() + QStringLiteral("/report.txt");
    GVMessageBox::clearHistory();
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        qInstallMessageHandler(reportLastBox);
        GVAppWindow app;
        app.init(form);
        // Reached only if init() returns despite the broken form; status 0 then fails the exit
        // check in the parent.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // A fatal message normally aborts, so death by a signal counts as a failed start just as a
    // nonzero exit code does.
    QVERIFY(!WIFEXITED(status) || WEXITSTATUS(status) != 0);
    QFile f(s_report);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString box = QString::fromUtf8(f.readAll());
    QVERIFY2(box.startsWith(QStringLiteral("Błąd|Nie można wczytać formularza ")), qPrintable(box));
    QVERIFY2(box.contains(form), qPrintable(box));
}

GV_TEST_MAIN(tst_GVFormFailure)
#include "tst_gvformfailure.moc"
