// ledger as one of several users of a server database: starts as the host does (the settings name
// the server, the database and the login), prints "ready" and waits for a line on its standard
// input. Then it saves the contractor whose id is its first argument, naming the city whose id is
// its second, as many times as its third argument says, each time from a window opened anew,
// while the other programs save the same contractor: "saved" or "refused" for each. It opens the
// representatives' list, starts Send / Receive in the mail list ("mailing") and, with "after" as
// its fourth argument, waits until the pass is over ("mailed"); with "during" it does not. Then
// it prints "quitting" and ends through the host's own event loop and shutdown, as a user who
// closes the main window and answers "Tak". With "leak" it only runs a query that it never lets
// go (a SELECT outside any transaction of the program, which holds one of its own) and quits.
// With "word" it quits once another line comes on its standard input, while its pass runs.
//   ledger_sharing <contractor id> <city id> <saves> during|after|leak|word
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvunit.h"
#include "gvxfind.h"
#include "ledgerhost.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

namespace {
int fail(const char* why)
{
    std::fprintf(stderr, "ledger_sharing: %s\n", why);
    return 2;
}

void say(const char* word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

// One save as a user makes it: the contractor's window from the list, the city chosen, a phone
// number typed, "Zapisz". A refused save leaves its window open, as for a user; the next save
// starts from the list again.
bool saveOnce(GVAppWindow* app, int contractor, int city, int n, bool* saved)
{
    LedgerHost::deleteOtherWindows(app, false);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    GVFindWindow* list = unit ? unit->showFindWindow() : nullptr;
    if (!list)
        return false;
    list->setSelection(contractor);
    list->editObject();
    GVEditWindow* editor = unit->editWindow();
    QMainWindow* window = editor ? editor->getQtMainWindow() : nullptr;
    auto* picker = window ? window->findChild<GVXFind*>(QStringLiteral("GV_CONTRACTOR:ID_GV_CITY")) : nullptr;
    auto* phone = window ? window->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1")) : nullptr;
    if (!picker || !phone || editor->currentId() != contractor)
        return false;
    picker->setValue(city);
    phone->setFocus();
    phone->selectAll();
    phone->insert(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(n));
    *saved = editor->saveObject();
    return true;
}

// Send / Receive in the mail list; the unit, or null.
GVMailItemsUnit* startMailPass()
{
    auto* unit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    GVFindWindow* list = unit ? unit->showFindWindow() : nullptr;
    if (!list)
        return nullptr;
    for (QAction* a : list->getQtMainWindow()->findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(Qt::Key_F9)) {
            a->trigger();
            return unit;
        }
    }
    return nullptr;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    LedgerHost::setUpApplication();
    if (argc < 5)
        return fail("usage: ledger_sharing <contractor id> <city id> <saves> during|after|leak|word");
    const int contractor = QByteArray(argv[1]).toInt();
    const int city = QByteArray(argv[2]).toInt();
    const int saves = QByteArray(argv[3]).toInt();
    const bool waitForPass = QByteArray(argv[4]) == "after";
    const bool leak = QByteArray(argv[4]) == "leak";
    const bool onWord = QByteArray(argv[4]) == "word";
    // Nobody is there to answer: every box takes its default, and "Tak" where it is offered (the
    // quit question).
    GVMessageBox::setScripted(true);
    GVMessageBox::setResponder(
        [](const GVMessageBox::Record& box) { return int(box.buttons.indexOf(QStringLiteral("Tak"))); });
    int code = 1;
    GVAppWindow* app = LedgerHost::startShell(&code);
    if (!app)
        return code;
    say("ready");
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return fail("no word to go");

    if (leak) {
        auto* held = new QSqlQuery;
        if (!held->exec(QStringLiteral("SELECT ID FROM GV_CITY")) || !held->next())
            return fail("the query did not run");
    }
    for (int n = 0; n < saves && !leak; ++n) {
        bool saved = false;
        if (!saveOnce(app, contractor, city, n, &saved))
            return fail("no contractor's window");
        say(saved ? "saved" : "refused");
    }
    // Left open until the program ends.
    GVUnit* representatives = GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE"));
    if (!representatives || !representatives->showFindWindow())
        return fail("no representatives' list");
    GVMailItemsUnit* mail = leak ? nullptr : startMailPass();
    if (!mail && !leak)
        return fail("no Send / Receive in the mail list");
    if (mail)
        say("mailing");
    if (mail && waitForPass) {
        const QDeadlineTimer limit(120000);
        while (mail->mailer()->isSending() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (mail->mailer()->isSending())
            return fail("the mail pass did not end");
        say("mailed");
    }

    const auto quit = [app] {
        say("quitting");
        app->getQtMainWindow()->close();
    };
    if (onWord) {
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, app);
        QObject::connect(input, &QSocketNotifier::activated, app, [input, quit] {
            input->setEnabled(false);
            quit();
        });
    } else {
        QTimer::singleShot(0, app, quit);
    }
    return LedgerHost::exec(app);
}
