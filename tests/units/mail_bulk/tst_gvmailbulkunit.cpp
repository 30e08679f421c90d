/*
 * Checks the bulk mailing unit's queries over stored mailings, its log window and menu entry, the
 * recipient table on its own, and the way from the contractor list to the mailing dialog. Mailings
 * and recipients are written straight into the database and read back through the unit, so no
 * message is sent. initTestCase() must succeed first, as it sets the application and makes sure of
 * the unit that the tests then use unchecked. Rows written by one test are not removed, so
 * expectations rest on ids the test itself created.
 */
#include "gvappwindow.h"
#include "gvfindwindow.h"
#include "gvmailbulkunit.h"
#include "gvmessagebox.h"
#include "gvxdatatable.h"
#include "gvtestenv.h"
#include "gvxmailingtable.h"
#include "mailbulkfixture.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

using namespace MailBulkFixture;

// The bulk mailing unit: its log of mailings, the queries other code asks it, and the table of
// candidate recipients that the mailing dialog fills.
class tst_GVMailBulkUnit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mailingsOfMessage_data();
    void mailingsOfMessage();
    void logWindowOnlyRefreshesAndCloses();
    void logEntryInMailMenu();
    void tableListsAddressesWithAtSign();
    void tableMarksSentEarlierExactly();
    void contractorListOpensMailingForChosenOnes();

private:
    GVMailBulkUnit* unit() const;
    int mailing(const QString& name, int mailId);
    void recipient(int mailingId, const QString& address, int sent);

    GVAppWindow* m_app = nullptr;
};

// Looks the unit up by name on each call. The result is null when the unit is absent or of another
// class.
GVMailBulkUnit* tst_GVMailBulkUnit::unit() const
{
    return qobject_cast<GVMailBulkUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_BULK")));
}

// Returns the new mailing's id, -1 on failure. The id is drawn explicitly from the GV_MAIL_ITEMS
// generator, so ids of mailings made one after another rise.
int tst_GVMailBulkUnit::mailing(const QString& name, int mailId)
{
    return insert(QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) "
                                 "VALUES (GEN_ID(GV_MAIL_ITEMS_gen, 1), ?, ?)"),
                  {name, mailId});
}

// Stores a recipient whose two flags are opposite: sent 1 gives to-send 0, sent 0 gives to-send 1.
// The ids -1 and -2 are the values the recipient table holds where a row has no such address or
// representative.
void tst_GVMailBulkUnit::recipient(int mailingId, const QString& address, int sent)
{
    insert(QStringLiteral("INSERT INTO GV_MAIL_MITEM (ADDRESS, ID_GV_EMAIL, ID_GV_REPRESENTATIVE_EMAIL, ID_GV_SENT, "
                          "ID_GV_TO_SEND, ID_GV_MAIL_BULK, ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) "
                          "VALUES (?, -1, -1, ?, ?, ?, 1, -2)"),
           {address, sent, sent ? 0 : 1, mailingId});
}

void tst_GVMailBulkUnit::initTestCase()
{
    // The database work of the mail threads stays on their own connections.
    GVTestEnv::failOnForeignConnections();
    QString error;
    QVERIFY2(startApplication(&m_app, &error), qPrintable(error));
    QVERIFY(unit());
    QVERIFY(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

void tst_GVMailBulkUnit::mailingsOfMessage_data()
{
    QTest::addColumn<QList<int>>("sentFlags"); // one mailing per entry: its recipients' flags
    QTest::addColumn<QStringList>("reached");
    // With no flags the test stops after its first check, so the second column is not looked at
    // for this row.
    QTest::newRow("never used") << QList<int>{} << QStringList{};
    QTest::newRow("one mailing, every send failed") << QList<int>{0, 0} << QStringList{};
    // Flags 1, 0, 1 make the recipients a0, a1 and a2; only a0 and a2 count as reached.
    QTest::newRow("one mailing, part reached") << QList<int>{1, 0, 1} << QStringList{"a0@x.pl", "a2@x.pl"};
}

void tst_GVMailBulkUnit::mailingsOfMessage()
{
    QFETCH(QList<int>, sentFlags);
    QFETCH(QStringList, reached);
    // The qualified name is needed: the new variable is already in scope in its own initializer
    // and hides the function.
    const int account = MailBulkFixture::account(QStringLiteral("nadawca@firma.pl"), QStringLiteral("127.0.0.1:1"));
    const int mail = templateMail(account, QStringLiteral("nadawca@firma.pl"), QTest::currentDataTag(), "treść");
    QVERIFY(mail > 0);
    // A message no mailing names yet gives an empty list.
    QVERIFY(unit()->findMail(mail).isEmpty());
    if (sentFlags.isEmpty())
        return;
    // A mailing of another message (the database refuses one naming a message that does not exist).
    const int otherMail = templateMail(account, QStringLiteral("nadawca@firma.pl"), QStringLiteral("inna"), "treść");
    const int other = mailing(QStringLiteral("inna"), otherMail);
    QVERIFY(otherMail > 0 && other > 0);
    const int first = mailing(QStringLiteral("pierwsza"), mail);
    // This mailing gets no recipients: findMail() must still list it, while getSentMails() must
    // return nothing for it.
    const int second = mailing(QStringLiteral("druga"), mail);
    for (int i = 0; i < sentFlags.size(); ++i)
        recipient(first, QStringLiteral("a%1@x.pl").arg(i), sentFlags.at(i));
    // A reached recipient of the other mailing. It would turn up in the results below if either
    // query ignored the id it is given.
    recipient(other, QStringLiteral("obcy@x.pl"), 1);

    QList<int> found = unit()->findMail(mail);
    // Sorted because the order of the answer is not part of the check; first is below second since
    // both ids come from one generator.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, (QList<int>{first, second}));
    QStringList sent = unit()->getSentMails(first);
    sent.sort();
    QCOMPARE(sent, reached);
    QVERIFY(unit()->getSentMails(second).isEmpty());
}

void tst_GVMailBulkUnit::logWindowOnlyRefreshesAndCloses()
{
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    auto* bar = fw->getQtMainWindow()->findChild<QToolBar*>(QStringLiteral("Edycja"));
    QVERIFY(bar);
    QStringList names;
    for (QAction* a : bar->actions())
        names << a->objectName();
    // The whole list is compared, so an extra action such as adding or deleting fails here, and so
    // does a changed order.
    QCOMPARE(names, (QStringList{"refreshAct", "fwExitAct"}));
    fw->close();
    // Carries out deletions that closing may have deferred, so that they do not run in the middle
    // of a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_GVMailBulkUnit::logEntryInMailMenu()
{
    QMenu* menu = m_app->getMenu(QStringLiteral("MAIL"));
    QVERIFY(menu);
    QAction* entry = nullptr;
    // The entry is found by its visible text, so renaming it in the menu has to be followed here.
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Dystrybucja poczty"))
            entry = a;
    QVERIFY(entry);
    QVERIFY(entry->isEnabled());
}

void tst_GVMailBulkUnit::tableListsAddressesWithAtSign()
{
    const int a = contractor(QStringLiteral("Alfa"));
    const int aMail = email(a, QStringLiteral("alfa@x.pl"));
    email(a, QStringLiteral("bez-malpy.x.pl"));
    const int b = contractor(QStringLiteral("Beta"));
    int r1Mail = -1;
    int r2Mail = -1;
    const int r1 = representative(b, QStringLiteral("Jan"), QStringLiteral("Nowak"), QStringLiteral("jan@beta.pl"), &r1Mail);
    const int r2 = representative(b, QStringLiteral("Ewa"), QStringLiteral("Lis"), QStringLiteral("ewa@beta.pl"), &r2Mail);
    const int c = contractor(QStringLiteral("Gamma"));
    email(c, QStringLiteral("nic.tu"));

    GVXMailingTable table;
    // Beta goes first although Alfa was stored first, so the rows must follow the order of the ids
    // passed. Five addresses are stored and two lack the "@", which leaves three rows; Gamma gets
    // none.
    table.fill({b, a, c});
    QCOMPARE(table.numRows(), 3);
    // One row's expected texts and ids. Only one of addr and reprAddr is a real id, the other is
    // -1, and repr is -2 when the address is the contractor's own.
    struct Expected { QString contractor, representative, address, description; int addr, reprAddr, contr, repr; };
    const QList<Expected> expected = {
        {"Beta", "Jan Nowak", "jan@beta.pl", "opis Nowak", -1, r1Mail, b, r1},
        {"Beta", "Ewa Lis", "ewa@beta.pl", "opis Lis", -1, r2Mail, b, r2},
        {"Alfa", "", "alfa@x.pl", "", aMail, -1, a, -2},
    };
    for (int row = 0; row < expected.size(); ++row) {
        const Expected& e = expected.at(row);
        QCOMPARE(table.text(row, GVXMailingTable::ContractorCol), e.contractor);
        QCOMPARE(table.text(row, GVXMailingTable::RepresentativeCol), e.representative);
        QCOMPARE(table.text(row, GVXMailingTable::AddressCol), e.address);
        QCOMPARE(table.text(row, GVXMailingTable::DescriptionCol), e.description);
        QCOMPARE(table.text(row, GVXMailingTable::EmailIdCol).toInt(), e.addr);
        QCOMPARE(table.text(row, GVXMailingTable::RepresentativeEmailIdCol).toInt(), e.reprAddr);
        QCOMPARE(table.contractorId(row), e.contr);
        QCOMPARE(table.representativeId(row), e.repr);
        // A freshly filled row is ticked for sending and not sent, and its item id is -1 because
        // no recipient row has been stored for it.
        QVERIFY(table.isToSend(row));
        QVERIFY(!table.isSent(row));
        QCOMPARE(table.text(row, GVXMailingTable::SentBoolCol), QStringLiteral("0"));
        QCOMPARE(table.text(row, GVXMailingTable::SentEarlierBoolCol), QStringLiteral("0"));
        QCOMPARE(table.itemId(row), -1);
    }
    for (int col = 0; col < GVXMailingTable::ColumnCount; ++col) {
        // The check passes when exactly one of "hidden" and "shown" holds. Column 6 is not in the
        // list, so it must be hidden; column 12 is, so it must be visible.
        const bool shown = QList<int>{0, 1, 2, 3, 4, 5, 12}.contains(col);
        QVERIFY2(table.isColumnHidden(col) != shown, qPrintable(QString::number(col)));
    }
}

void tst_GVMailBulkUnit::tableMarksSentEarlierExactly()
{
    GVXMailingTable table;
    for (const char* address : {"a@x.pl", "A@x.pl", "b@x.pl", "a@x.pl"})
        table.addRow(QStringLiteral("K"), QString(), QString::fromLatin1(address), false, false, QString(), 1, -1, 1, -2);
    table.markSentEarlier(QStringLiteral("a@x.pl"));
    const QList<bool> earlier = {true, false, false, true};
    for (int row = 0; row < 4; ++row) {
        // Marking also unticks the row, which is what keeps the address out of the next mailing.
        QCOMPARE(table.isToSend(row), !earlier.at(row));
        QCOMPARE(table.text(row, GVXMailingTable::SentEarlierCol),
                 earlier.at(row) ? QStringLiteral("Wyslane wczesniej") : QString());
        QCOMPARE(table.text(row, GVXMailingTable::SentEarlierBoolCol),
                 earlier.at(row) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The keys are row numbers, not a running count, so the two rows left appear as 1 and 2.
    QCOMPARE(table.addressesToSend(), (QMap<int, QString>{{1, "A@x.pl"}, {2, "b@x.pl"}}));
}

void tst_GVMailBulkUnit::contractorListOpensMailingForChosenOnes()
{
    const int chosen = contractor(QStringLiteral("Wybrany"));
    email(chosen, QStringLiteral("wybrany@x.pl"));
    GVUnit* contractors = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QVERIFY(contractors);
    GVFindWindow* fw = contractors->showFindWindow();
    QVERIFY(fw);
    QAction* action = fw->getAction(QStringLiteral("mailBulkAct"));
    QVERIFY(action);
    // Cleared so that the text read below can only come from the action triggered here with
    // nothing selected.
    GVMessageBox::clearHistory();
    fw->getSelector()->clearSelection();
    action->trigger();
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Zaznacz kontrahentów, do których ma trafić wysyłka."));
    // Returns the mailing dialog only if it is on screen, null otherwise; it is found by object
    // name among the top-level windows.
    auto visibleMailing = []() -> QDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QStringLiteral("GVMailerDialog"))
                return qobject_cast<QDialog*>(w);
        return nullptr;
    };
    QVERIFY(!visibleMailing());

    const QList<int> ids = {chosen};
    int row = -1;
    // The list may hold other contractors as well, so the row is found by the id in column 0.
    for (int r = 0; r < fw->getSelector()->model()->rowCount(); ++r)
        if (fw->getSelector()->model()->index(r, 0).data().toInt() == chosen)
            row = r;
    QVERIFY(row >= 0);
    fw->getSelector()->selectRow(row);
    // Makes sure the selection holds just this contractor before the action reads it.
    QCOMPARE(fw->getSelectedIds(0), ids);
    action->trigger();
    QDialog* mailing = visibleMailing();
    QVERIFY(mailing);
    auto* table = mailing->findChild<GVXMailingTable*>();
    QVERIFY(table);
    QCOMPARE(table->numRows(), 1);
    QCOMPARE(table->text(0, GVXMailingTable::AddressCol), QStringLiteral("wybrany@x.pl"));
    // The guarded pointer turns null when the dialog is destroyed, so the check below shows that
    // the button frees the dialog and does not merely hide it. The deletion is deferred and has to
    // be run by hand first.
    QPointer<QDialog> gone(mailing);
    mailing->findChild<QPushButton*>(QStringLiteral("pushButton1_2"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    fw->close();
}

GV_TEST_MAIN(tst_GVMailBulkUnit)
#include "tst_gvmailbulkunit.moc"
