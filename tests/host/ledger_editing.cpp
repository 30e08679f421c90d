// ledger with work left open: starts as the host does, edits the name of the contractor "OBRIEN"
// without saving, reaches the state named on the command line, prints "ready" and then runs the
// host's own event loop and shutdown, exactly as ledger does, until a signal ends it.
//   edit           the edit window holds the unsaved change
//   question       closing the edit window asks whether to save the change; the box is open
//   quit-question  closing the main window asks whether to end the program; the box is open
//   transaction    a transaction is open and holds an inserted contractor "POLOWA"
//   early          SIGTERM arrives before the event loop runs; nothing is printed
//   user-quit      no signal: the main window is closed and the quit question answered "Tak"
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvunit.h"
#include "ledgerhost.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
int fail(const char* why)
{
    std::fprintf(stderr, "ledger_editing: %s\n", why);
    return 2;
}

void sayReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

// Said from inside the box's own event loop, so only once the question is really on screen.
void sayReadyWhenAsked()
{
    QTimer::singleShot(0, [] {
        if (QApplication::activeModalWidget())
            sayReady();
        else
            std::fputs("no question\n", stdout);
        std::fflush(stdout);
    });
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    LedgerHost::setUpApplication();
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int code = 1;
    GVAppWindow* app = LedgerHost::startShell(&code);
    if (!app)
        return code;

    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL = 'OBRIEN'")) || !q.next())
        return fail("no contractor OBRIEN");
    const int id = q.value(0).toInt();
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    GVFindWindow* list = unit ? unit->showFindWindow() : nullptr;
    if (!list)
        return fail("no contractor list");
    list->setSelection(id);
    list->editObject();
    GVEditWindow* editor = unit->editWindow();
    QLineEdit* name = editor ? editor->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"))
                             : nullptr;
    if (!name)
        return fail("no edit window");
    // Typed as the user would, so the window knows it holds unsaved changes.
    name->setFocus();
    name->selectAll();
    name->insert(QStringLiteral("Zmieniona nazwa"));

    if (state == QLatin1String("edit")) {
        QTimer::singleShot(0, sayReady);
    } else if (state == QLatin1String("question")) {
        QTimer::singleShot(0, editor, [editor] {
            sayReadyWhenAsked();
            editor->closeNow();
        });
    } else if (state == QLatin1String("quit-question")) {
        QTimer::singleShot(0, app, [app] {
            sayReadyWhenAsked();
            app->getQtMainWindow()->close();
        });
    } else if (state == QLatin1String("transaction")) {
        GVAppWindow::startTransaction();
        QSqlQuery insert;
        if (!insert.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('POLOWA', 'W połowie')")))
            return fail("insert refused");
        QTimer::singleShot(0, sayReady);
    } else if (state == QLatin1String("user-quit")) {
        GVMessageBox::setScripted(true);
        GVMessageBox::enqueueAnswer(QStringLiteral("Tak"));
        QTimer::singleShot(0, app, [app] { app->getQtMainWindow()->close(); });
    } else if (state == QLatin1String("early")) {
        std::raise(SIGTERM);
    } else {
        return fail("unknown state");
    }
    return LedgerHost::exec(app);
}
