/*
 * Exercises a message from its default values through sending to display. Sending is checked by
 * reading GV_MESSAGE back from a test database, once without the messages unit and once with it
 * loaded from its shared library. Display is checked by finding the child widgets of the message
 * window by object name, in both layouts. The sending tests create the database before the host
 * and stop early if it is not valid.
 */
#include "gvappwindow.h"
#include "gvmessage.h"
#include "gvmessagewindow.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"

#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>

class tst_GVMessage : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void sendWithoutMessagesUnit();
    void sendStoresIndependentCopies();
    void windowShowsMessage_data();
    void windowShowsMessage();
    void closingEmitsRead();

private:
    GVUnit* loadMessagesUnit(GVAppWindow* app);
};

// Resolves the entry function from the library, calls it and registers the unit it returns as
// MESSAGES. The path is relative, so the working directory must hold the units folder. A missing
// library or symbol gives a null entry, and the caller sees nullptr with nothing registered. The
// local QLibrary may go out of scope because its destructor does not unload the library, so the
// unit's code stays mapped.
GVUnit* tst_GVMessage::loadMessagesUnit(GVAppWindow* app)
{
    QLibrary lib(QStringLiteral("units/messages/libmessages.so"));
    using Entry = GVUnit* (*)(GVAppWindow*);
    auto entry = reinterpret_cast<Entry>(lib.resolve(GV_UNIT_ENTRY_NAME));
    if (!entry)
        return nullptr;
    GVUnit* unit = entry(app);
    app->registerUnit(QStringLiteral("MESSAGES"), unit);
    return unit;
}

void tst_GVMessage::defaults()
{
    GVAppWindow app;
    app.setSystemDate(QDate(2024, 3, 1));
    GVMessage m;
    QCOMPARE(m.getTitle(), QStringLiteral("Niezainicjowane"));
    QCOMPARE(m.getBody(), QStringLiteral("Niezainicjowane"));
    QCOMPARE(m.getSendDate(), QDate(2024, 3, 1));
    // The time has no fixed expected value here, unlike the date set above, so validity is what
    // can be compared.
    QVERIFY(m.getSendTime().isValid());
    QVERIFY(m.getReceiveDate().isNull());
    QVERIFY(!m.getSimpleLayout());
    QVERIFY(!m.getMiddleWidget());
}

void tst_GVMessage::sendWithoutMessagesUnit()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    GVMessage m;
    // With no MESSAGES unit registered the send must report failure, and the count below proves
    // that no row was written first.
    QVERIFY(!GVMessage::sendMessage(m));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MESSAGE")).toInt(), 0);
}

void tst_GVMessage::sendStoresIndependentCopies()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    const int user = host.loginNewUser(QStringLiteral("Anna Nowak"));
    host.grantAll(QStringList() << QStringLiteral("MESSAGES"));
    host.app()->setSystemDate(QDate(2024, 5, 6));
    QVERIFY(loadMessagesUnit(host.app()));
    GVMessage m;
    QVERIFY(GVMessage::sendMessage(m));
    // The same object is changed and sent again. Row 1 must keep the default title while row 2
    // gets this one, whose apostrophes and Polish letters also test quoting and encoding on the
    // way into the table.
    m.setTitle(QStringLiteral("Spotkanie o 10:00 w sali 'Łąka'"));
    m.setRecipientId(user);
    QVERIFY(GVMessage::sendMessage(m));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MESSAGE")).toInt(), 2);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT TITLE FROM GV_MESSAGE WHERE ID = 1")).toString(),
             QStringLiteral("Niezainicjowane"));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT SEND_DATE FROM GV_MESSAGE WHERE ID = 1")).toDate(),
             QDate(2024, 5, 6));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT TITLE FROM GV_MESSAGE WHERE ID = 2")).toString(),
             QStringLiteral("Spotkanie o 10:00 w sali 'Łąka'"));
    // No sender was set on the message, so the logged-in user's id is expected here.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT SENDER_ID FROM GV_MESSAGE WHERE ID = 2")).toInt(), user);
}

void tst_GVMessage::windowShowsMessage_data()
{
    QTest::addColumn<bool>("simple");
    QTest::newRow("full layout") << false;
    QTest::newRow("simple layout") << true;
}

void tst_GVMessage::windowShowsMessage()
{
    QFETCH(bool, simple);
    GVAppWindow app;
    GVMessage m;
    m.setTitle(QStringLiteral("Zażółć gęślą jaźń"));
    m.setBody(QStringLiteral("Treść wiadomości"));
    m.setSimpleLayout(simple);
    QLabel middle(QStringLiteral("środek"));
    m.setMiddleWidget(&middle);
    auto* w = new GVMessageWindow();
    w->showWindow(m);
    QMainWindow* qt = w->getQtMainWindow();
    QVERIFY(qt);
    QCOMPARE(w->windowType(), QStringLiteral("GVMessageWindow"));
    QCOMPARE(w->unitName(), QStringLiteral("SYSTEM"));
    QCOMPARE(qt->findChild<QLineEdit*>(QStringLiteral("title"))->text(), m.getTitle());
    QCOMPARE(qt->findChild<QTextEdit*>(QStringLiteral("body"))->toPlainText(), m.getBody());
    // A child counts as visible only when its ancestors are shown too, so the full layout row also
    // proves that the window itself is on screen.
    for (const char* name : {"label1", "label5", "title", "sender", "sendDateTime", "receiveDateTime", "reason"})
        QCOMPARE(qt->findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), !simple);
    QVERIFY(qt->findChild<QTextEdit*>(QStringLiteral("body"))->isVisible());
    QVERIFY(qt->findChild<QPushButton*>(QStringLiteral("okButton"))->isVisible());
    auto* stack = qt->findChild<QStackedWidget*>(QStringLiteral("widgetStack1"));
    QCOMPARE(stack->currentWidget(), &middle);
    // The stack does not own the caller's widget: hand it back before the window goes.
    stack->removeWidget(&middle);
    // Removing a widget from the stack leaves its parent unchanged. Without this line the window
    // would still be the parent and would delete a local variable on destruction.
    middle.setParent(nullptr);
    w->closeNow();
}

void tst_GVMessage::closingEmitsRead()
{
    GVAppWindow app;
    auto* w = new GVMessageWindow();
    QSignalSpy read(w, &GVMessageWindow::read);
    w->showWindow(GVMessage());
    w->getQtMainWindow()->close();
    // Closing the Qt window directly, not through the wrapper, must still emit the signal, and
    // exactly once.
    QCOMPARE(read.count(), 1);
}

GV_TEST_MAIN(tst_GVMessage)
#include "tst_gvmessage.moc"
