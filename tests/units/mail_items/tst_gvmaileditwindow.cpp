/*
 * Runs the mail editor and viewer inside a live application and checks the outcome in two places:
 * the widgets on screen and the rows read back by SQL. The application is started once and shared;
 * around each test, init adds a mail account and cleanup closes the windows and empties the mail
 * tables, so a test can count rows from zero. Windows are opened through the unit, which decides
 * by the message whether an editor or a viewer appears. Message boxes are not clicked: answers are
 * queued before the action that asks, and the texts shown are then read from a history, so the
 * order of queueing, acting and checking matters.
 */
#include "gvappwindow.h"
#include "gvencodemenu.h"
#include "gvencodemenuro.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailbrowser.h"
#include "gvmaildirchooser.h"
#include "gvmaileditwindow.h"
#include "gvmaileditwindowro.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvotherprogram.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestsmtpserver.h"
#include "gvtestenv.h"
#include "gvtestwhileheld.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "gvxfindcombobox.h"
#include "gvxproptableex.h"
#include "gvxtextedit.h"
#include "gvxtexteditex.h"
#include "ledgerhost.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

// The message editor and viewer on the unit's real forms and a real database: what a draft
// stores and shows again, the checks that refuse a save, signatures, the folder chooser, the
// encoding and view menus and the settings they keep.
class tst_GVMailEditWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void draftSavedAndReopenedWithEveryField();
    void receivedMailOpensReadOnly();
    void addRecipient_data();
    void addRecipient();
    void accountFillsSenderLine();
    void typedAccountSignsAndSendsTheMessage();
    void chosenOfTwoAccountsOfOneAddressSends_data();
    void chosenOfTwoAccountsOfOneAddressSends();
    void escapeInFromClosesTheListFirst_data();
    void escapeInFromClosesTheListFirst();
    void deletedAccountIsNotSent_data();
    void deletedAccountIsNotSent();
    void signatureAppendedEachTime();
    void refusedSaves_data();
    void refusedSaves();
    void sendWithBadCcStillAsksToSend();
    void closeStoresDraftWithoutChooser();
    void closeWithRefusedDraftKeepsWindow();
    void declinedCloseSavesIntoDrafts_data();
    void declinedCloseSavesIntoDrafts();
    void eachEditorSavesItsOwn_data();
    void eachEditorSavesItsOwn();
    void attachmentsStoredWithDraft();
    void fileSizesInPolish_data();
    void fileSizesInPolish();
    void saveThroughChooser_data();
    void saveThroughChooser();
    void constrainedChooser_data();
    void constrainedChooser();
    void encodingMenu_data();
    void encodingMenu();
    void viewerDefaultEncodingStaysChecked();
    void viewToggles_data();
    void viewToggles();

private:
    GVMailItemsUnit* unit() const;
    GVMailEditWindow* openEditor(int id = -1);
    // A new message's editor, its window the active one (as the user types into it); null when
    // it does not become active.
    GVMailEditWindow* openActiveEditor();
    GVMailEditWindowRo* openViewer(int id);
    // An account of the logged user sending through host (by default a port nobody listens on).
    int addAccount(const QString& mail, const QString& host = QStringLiteral("127.0.0.1:1"));
    int addSignature(const QString& text);
    int storeDraft(const QString& encoding);
    static int scalar(const QString& sql);
    static QVariant value(const QString& sql);
    static QWidget* child(GVMainWindow* w, const char* name);
    static QDialog* visibleChooser();
    static int rowOf(GVXPropTableEx* table, int folder);
    static void runSteps(const QStringList& steps);

    // Set once by initTestCase and handed back in cleanupTestCase; cleanup walks its window
    // collection to find what a test left open.
    GVAppWindow* m_app = nullptr;
    // Id of the logged user, filled in by the host's start; addAccount and storeDraft write it as
    // the owner of the rows they add.
    int m_user = 0;
    // The account init inserts anew for each test, because cleanup empties the account table. Its
    // id therefore differs between tests and must not be kept across them.
    int m_account = -1;
};

GVMailItemsUnit* tst_GVMailEditWindow::unit() const
{
    // Null when the lookup gives no unit or one of another class. initTestCase checks this once,
    // which is why the other methods use the result without testing it.
    return qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

int tst_GVMailEditWindow::scalar(const QString& sql)
{
    // A query without a connection argument runs on Qt's default connection.
    QSqlQuery q;
    // -999 marks a query that failed or gave no row, so it can match neither an expected count nor
    // an id. A NULL is different: it turns into 0, as with MAX(ID) over an empty table, and that
    // is why callers check that an id is above 0.
    if (!q.exec(sql) || !q.next())
        return -999;
    return q.value(0).toInt();
}

QVariant tst_GVMailEditWindow::value(const QString& sql)
{
    QSqlQuery q;
    // The invalid value given here reads as an empty string, so comparing it with a non-empty
    // expected text still fails the test.
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

QWidget* tst_GVMailEditWindow::child(GVMainWindow* w, const char* name)
{
    // Searches the whole tree under the main window by object name and gives null when nothing
    // matches. Callers cast the result with static_cast, so the name they pass has to belong to a
    // widget of the class they cast to.
    return w->getQtMainWindow()->findChild<QWidget*>(QLatin1String(name));
}

QDialog* tst_GVMailEditWindow::visibleChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<QDialog*>(w);
        // A chooser is told from other dialogs by the folder table inside it. One already closed
        // but still waiting for its deferred deletion is hidden, so it does not count.
        if (dlg && dlg->isVisible() && dlg->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR")))
            return dlg;
    }
    return nullptr;
}

int tst_GVMailEditWindow::rowOf(GVXPropTableEx* table, int folder)
{
    // Translates a folder id into its present row, so the tests do not depend on the order in
    // which the chooser lists the folders; -1 when the folder is not listed.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->getIdFromRow(r) == folder)
            return r;
    return -1;
}

// Steps in the visible chooser: "ok:N" selects folder N and presses OK, "double:N" double-clicks
// it, "cancel" presses "Anuluj".
void tst_GVMailEditWindow::runSteps(const QStringList& steps)
{
    // The steps are meant to run from a timer while the chooser is on screen. With no chooser
    // visible they are dropped, and the caller notices it only by the result.
    QDialog* dlg = visibleChooser();
    if (!dlg)
        return;
    auto* table = dlg->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR"));
    // The dialog is looked up once and used for all the steps: a refused choice leaves it open for
    // the next one. The last step has to close it, since execConstrained returns only when its
    // dialog ends.
    for (const QString& step : steps) {
        if (step == QLatin1String("cancel")) {
            dlg->findChild<QPushButton*>(QStringLiteral("pushButton2"))->click();
            continue;
        }
        // Takes what follows the colon: "ok:2" gives "2", so folder 2.
        const int row = rowOf(table, step.section(QLatin1Char(':'), 1).toInt());
        table->selectRow(row);
        // The table's own signal is emitted in place of mouse events, so the row needs no screen
        // position. The row is selected beforehand, as a real double click would do.
        if (step.startsWith(QLatin1String("double")))
            emit table->doubleClickedRow(row);
        else
            dlg->findChild<QPushButton*>(QStringLiteral("pushButton1"))->click();
    }
}

GVMailEditWindow* tst_GVMailEditWindow::openEditor(int id)
{
    // The unit keeps hold of the window it opened last, and the cast then checks its kind: null if
    // the message was shown in the viewer. With the default id of -1 a new message is started.
    unit()->showEditWindow(nullptr, id);
    return qobject_cast<GVMailEditWindow*>(unit()->editWindow());
}

GVMailEditWindow* tst_GVMailEditWindow::openActiveEditor()
{
    GVMailEditWindow* ew = openEditor();
    if (!ew)
        return nullptr;
    QMainWindow* mw = ew->getQtMainWindow();
    // Qt gives keyboard focus only inside the active window, so tests that check hasFocus or send
    // keys to the focused widget depend on this wait. The wait ends in false after its time limit,
    // which callers see as a null editor.
    mw->activateWindow();
    return QTest::qWaitForWindowActive(mw->window()) ? ew : nullptr;
}

GVMailEditWindowRo* tst_GVMailEditWindow::openViewer(int id)
{
    // The call is the same as for the editor; the stored message decides which window appears. The
    // cast gives null when the message opens for editing, as a draft does.
    unit()->showEditWindow(nullptr, id);
    return qobject_cast<GVMailEditWindowRo*>(unit()->editWindow());
}

int tst_GVMailEditWindow::addAccount(const QString& mail, const QString& host)
{
    // Writes the row straight into the table, past the account window. A test that means to send
    // through it must call updateServers afterwards.
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND) VALUES (?, ?, ?)"));
    q.addBindValue(m_user);
    q.addBindValue(mail);
    q.addBindValue(host);
    if (!q.exec())
        return -1;
    // The new id is read as the greatest one, which holds as long as ids grow and nobody else
    // inserts in between. A failed insert gives -1, so callers check for an id above 0.
    return scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT"));
}

int tst_GVMailEditWindow::addSignature(const QString& text)
{
    QSqlQuery q;
    // Every signature gets the same name; the test finds its line in the list by the signature
    // text instead.
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_SIGNATURE (NAME, SIGNATURE) VALUES ('s', ?)"));
    q.addBindValue(text);
    if (!q.exec())
        return -1;
    return scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_SIGNATURE"));
}

int tst_GVMailEditWindow::storeDraft(const QString& encoding)
{
    // Stores a message without going through the editor, so the encoding can be a name the
    // encoding menu does not offer. The Drafts folder matters: it makes the unit open the message
    // in the editor. The account must exist already, so this is called from a test and not before
    // init.
    return GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                QStringLiteral("Szkic"), QByteArray(), QStringLiteral("Treść"), true, QString(),
                                QString(), QDate(2025, 3, 4), QTime(5, 6, 7), QString(), encoding,
                                GVMailItemsUnit::Drafts, m_user, 0, 0, 0);
}

void tst_GVMailEditWindow::initTestCase()
{
    QString error;
    // Fills m_user as well as returning the application. When a check in initTestCase fails, Qt
    // Test skips all the test functions, so they can rely on both being set.
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(unit());
}

void tst_GVMailEditWindow::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVMailEditWindow::init()
{
    // Settings outlive a window. encodingMenu leaves ISO-8859-7 behind and viewToggles a hidden
    // line, while other tests expect the defaults, such as ISO-8859-2 for a new message. The
    // entries are therefore removed before every test and every data row.
    for (const char* key : {"MAIL_ITEMS:ENCODING", "MAIL_ITEMS:VIEW_FROM", "MAIL_ITEMS:VIEW_REPLY_TO",
                            "MAIL_ITEMS:VIEW_BCC", "MAIL_ITEMS:VIEW_CC"})
        GVSettings::removeEntry(QLatin1String(key));
    m_account = addAccount(QStringLiteral("ewa@przyklad.pl"));
    QVERIFY(m_account > 0);
    // Tests demand an empty history or an exact number of boxes, so they must start from none.
    GVMessageBox::clearHistory();
}

void tst_GVMailEditWindow::cleanup()
{
    // A failed check returns from the test at once, possibly in the middle of a save. The open
    // transaction is ended first, before anything below touches the database.
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    // Answers the test queued but did not use would otherwise be taken by a box that comes up
    // while the windows are being closed.
    GVMessageBox::clearAnswers();
    // Every message window the test left open, not only the unit's latest.
    const QList<GVMainWindow*> windows = *m_app->getMainWindowCollection();
    // The loop goes over a copy of the collection, because closing a window may change the
    // application's own list.
    for (GVMainWindow* w : windows) {
        auto* ew = qobject_cast<GVEditWindow*>(w);
        if (!ew || ew->getClosed() || !ew->getQtMainWindow())
            continue;
        // The save action's enabled state is what tells a changed message: once it is disabled,
        // closing asks nothing. The viewer has no such action, hence the test for null.
        if (QAction* save = ew->getAction(QStringLiteral("saveAct")))
            save->setEnabled(false);
        ew->closeNow();
    }
    // Rejecting a dialog hides it, so the next search finds another one or none and the loop ends.
    while (QDialog* dlg = visibleChooser())
        dlg->reject();
    // Windows closed with deleteLater are deleted only when their deferred events are delivered,
    // and processEvents alone does not do that. Without this line they would live on into the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A send pass the test started ("Wyślij" also to a server nobody answers on) claims and gives
    // back outbox rows on the mailer's own connection until it ends, and warns as it ends: the
    // rows cannot go meanwhile, nor may its warning reach the next test.
    QTRY_VERIFY2_WITH_TIMEOUT(!unit()->mailer()->isSending(), "the send pass did not end", 60000);
    // Cleared a second time, because closing the windows and ending the send pass may have shown
    // boxes of their own.
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    QString error;
    // The checks for no stored message and for a fixed number of lines in the account list hold
    // only if these tables start empty. Errors are reported here, so the test that left the
    // trouble is the one that fails.
    QVERIFY2(GVTestDatabase::emptyTables({QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_ACCOUNT"),
                                          QStringLiteral("GV_MAIL_SIGNATURE"), QStringLiteral("GV_MAIL_ATTACHEMENT")},
                                         &error),
             qPrintable(error));
}

void tst_GVMailEditWindow::draftSavedAndReopenedWithEveryField()
{
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    ew->setAccount(m_account);
    ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
    ew->setCc(QStringLiteral("Anna Nowak <anna@przyklad.pl>"));
    ew->setBcc(QStringLiteral("ukryty@przyklad.pl"));
    ew->setReplyTo(QStringLiteral("zwrot@przyklad.pl"));
    ew->setSubject(QStringLiteral("Zażółć gęślą jaźń"));
    // Holds a tag, a bare ampersand and an entity written out. The body is plain text and has to
    // come back character for character; taken as HTML, the tag would vanish and the entity would
    // turn into a bracket.
    ew->setBody(QStringLiteral("Cena <b>10</b> & więcej\nLinia 2\n&lt;p&gt;"));
    const QString date = static_cast<QLabel*>(child(ew, "GV_MAIL_ITEMS:MAIL_DATE"))->text();
    QCOMPARE(date, QDate::currentDate().toString(Qt::ISODate));
    QVERIFY(!static_cast<QLabel*>(child(ew, "GV_MAIL_ITEMS:MAIL_TIME"))->text().isEmpty());
    QVERIFY(ew->saveMessageInDraft());
    // On failure the text of the last box is printed, which usually tells why the save was
    // refused.
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));

    const int id = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ITEMS"));
    QVERIFY(id > 0);
    // Folder 5 is the drafts folder; the other tests use the same number when they look for a
    // stored draft.
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), 5);
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_ACCOUNT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), m_account);
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_USERS FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), m_user);
    QVERIFY(unit()->checkDraft(id));
    // The test chose no encoding and init removed the setting, so this is the default a new
    // message gets.
    QCOMPARE(value(QStringLiteral("SELECT ENCODING FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)).toString(),
             QStringLiteral("ISO-8859-2"));

    // Stored with an older date: reopening keeps it.
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET MAIL_DATE='2024-02-03' WHERE ID=%1").arg(id)));
    // The first window is closed and deleted before the draft is opened again, so the fields
    // compared below are filled from the stored row and not left over from typing.
    ew->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GVMailEditWindow* again = openEditor(id);
    QVERIFY(again);
    QCOMPARE(again->getRcpt(), QStringLiteral("jan@przyklad.pl"));
    QCOMPARE(again->getCc(), QStringLiteral("Anna Nowak <anna@przyklad.pl>"));
    QCOMPARE(again->getBcc(), QStringLiteral("ukryty@przyklad.pl"));
    QCOMPARE(static_cast<QLineEdit*>(child(again, "GV_MAIL_ITEMS:REPLY_TO"))->text(), QStringLiteral("zwrot@przyklad.pl"));
    QCOMPARE(static_cast<QLineEdit*>(child(again, "GV_MAIL_ITEMS:SUBJECT"))->text(), QStringLiteral("Zażółć gęślą jaźń"));
    QCOMPARE(again->getBody(), QStringLiteral("Cena <b>10</b> & więcej\nLinia 2\n&lt;p&gt;"));
    QCOMPARE(again->getAccountWidget()->getId(), m_account);
    // Only the account was set in the first window; the sender line is derived from it, and this
    // shows that reopening derives it again.
    QCOMPARE(again->senderLabel()->text(), QStringLiteral("ewa@przyklad.pl"));
    // With today's date in the row, a window that simply filled in the current day would pass too.
    // The older date tells the two cases apart.
    QCOMPARE(static_cast<QLabel*>(child(again, "GV_MAIL_ITEMS:MAIL_DATE"))->text(), QStringLiteral("2024-02-03"));
    QCOMPARE(static_cast<QLabel*>(child(again, "GV_MAIL_ITEMS:ENCODING"))->text(), QStringLiteral("ISO-8859-2"));
    // Menu bar: File and Edit first, View last.
    const QList<QAction*> menus = again->getQtMainWindow()->menuBar()->actions();
    QVERIFY(menus.size() >= 3);
    QCOMPARE(menus.first()->text(), QStringLiteral("&Plik"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&Edycja"));
    QCOMPARE(menus.last()->text(), QStringLiteral("&Widok"));
}

void tst_GVMailEditWindow::receivedMailOpensReadOnly()
{
    // The HTML body carries a script and an image pointing to a local file next to one visible
    // paragraph. The viewer's text must come down to that paragraph alone.
    const QByteArray raw = "From: Jan <jan@przyklad.pl>\r\nTo: ewa@przyklad.pl\r\nSubject: Oferta\r\n"
                           "Date: Mon, 1 Jun 2026 10:00:00 +0200\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: text/html; charset=utf-8\r\n\r\n"
                           "<p>Witam</p><script>alert(1)</script><img src=\"file:///etc/passwd\">\r\n";
    GVMail mail;
    mail.setData(raw);
    // A message stored in the inbox is what makes the unit open the viewer; the same call with a
    // draft's id would give an editor.
    const int id = unit()->mailer()->saveMail(&mail, GVMailItemsUnit::Inbox, m_account);
    QVERIFY(id > 0);
    GVMailEditWindowRo* ro = openViewer(id);
    QVERIFY(ro);
    QVERIFY(!ro->getAction(QStringLiteral("saveAct")));
    // An image stands in the plain text as an object replacement character, even if nothing is
    // drawn for it. It is removed so that only words are compared.
    QCOMPARE(ro->browser()->toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed(), QStringLiteral("Witam"));
    QVERIFY(ro->getMail());
    QCOMPARE(ro->getMail()->subject(), QStringLiteral("Oferta"));
    QCOMPARE(ro->getRcpt(), QStringLiteral("ewa@przyklad.pl"));
    QVERIFY(static_cast<QLineEdit*>(child(ro, "GV_MAIL_ITEMS:RCPT"))->isReadOnly());
    // A received sender or date is shown as text, never as markup.
    for (QLabel* label : ro->getQtMainWindow()->findChildren<QLabel*>()) {
        // Only labels named after a table field show data from the message; captions carry other
        // names and are left out of the check.
        if (label->objectName().startsWith(QLatin1String("GV_MAIL_ITEMS:")))
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
    // The File menu's save items do nothing in the viewer.
    QMenu* file = ro->getQtMainWindow()->findChild<QMenu*>(QStringLiteral("fileMenu"));
    QVERIFY(file);
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS"));
    for (QAction* a : file->actions()) {
        // Every item of the menu except the closing one is triggered, without naming them, so an
        // item added to the menu later is covered as well. The row count, the chooser, the box
        // history and the open window are then checked together.
        if (!a->isSeparator() && a->text() != QStringLiteral("Zamknij"))
            a->trigger();
    }
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), before);
    QVERIFY(visibleChooser() == nullptr);
    QVERIFY(GVMessageBox::history().isEmpty());
    QVERIFY(!ro->getClosed());
}

void tst_GVMailEditWindow::addRecipient_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The new address is joined with a bare comma, and an empty line gets no leading comma.
    QTest::newRow("empty line") << QString() << QStringLiteral("a@b.pl");
    QTest::newRow("one address") << QStringLiteral("c@d.pl") << QStringLiteral("c@d.pl,a@b.pl");
}

void tst_GVMailEditWindow::addRecipient()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    // The three recipient lines get the same start and the same addition, so one expected text
    // serves for all of them.
    ew->setRcpt(before);
    ew->setCc(before);
    ew->setBcc(before);
    ew->addRcpt(QStringLiteral("a@b.pl"));
    ew->addCc(QStringLiteral("a@b.pl"));
    ew->addBcc(QStringLiteral("a@b.pl"));
    QCOMPARE(ew->getRcpt(), after);
    QCOMPARE(ew->getCc(), after);
    QCOMPARE(ew->getBcc(), after);
}

void tst_GVMailEditWindow::accountFillsSenderLine()
{
    // Comes on top of the account from init, so the list has two to choose from and picking the
    // right one means something.
    const int second = addAccount(QStringLiteral("biuro@przyklad.pl"));
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    GVXFindComboBox* accounts = ew->getAccountWidget();
    QCOMPARE(accounts->getCbox()->count(), 3);   // the empty line and the two accounts
    const int row = accounts->getCbox()->findText(QStringLiteral("biuro@przyklad.pl"));
    // Row 0 is the empty line and -1 means not found, so an account's row is always above 0.
    QVERIFY(row > 0);
    accounts->getCbox()->setCurrentIndex(row);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex. The signal
    // is emitted by hand so that the editor reacts as it would to a click in the list.
    emit accounts->getCbox()->activated(row);
    QCOMPARE(accounts->getId(), second);
    QCOMPARE(ew->senderLabel()->text(), QStringLiteral("biuro@przyklad.pl"));
    // The empty line leaves the sender as it was.
    ew->onAccountWidgetChanged(-1, 0, QString());
    QCOMPARE(ew->senderLabel()->text(), QStringLiteral("biuro@przyklad.pl"));
}

// The From line typed as the account is listed, as a user writes a new message: the sender line
// follows as for a choice in the list, and the message goes out signed with that address.
void tst_GVMailEditWindow::typedAccountSignsAndSendsTheMessage()
{
    GVTestSmtpServer smtp;
    // An empty path means the test server cannot be run here. The test then still checks typing
    // and storing, and leaves out only the delivery.
    const bool serverAtHand = !GVTestSmtpServer::python().isEmpty();
    if (serverAtHand)
        QVERIFY2(smtp.start(), qPrintable(smtp.errorText()));
    const int biuro = serverAtHand ? addAccount(QStringLiteral("biuro@przyklad.pl"), smtp.address())
                                   : addAccount(QStringLiteral("biuro@przyklad.pl"));
    QVERIFY(biuro > 0);
    // The account was written straight into the table, so the unit is told to bring its servers up
    // to date before anything is sent through the new one.
    if (serverAtHand)
        unit()->updateServers();
    GVMailEditWindow* ew = openActiveEditor();
    QVERIFY(ew);
    GVXFindComboBox* accounts = ew->getAccountWidget();
    // A new message starts with no account chosen, shown by -1; the id checked later can therefore
    // come only from the typing.
    QCOMPARE(accounts->getId(), -1);
    QLineEdit* from = accounts->getCbox()->lineEdit();
    QVERIFY(from);
    from->setFocus();
    QVERIFY(from->hasFocus());
    QTest::keyClicks(from, QStringLiteral("biuro@przyklad.pl"));
    auto* to = static_cast<QLineEdit*>(child(ew, "GV_MAIL_ITEMS:RCPT"));
    // Moving on to the next field is the step under test: the id and the sender line are checked
    // right after it, with no choice made in the list.
    to->setFocus();
    QVERIFY(to->hasFocus());
    QCOMPARE(accounts->getId(), biuro);
    QCOMPARE(ew->senderLabel()->text(), QStringLiteral("biuro@przyklad.pl"));
    QTest::keyClicks(to, QStringLiteral("jan@przyklad.pl"));
    auto* subject = static_cast<QLineEdit*>(child(ew, "GV_MAIL_ITEMS:SUBJECT"));
    subject->setFocus();
    QTest::keyClicks(subject, QStringLiteral("Od biura"));

    // Without a server to send to, the message goes only as far as the outbox.
    if (serverAtHand)
        ew->getAction(QStringLiteral("Send"))->trigger();
    else
        QVERIFY(ew->saveMessageInOut());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // Both the sender text and the account id are stored, and they have to name the same account.
    QCOMPARE(value(QStringLiteral("SELECT SENDER FROM GV_MAIL_ITEMS WHERE SUBJECT = 'Od biura'")).toString(),
             QStringLiteral("biuro@przyklad.pl"));
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_ACCOUNT FROM GV_MAIL_ITEMS WHERE SUBJECT = 'Od biura'")), biuro);
    if (!serverAtHand)
        return;
    // Acceptance by the server is not the end of the pass: the mailer may still be busy with the
    // row and may still warn. Waiting for both makes the last check of the history meaningful.
    QTRY_VERIFY_WITH_TIMEOUT(smtp.acceptedCount() == 1 && !unit()->mailer()->isSending(), 20000);
    GVMail got;
    // The received bytes are parsed again as a message, so the sender and subject are compared
    // after decoding and not as raw header lines.
    got.setData(smtp.received().first().data);
    QCOMPARE(got.from(), QStringLiteral("biuro@przyklad.pl"));
    QCOMPARE(got.subject(), QStringLiteral("Od biura"));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

void tst_GVMailEditWindow::chosenOfTwoAccountsOfOneAddressSends_data()
{
    QTest::addColumn<bool>("chooseSecond");  // the second account of the address chosen in the list first
    QTest::addColumn<QString>("typed");      // typed over "Od:" then; null: nothing typed
    QTest::addColumn<QString>("send");       // "Tab, Wyślij": "Od:" left, then sent; "Ctrl+Return" or
                                             // "Wyślij": sent with the focus still in "Od:"
    QTest::addColumn<bool>("throughSecond"); // the message goes through the second account, else the first
    const QString upper = QStringLiteral("BIURO@Przyklad.PL");
    QTest::newRow("second chosen, Tab, Wyślij") << true << QString() << "Tab, Wyślij" << true;
    QTest::newRow("second chosen, Ctrl+Return in Od:") << true << QString() << "Ctrl+Return" << true;
    QTest::newRow("second chosen, Wyślij from Od:") << true << QString() << "Wyślij" << true;
    QTest::newRow("second chosen, its address in capitals, Tab, Wyślij") << true << upper << "Tab, Wyślij" << true;
    QTest::newRow("second chosen, its address in capitals, Ctrl+Return") << true << upper << "Ctrl+Return" << true;
    // With nothing chosen before, a typed address cannot tell the two accounts apart and the first
    // in the list is taken. In the rows above, the second was already chosen and typing its
    // address in capitals does not switch away from it.
    QTest::newRow("address in capitals, Tab, Wyślij") << false << upper << "Tab, Wyślij" << false;
    QTest::newRow("address in capitals, Ctrl+Return") << false << upper << "Ctrl+Return" << false;
    QTest::newRow("address in capitals, Wyślij from Od:") << false << upper << "Wyślij" << false;
}

// Two accounts of one address on different servers: the message is stored with the account the
// sender line stands for and leaves through that account's server, whether "Od:" was left before
// sending or the message was sent from inside it. The second account, once chosen, stays chosen
// while "Od:" shows its address; an address typed in another letter case is taken as after Tab.
void tst_GVMailEditWindow::chosenOfTwoAccountsOfOneAddressSends()
{
    QFETCH(bool, chooseSecond);
    QFETCH(QString, typed);
    QFETCH(QString, send);
    QFETCH(bool, throughSecond);
    // The point of the test is which server gets the message, so without real servers there is
    // nothing left to check.
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
    GVTestSmtpServer servers[2];
    for (GVTestSmtpServer& server : servers)
        QVERIFY2(server.start(), qPrintable(server.errorText()));
    const QString address = QStringLiteral("biuro@przyklad.pl");
    // The two accounts differ only in their server. They are added in the order of the array, but
    // the list's order is read later and not assumed from this.
    for (GVTestSmtpServer& server : servers)
        QVERIFY(addAccount(address, server.address()) > 0);
    unit()->updateServers();
    GVMailEditWindow* ew = openActiveEditor();
    QVERIFY(ew);
    GVXFindComboBox* accounts = ew->getAccountWidget();
    QComboBox* from = accounts->getCbox();

    // The accounts as "Od:" lists them, and the server each one sends through.
    QList<int> listed{-1};
    // Both lists begin with a filler for the empty line, so an index in them equals a row of the
    // "Od:" list.
    QStringList hosts{QString()};
    QSqlQuery q;
    // Runs the list's own query, which gives the accounts in the order the user sees them. The
    // count compared after the loop confirms that the lists and the combo box match.
    QVERIFY(q.exec(accounts->prepareQuery()));
    while (q.next()) {
        listed << q.value(0).toInt();
        hosts << value(QStringLiteral("SELECT HOST_NAME_SEND FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(q.value(0).toInt())).toString();
    }
    QCOMPARE(listed.size(), from->count());
    const int firstRow = from->findText(address);
    QVERIFY(firstRow > 0);
    // findText gives the first of the two equal lines, and this check makes sure that the second
    // stands directly below it. The rest of the test counts on firstRow + 1 being the other
    // account.
    QCOMPARE(from->itemText(firstRow + 1), address);
    const int expected = listed.at(throughSecond ? firstRow + 1 : firstRow);
    // The server is found through the host of the expected row. If the second account is expected
    // and its host is that of servers[1], the comparison with servers[0] fails and servers[1] is
    // taken; the remaining one must stay without mail.
    GVTestSmtpServer& through = servers[hosts.at(throughSecond ? firstRow + 1 : firstRow) == servers[0].address() ? 0 : 1];
    GVTestSmtpServer& other = &through == &servers[0] ? servers[1] : servers[0];

    const QString subject = QStringLiteral("Z biura");
    const bool leaveFirst = send.startsWith(QLatin1String("Tab"));
    // When sending happens from inside "Od:", nothing may come between the typing and the sending.
    // Recipient and subject are therefore filled in beforehand here, and only after Tab in the
    // other case.
    if (!leaveFirst) {
        ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
        ew->setSubject(subject);
    }
    from->setFocus();
    QTRY_VERIFY(from->hasFocus());
    if (chooseSecond) {
        // Picked by row and not by text, because both lines read the same.
        QVERIFY(GVTestEnv::pickFromList(from, firstRow + 1));
        QCOMPARE(accounts->getId(), listed.at(firstRow + 1));
    }
    // Null and not just empty is tested: a null text means that the field is left exactly as the
    // choice in the list made it.
    if (!typed.isNull()) {
        from->lineEdit()->selectAll();
        GVTestEnv::typeText(typed);
        QCOMPARE(from->currentText(), typed);
    }
    if (leaveFirst) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The combo box has an inner line edit, so the focus is tested against everything inside
        // the widget.
        QVERIFY(!accounts->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(accounts->getId(), expected);
        // The sender line shows the address as the account has it, also when it was typed in
        // capitals.
        QCOMPARE(ew->senderLabel()->text(), address);
        ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
        ew->setSubject(subject);
        ew->getAction(QStringLiteral("Send"))->trigger();
    } else {
        // The field has not been left, so no focus change has turned the typed text into an
        // account yet. Sending has to settle that itself.
        QVERIFY(accounts->isAncestorOf(QApplication::focusWidget()));
        if (send == QLatin1String("Ctrl+Return"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        else
            ew->getAction(QStringLiteral("Send"))->trigger();
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // Checks the account stored with the row before delivery, so a wrong choice shows up here and
    // not as a message that never reached its server.
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_ACCOUNT FROM GV_MAIL_ITEMS WHERE SUBJECT = '%1'").arg(subject)), expected);
    // Told when the message does not arrive: how far it got.
    const auto progress = [&] {
        // Read at the moment it is called, so it describes the state then and not at the start of
        // the wait. COALESCE turns a row without a claim into 0, since LIST leaves nulls out and
        // the row would not show.
        return QStringLiteral("accepted %1 (other server %2), sending %3, folders %4, claims %5, last box: %6")
            .arg(through.acceptedCount())
            .arg(other.acceptedCount())
            .arg(unit()->mailer()->isSending())
            .arg(value(QStringLiteral("SELECT LIST(ID_GV_MAIL_DIR) FROM GV_MAIL_ITEMS")).toString(),
                 value(QStringLiteral("SELECT LIST(COALESCE(SEND_CLAIM, 0)) FROM GV_MAIL_ITEMS")).toString(),
                 GVMessageBox::history().isEmpty() ? QString() : GVMessageBox::last().text);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(through.acceptedCount() == 1 && !unit()->mailer()->isSending(), qPrintable(progress()),
                              60000);
    // One message at the right server is not enough; a copy sent through the other account would
    // be noticed only here.
    QCOMPARE(other.acceptedCount(), 0);
    GVMail got;
    got.setData(through.received().first().data);
    QCOMPARE(got.from(), address);
    QCOMPARE(got.subject(), subject);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

void tst_GVMailEditWindow::escapeInFromClosesTheListFirst_data()
{
    QTest::addColumn<QString>("shown");   // "list": opened; "list, moved": opened, another row highlighted;
                                          // "completion": a letter typed, the rest of an address completed
    QTest::addColumn<bool>("typed");      // a subject typed first
    QTest::addColumn<bool>("chosen");     // an account chosen first
    QTest::newRow("list") << "list" << false << false;
    QTest::newRow("list, subject typed") << "list" << true << false;
    QTest::newRow("list, account chosen") << "list" << false << true;
    QTest::newRow("list, moved, subject typed") << "list, moved" << true << false;
    QTest::newRow("list, moved, account chosen") << "list, moved" << true << true;
    QTest::newRow("completion, subject typed") << "completion" << true << false;
    QTest::newRow("completion over a chosen account") << "completion" << false << true;
}

// A new message: Escape in the open "Od:" list, or over an address "Od:" completes inline, closes
// the list or drops the completed part and nothing else; the window stays open with the account
// and the text "Od:" had before. The next Escape closes the editor, asking whether to keep a
// changed message in the drafts.
void tst_GVMailEditWindow::escapeInFromClosesTheListFirst()
{
    QFETCH(QString, shown);
    QFETCH(bool, typed);
    QFETCH(bool, chosen);
    const int biuro = addAccount(QStringLiteral("biuro@przyklad.pl"));
    QVERIFY(biuro > 0);
    // Held by a guarded pointer because the second Escape closes the editor and may delete it; the
    // checks afterwards must not touch a window that is gone.
    QPointer<GVMailEditWindow> ew = openActiveEditor();
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    GVXFindComboBox* accounts = ew->getAccountWidget();
    QComboBox* from = accounts->getCbox();
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    QVERIFY(save);
    // A typed subject makes the message changed, which decides whether the closing Escape asks a
    // question.
    if (typed) {
        auto* subject = static_cast<QLineEdit*>(child(ew, "GV_MAIL_ITEMS:SUBJECT"));
        subject->setFocus();
        QTRY_VERIFY(subject->hasFocus());
        GVTestEnv::typeText(QStringLiteral("Oferta"));
    }
    from->setFocus();
    QTRY_VERIFY(from->hasFocus());
    if (chosen)
        QVERIFY(GVTestEnv::pickFromList(from, from->findText(QStringLiteral("biuro@przyklad.pl"))));
    QCOMPARE(accounts->getId(), chosen ? biuro : -1);
    const QString sender = ew->senderLabel()->text();

    // What "Od:" has to show after Escape. For the open list this is simply the state from before
    // it was opened.
    int idBefore = accounts->getId();
    QString textBefore = from->currentText();
    if (shown == QLatin1String("completion")) {
        from->lineEdit()->selectAll();
        GVTestEnv::typeText(QStringLiteral("e"));
        // One letter is enough: the account from init is the one beginning with it. The completed
        // rest is selected, so the next key would replace it.
        QCOMPARE(from->currentText(), QStringLiteral("ewa@przyklad.pl"));
        QCOMPARE(from->lineEdit()->selectedText(), QStringLiteral("wa@przyklad.pl"));
        // Once the completed part is dropped, the single letter is left and names no account, so
        // the id is -1 even if an account had been chosen before. The sender line is still
        // compared with its earlier text.
        idBefore = -1;
        textBefore = QStringLiteral("e");
    } else {
        // F4 opens a combo box's list. The keys go to the window's handle and not to a widget, so
        // Qt passes them on as it does real ones, to the open list when there is one.
        QTest::keyClick(mw->windowHandle(), Qt::Key_F4);
        QTRY_VERIFY(from->view()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(from->view()->window()));
        // Down moves only the highlight. Escape afterwards must not take the highlighted line as a
        // choice.
        if (shown == QLatin1String("list, moved"))
            QTest::keyClick(mw->windowHandle(), Qt::Key_Down);
    }
    // Read from the editor just before Escape. It serves twice: the first Escape must not alter
    // it, and the second asks its question only if it is true.
    const bool changed = save->isEnabled();
    QTest::keyClick(mw->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(ew && !ew->getClosed() && mw->isVisible());
    // The first Escape is used up by the list or the completion; if it reached the window as well,
    // the editor would be closing at this point.
    QVERIFY(!from->view()->isVisible());
    QCOMPARE(from->currentText(), textBefore);
    QCOMPARE(accounts->getId(), idBefore);
    QCOMPARE(ew->senderLabel()->text(), sender);
    QCOMPARE(save->isEnabled(), changed);
    QVERIFY(QApplication::focusWidget() && accounts->isAncestorOf(QApplication::focusWidget()));

    // The next Escape closes the editor, not keeping the message.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
    // If the message was not changed, no box comes up and the queued answer stays unused until
    // cleanup drops it.
    QTest::keyClick(mw->windowHandle(), Qt::Key_Escape);
    // Either outcome will do: the window already deleted, or closed and waiting for its deletion.
    QTRY_VERIFY(!ew || ew->getClosed());
    if (changed) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Zapisywanie"));
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Wiadomość została zmieniona. Czy chcesz ją zapisać w szkicach?"));
    } else {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    }
    // Holds for both cases: an unchanged message leaves nothing to keep, and a changed one was
    // declined.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
}

void tst_GVMailEditWindow::deletedAccountIsNotSent_data()
{
    QTest::addColumn<QString>("deletedBy");  // "here": "Usuń" in "Konta pocztowe"; "other": another program
    QTest::addColumn<bool>("chosen");        // the deleted account chosen in "Od:" before
    QTest::newRow("deleted in Konta pocztowe, chosen in Od:") << "here" << true;
    QTest::newRow("deleted in Konta pocztowe, another one chosen") << "here" << false;
    QTest::newRow("deleted by another program, chosen in Od:") << "other" << true;
}

// A mail account deleted while a new message is written: "Od:" no longer offers it, and a message
// whose "Od:" still shows it is not stored by "Wyślij": the save is refused naming "Od" and the
// account, the editor stays open with "Od:" and its text. A message from another account goes.
void tst_GVMailEditWindow::deletedAccountIsNotSent()
{
    QFETCH(QString, deletedBy);
    QFETCH(bool, chosen);
    const QString address = QStringLiteral("znikajace@przyklad.pl");
    const QString kept = QStringLiteral("ewa@przyklad.pl");
    const int gone = addAccount(address);
    QVERIFY(gone > 0);
    GVMailEditWindow* ew = openActiveEditor();
    QVERIFY(ew);
    GVXFindComboBox* accounts = ew->getAccountWidget();
    QComboBox* from = accounts->getCbox();
    from->setFocus();
    QTRY_VERIFY(from->hasFocus());
    // In the row where another account is chosen, the pick is the one from init, which is not
    // deleted.
    QVERIFY(GVTestEnv::pickFromList(from, from->findText(chosen ? address : kept)));
    QCOMPARE(accounts->getId(), chosen ? gone : m_account);
    const QString subject = QStringLiteral("Konto usunięte");
    ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
    ew->setSubject(subject);

    if (deletedBy == QLatin1String("here")) {
        // Goes through the accounts unit of the same application, so the editor can learn of the
        // deletion. That is why its list is checked at once in this branch and not in the other.
        QVERIFY(GVUnitTestHost::deleteFromList(GVAppWindow::getUnit(QStringLiteral("MAIL_ACCOUNT")), gone));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(gone)), 0);
        QCOMPARE(from->findText(address), -1);
        // The deleted line leaves the list, but the text in the field stays, so the user still
        // sees what the message was to be sent from.
        QCOMPARE(from->currentText(), chosen ? address : kept);
        QMainWindow* mw = ew->getQtMainWindow();
        // Deleting in another window may have taken the activation away, and the focus check at
        // the end needs the editor to be active again.
        mw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mw->window()));
        from->setFocus();
        QTRY_VERIFY(from->hasFocus());
    } else {
        // A second connection deletes the row without the application being told, so the editor
        // can find out only when it saves. The query is declared after the program object and is
        // therefore destroyed before it.
        GVOtherProgram program;
        QSqlQuery q(program.db());
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(gone)), qPrintable(q.lastError().text()));
    }
    // Boxes shown by the deletion itself do not belong to the result; only those that follow the
    // attempt to send are counted.
    GVMessageBox::clearHistory();
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE SUBJECT = '%1'").arg(subject);
    if (!chosen) {
        // The counterpart: a deleted account that the message does not use must not get in its
        // way.
        QVERIFY(ew->saveMessageInOut());
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(scalar(stored + QStringLiteral(" AND ID_GV_MAIL_ACCOUNT = %1").arg(m_account)), 1);
        return;
    }
    ew->getAction(QStringLiteral("Send"))->trigger();
    QVERIFY(!GVMessageBox::history().isEmpty());
    // The first box is compared, as it is the one that explains the refusal.
    QCOMPARE(GVMessageBox::history().first().caption, QStringLiteral("Złe dane"));
    QCOMPARE(GVMessageBox::history().first().text,
             QStringLiteral("Pole: Od – wybrana pozycja „%1” została usunięta. Wybierz inną pozycję z listy.").arg(address));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
    QVERIFY(!ew->getClosed());
    QCOMPARE(from->currentText(), address);
    // After the refusal the list no longer offers the account in either case, also when another
    // program deleted it and nothing had refreshed the list before.
    QCOMPARE(from->findText(address), -1);
    QWidget* focused = QApplication::focusWidget();
    // The refusal puts the cursor into the field to be corrected.
    QVERIFY(focused && from->isAncestorOf(focused));
}

void tst_GVMailEditWindow::signatureAppendedEachTime()
{
    const int sig = addSignature(QStringLiteral("Ewa Kowalska\ntel. 123"));
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    GVXFindComboBox* signatures = ew->getQtMainWindow()->findChild<GVXFindComboBox*>(QStringLiteral("SYGNATURA"));
    QVERIFY(signatures);
    // The list shows the signature text itself, line break included, so that text is what is
    // looked up.
    const int row = signatures->getCbox()->findText(QStringLiteral("Ewa Kowalska\ntel. 123"));
    QVERIFY(row > 0);
    ew->setBody(QStringLiteral("Treść"));
    // The same line is chosen twice in a row: a second choice has to add the signature again
    // although the selected row does not change.
    for (int i = 0; i < 2; ++i) {
        signatures->getCbox()->setCurrentIndex(row);
        emit signatures->getCbox()->activated(row);
    }
    QCOMPARE(signatures->getId(), sig);
    // Each choice adds a line break, a line with two hyphens and the text. One line of body and
    // two choices of a two-line signature therefore give seven lines.
    QCOMPARE(ew->getBody(), QStringLiteral("Treść\n--\nEwa Kowalska\ntel. 123\n--\nEwa Kowalska\ntel. 123"));
    // The empty line adds nothing.
    signatures->getCbox()->setCurrentIndex(0);
    emit signatures->getCbox()->activated(0);
    // The two separator lines from the earlier choices are still there and no third has come.
    QCOMPARE(ew->getBody().count(QStringLiteral("--")), 2);
}

void tst_GVMailEditWindow::refusedSaves_data()
{
    QTest::addColumn<int>("folder");
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QString>("rcpt");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("warning");
    // Folder 6 holds the mailing templates, which take no recipients at all, so even an address in
    // Bcc alone is refused.
    QTest::newRow("template with Bcc only")
        << 6 << true << QString() << QString() << QStringLiteral("ukryty@przyklad.pl")
        << QStringLiteral("Wiadomość przeznaczona do mailingu nie może zawierać żadnych adresatów.");
    // The list is split at the commas and only the wrong entry is named, without the space before
    // it; the good address does not appear in the warning.
    QTest::newRow("bad Cc") << 5 << true << QStringLiteral("jan@przyklad.pl") << QStringLiteral("dobry@przyklad.pl, zly@@x")
                            << QString() << QStringLiteral("W adresach w sekcji Cc znajduje się błąd (błędy) : zly@@x.");
    // Both lines are wrong but only the first is reported, since the test expects exactly one box.
    // The user corrects one line at a time.
    QTest::newRow("bad To stops first") << 5 << true << QStringLiteral("nie-adres") << QStringLiteral("zly@@x")
                                        << QString() << QStringLiteral("W adresach w sekcji Do znajduje się błąd (błędy) : nie-adres.");
    // Empty To and Cc lines raise no warning of their own, so the check gets as far as Bcc and
    // names only the lone "@".
    QTest::newRow("bad Bcc") << 2 << true << QString() << QString() << QStringLiteral("a@b.pl,@")
                             << QStringLiteral("W adresach w sekcji Bcc znajduje się błąd (błędy) : @.");
    QTest::newRow("no account") << 5 << false << QStringLiteral("jan@przyklad.pl") << QString() << QString()
                                << QStringLiteral("Wybierz konto pocztowe.");
}

void tst_GVMailEditWindow::refusedSaves()
{
    QFETCH(int, folder);
    QFETCH(bool, withAccount);
    QFETCH(QString, rcpt);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(QString, warning);
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    if (withAccount)
        ew->setAccount(m_account);
    ew->setRcpt(rcpt);
    ew->setCc(cc);
    ew->setBcc(bcc);
    ew->setSubject(QStringLiteral("x"));
    QVERIFY(!ew->saveMessageInMailDir(folder));
    // Exactly one box: a refusal must neither repeat itself nor go on to the next check.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, warning);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
    // A refused save must cost the user nothing: the window stays open and the wrong text is still
    // there to be corrected.
    QVERIFY(!ew->getClosed());
    QCOMPARE(ew->getCc(), cc);
}

void tst_GVMailEditWindow::sendWithBadCcStillAsksToSend()
{
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    // Set up before the action, because a spy records only the signals sent after it was created.
    QSignalSpy send(ew, &GVMailEditWindow::mustSend);
    ew->setAccount(m_account);
    ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
    ew->setCc(QStringLiteral("zly@@x"));
    QAction* sendAct = ew->getAction(QStringLiteral("Send"));
    QVERIFY(sendAct);
    QCOMPARE(sendAct->text(), QStringLiteral("Wyślij"));
    sendAct->trigger();
    // The signal is sent although the save was refused. Whoever listens to it must not take it as
    // a sign that a message was stored.
    QCOMPARE(send.size(), 1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("W adresach w sekcji Cc znajduje się błąd (błędy) : zly@@x."));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
    // Corrected, the same action stores the message in the outbox.
    ew->setCc(QString());
    sendAct->trigger();
    QCOMPARE(send.size(), 2);
    // Folder 2 is the outbox. The account points to a port nobody listens on, so the message
    // cannot have gone on to the sent ones by the time it is counted.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 1);
}

void tst_GVMailEditWindow::closeStoresDraftWithoutChooser()
{
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    // closeNow leads to the window's deletion, so the last check goes through a guarded pointer.
    QPointer<GVMailEditWindow> guard(ew);
    ew->setAccount(m_account);
    static_cast<QLineEdit*>(child(ew, "GV_MAIL_ITEMS:SUBJECT"))->setText(QStringLiteral("Do szkiców"));
    // setText counts as a change by the program and not as typing, so the form is told of the
    // change by hand. Without it the editor might close without asking.
    ew->formChanged();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    ew->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::history().first().text,
             QStringLiteral("Wiadomość została zmieniona. Czy chcesz ją zapisać w szkicach?"));
    // Saving on close goes straight into the drafts; the folder chooser belongs to a save in a
    // window that stays open.
    QVERIFY(visibleChooser() == nullptr);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5 AND SUBJECT='Do szkiców'")), 1);
    QVERIFY(!guard || guard->getClosed());
}

// The files of a draft: a file added only on the page still asks to be saved on close, is
// stored with the draft, listed again when it is reopened, and removed with the next save. While
// another program holds the file's row, that save waits up to the limit, says so once under
// "Zapisywanie" and stores nothing; the window stays open with the file taken off and the subject
// typed, and the next save goes through.
void tst_GVMailEditWindow::attachmentsStoredWithDraft()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A space and Polish letters in the name show whether the path survives the table and the page
    // unharmed.
    const QString path = dir.filePath(QStringLiteral("cennik ąę.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    ew->setAccount(m_account);
    // Tab 1 is the page with the attached files; its buttons and table are found by their object
    // names.
    QWidget* page = ew->tabDialog()->widget(1);
    QVERIFY(page);
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("attachements"));
    auto* add = page->findChild<QPushButton*>(QStringLiteral("addAttachement"));
    auto* remove = page->findChild<QPushButton*>(QStringLiteral("removeAttachement"));
    QVERIFY(table && add && remove);
    // A file that cannot be read is refused with a Polish message.
    GVMessageBox::enqueueAnswer(dir.filePath(QStringLiteral("nie ma.txt")));
    // The queued text stands for the file picked in the dialog. This one does not exist, so no
    // line may be added.
    add->click();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(GVMessageBox::last().text.startsWith(QStringLiteral("Nie można odczytać pliku")));
    GVMessageBox::enqueueAnswer(path);
    add->click();
    // The file dialog starts in the user's home folder, not the program's.
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Dołącz plik"));
    // For a file dialog the history keeps the starting folder in place of a message text.
    QCOMPARE(GVMessageBox::last().text, QDir::homePath());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("cennik ąę.txt"));
    // No other field was touched and formChanged was not called: adding a file must mark the
    // message as changed by itself.
    QVERIFY(ew->getAction(QStringLiteral("saveAct"))->isEnabled());
    GVMessageBox::clearHistory();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    ew->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One box, the question about saving. A second would mean that the draft with its file was
    // refused.
    QCOMPARE(GVMessageBox::history().size(), 1);
    const int id = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5"));
    QVERIFY(id > 0);
    QCOMPARE(value(QStringLiteral("SELECT PATH FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS=%1").arg(id)).toString(), path);
    // The message row tells about attached files too: 1 now, and 0 at the end of the test once the
    // file is removed.
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_ATTACHEMENT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), 1);

    ew = openEditor(id);
    QVERIFY(ew);
    page = ew->tabDialog()->widget(1);
    table = page->findChild<QTableWidget*>(QStringLiteral("attachements"));
    QCOMPARE(table->rowCount(), 1);
    table->selectRow(0);
    page->findChild<QPushButton*>(QStringLiteral("removeAttachement"))->click();
    // Only the page has changed so far; the stored row goes with the next save, which is what the
    // rest of the test interrupts.
    QCOMPARE(table->rowCount(), 0);
    auto* subject = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"));
    QVERIFY(subject);
    // Remembered so that the row can be shown to be untouched after the failed save.
    const QString storedSubject = value(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)).toString();
    subject->setText(QStringLiteral("Cennik bez pliku"));
    {
        // Keeps the wait short. The guard below puts the limit back also when a check fails and
        // leaves the test early, otherwise the following tests would run with it.
        GVWaitLimit::setSeconds(2);
        const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
        GVMessageBox::clearHistory();
        // Starts as true so that the check below fails if the save is never run at all.
        bool saved = true;
        QString error;
        // The update sets the path to itself: it alters nothing but holds the row for as long as
        // the save is being tried.
        QVERIFY2(gvTestWhileHeld({QStringLiteral("UPDATE GV_MAIL_ATTACHEMENT SET PATH = PATH WHERE ID_GV_MAIL_ITEMS = %1")
                                      .arg(id)},
                                 [&] { saved = ew->saveMessageInDraft(); }, &error),
                 qPrintable(error));
        QVERIFY(!saved);
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Zapisywanie"));
        QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A save that fails halfway has to end its transaction, or it would keep holding rows and
    // swallow the next save.
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS=%1").arg(id)), 1);
    // The subject sits in another table than the held row. Finding it unchanged shows that the
    // save is stored as a whole or not at all.
    QCOMPARE(value(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)).toString(), storedSubject);
    QVERIFY(!ew->getClosed());
    QCOMPARE(subject->text(), QStringLiteral("Cennik bez pliku"));
    // The removal made on the page is remembered through the failure, which lets the next save
    // carry it out without the user repeating it.
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(ew->saveMessageInDraft());
    QCOMPARE(value(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)).toString(),
             QStringLiteral("Cennik bez pliku"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS=%1").arg(id)), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_ATTACHEMENT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), 0);
}

void tst_GVMailEditWindow::fileSizesInPolish_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("shown");
    // One byte has its own form. Numbers ending in 2, 3 or 4 take "bajty" unless they end in 12,
    // 13 or 14, and the rest take "bajtów": 22 and 122 give "bajty", 12 and 112 "bajtów", and so
    // does 101 although it ends in 1. From 1024 on, the size is divided by 1024 and shown with one
    // decimal and a comma: 1536 gives 1,5.
    const struct {
        int size;
        const char* shown;
    } rows[] = {
        {0, "0 bajtów"},     {1, "1 bajt"},       {2, "2 bajty"},      {3, "3 bajty"},
        {4, "4 bajty"},      {5, "5 bajtów"},     {11, "11 bajtów"},   {12, "12 bajtów"},
        {13, "13 bajtów"},   {14, "14 bajtów"},   {21, "21 bajtów"},   {22, "22 bajty"},
        {24, "24 bajty"},    {25, "25 bajtów"},   {101, "101 bajtów"}, {112, "112 bajtów"},
        {122, "122 bajty"},  {768, "768 bajtów"}, {1000, "1000 bajtów"}, {1023, "1023 bajty"},
        {1024, "1,0 kB"},    {1536, "1,5 kB"},
    };
    for (const auto& r : rows)
        QTest::addRow("%d", r.size) << r.size << QString::fromUtf8(r.shown);
}

// A file added to a message lists its size with the Polish word for its number of bytes.
void tst_GVMailEditWindow::fileSizesInPolish()
{
    QFETCH(int, size);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plik.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file has exactly the wanted number of bytes; for 0 nothing is written and the empty file
    // is added as it is.
    QCOMPARE(file.write(QByteArray(size, 'a')), qint64(size));
    // Closed before it is added, because until then the bytes may sit in the buffer and the size
    // on disk would be too small.
    file.close();
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    QWidget* page = ew->tabDialog()->widget(1);
    QVERIFY(page);
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("attachements"));
    QVERIFY(table);
    GVMessageBox::enqueueAnswer(path);
    page->findChild<QPushButton*>(QStringLiteral("addAttachement"))->click();
    QCOMPARE(table->rowCount(), 1);
    // Column 1 of the table is the size, column 0 the name.
    QCOMPARE(table->item(0, 1)->text(), shown);
}

void tst_GVMailEditWindow::closeWithRefusedDraftKeepsWindow()
{
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    ew->setBody(QStringLiteral("Długi tekst, którego nie wolno zgubić"));
    ew->formChanged();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    // No account was chosen, so the "yes" leads to a save that is refused, and the refusal has to
    // stop the closing.
    ew->closeNow();
    // Two boxes have been shown by now, the question and then this warning, so the last one is
    // compared.
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Wybierz konto pocztowe."));
    QVERIFY(!ew->getClosed());
    QCOMPARE(ew->getBody(), QStringLiteral("Długi tekst, którego nie wolno zgubić"));
    // The window stays in closing mode: "Zapisz" now stores a draft, no chooser.
    ew->setAccount(m_account);
    GVMessageBox::clearHistory();
    // In a window that was never asked to close, the same call opens the folder chooser, as
    // saveThroughChooser shows.
    QVERIFY(ew->saveObject());
    QVERIFY(visibleChooser() == nullptr);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5")), 1);
}

void tst_GVMailEditWindow::declinedCloseSavesIntoDrafts_data()
{
    QTest::addColumn<QString>("answer");
    // Asked without the window closing (the unit letting go of its editor): "Nie" keeps it open.
    QTest::newRow("question answered Nie") << "&Nie";
    // Escape on the question of a real close keeps the window and its text.
    QTest::newRow("close called off") << "&Anuluj";
}

// Once the user was asked about closing, the editor stays in closing mode for the rest of its
// life: "Zapisz" (the tool bar's action, or Ctrl+S) stores the message into the drafts without
// offering the folder chooser, also when the window was kept open.
void tst_GVMailEditWindow::declinedCloseSavesIntoDrafts()
{
    QFETCH(QString, answer);
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    ew->setAccount(m_account);
    ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
    static_cast<QLineEdit*>(child(ew, "GV_MAIL_ITEMS:SUBJECT"))->setText(QStringLiteral("Zostaje w szkicach"));
    ew->formChanged();
    GVMessageBox::enqueueAnswer(answer);
    // "Nie" means different things in the two calls: on a real close it drops the message and the
    // window goes, while closeWindow only asks and leaves the window open. The row for a real
    // close therefore uses "&Anuluj".
    if (answer == QLatin1String("&Nie"))
        ew->closeWindow();
    else
        ew->closeNow();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Wiadomość została zmieniona. Czy chcesz ją zapisać w szkicach?"));
    QVERIFY(!ew->getClosed());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    // Neither answer stored anything, so the message still counts as changed and can be saved.
    QVERIFY(save && save->isEnabled());
    save->trigger();
    QVERIFY(visibleChooser() == nullptr);
    // Still the one box from the question: the save neither asks nor warns.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5 "
                                   "AND SUBJECT='Zostaje w szkicach'")),
             1);
    // Together with the count before it, this shows a single row, in the drafts and nowhere else.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 1);
}

void tst_GVMailEditWindow::eachEditorSavesItsOwn_data()
{
    QTest::addColumn<QString>("replyEnd");
    QTest::newRow("reply saved on close") << "&Tak";
    QTest::newRow("reply dropped on close") << "&Nie";
    QTest::newRow("reply still open") << "open";
}

// A draft typed in one editor, a reply in a second one beside it: whatever becomes of the
// reply, the draft is saved by its own editor, which stays open until then.
void tst_GVMailEditWindow::eachEditorSavesItsOwn()
{
    QFETCH(QString, replyEnd);
    // Both editors are held by guarded pointers, as each is closed at a different point and may be
    // deleted there.
    QPointer<GVMailEditWindow> draft = openEditor();
    QVERIFY(draft);
    draft->setAccount(m_account);
    static_cast<QLineEdit*>(child(draft, "GV_MAIL_ITEMS:SUBJECT"))->setText(QStringLiteral("Szkic oferty"));
    draft->formChanged();
    // Opens a second editor beside the first. From here on the unit has two of them, and each must
    // act on its own text only.
    QPointer<GVMailEditWindow> reply = unit()->openNewEditor(nullptr);
    QVERIFY(reply);
    reply->setAccount(m_account);
    reply->setRcpt(QStringLiteral("jan@przyklad.pl"));
    static_cast<QLineEdit*>(child(reply, "GV_MAIL_ITEMS:SUBJECT"))->setText(QStringLiteral("Re: Zamówienie"));
    reply->formChanged();
    const bool replyOpen = replyEnd == QLatin1String("open");
    if (!replyOpen) {
        GVMessageBox::enqueueAnswer(replyEnd);
        reply->closeNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // "&Tak" stores the reply and "&Nie" drops it, so one row or none is expected before the
        // draft is looked at.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE SUBJECT='Re: Zamówienie'")),
                 replyEnd == QLatin1String("&Tak") ? 1 : 0);
    }
    // Closing the reply must not take along the editor opened before it.
    QVERIFY(draft && !draft->getClosed());
    QCOMPARE(static_cast<QLineEdit*>(child(draft, "GV_MAIL_ITEMS:SUBJECT"))->text(), QStringLiteral("Szkic oferty"));

    GVMessageBox::clearHistory();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    draft->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5 AND SUBJECT='Szkic oferty'")), 1);
    QVERIFY(!draft || draft->getClosed());
    // The reply beside it keeps its window and its text.
    QCOMPARE(reply && !reply->getClosed(), replyOpen);
    if (replyOpen) {
        QCOMPARE(reply->getRcpt(), QStringLiteral("jan@przyklad.pl"));
        // The reply is still marked as changed, so saving the draft has not reset the state of the
        // other window.
        QVERIFY(reply->getAction(QStringLiteral("saveAct"))->isEnabled());
        // Makes the close that follows drop the reply without asking.
        reply->getAction(QStringLiteral("saveAct"))->setEnabled(false);
        reply->closeNow();
    }
}

void tst_GVMailEditWindow::saveThroughChooser_data()
{
    QTest::addColumn<int>("folder");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("outbox by OK") << 2 << false;
    QTest::newRow("sent by double click") << 3 << true;
}

void tst_GVMailEditWindow::saveThroughChooser()
{
    QFETCH(int, folder);
    QFETCH(bool, doubleClick);
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    ew->setAccount(m_account);
    ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
    // True here means that the save is under way, not that a row exists. The call returns with the
    // chooser open, and the message is stored only after a folder is picked.
    QVERIFY(ew->saveObject());
    QDialog* dlg = visibleChooser();
    QVERIFY(dlg);
    auto* table = dlg->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR"));
    // The six folders have the ids 1 to 6, which the tests use directly.
    QCOMPARE(table->rowCount(), 6);
    // OK without a folder is refused and the chooser stays.
    table->clearSelection();
    dlg->findChild<QPushButton*>(QStringLiteral("pushButton1"))->click();
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Musisz zaznaczyć pozycję."));
    QVERIFY(dlg->isVisible());
    const int row = rowOf(table, folder);
    QVERIFY(row >= 0);
    table->selectRow(row);
    if (doubleClick)
        emit table->doubleClickedRow(row);
    else
        dlg->findChild<QPushButton*>(QStringLiteral("pushButton1"))->click();
    // The row is already there when the click returns, so no waiting is needed.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=%1").arg(folder)), 1);
    // The choice is kept outside the dialog. constrainedChooser relies on that when it checks that
    // a cancelled run does not give back an earlier choice.
    QCOMPARE(GVMailDirChooser::lastSelection(), folder);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(visibleChooser() == nullptr);
}

void tst_GVMailEditWindow::constrainedChooser_data()
{
    QTest::addColumn<QStringList>("steps");   // "ok:N", "double:N", "cancel"
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("warnings");
    QTest::newRow("cancel") << QStringList{"cancel"} << -1 << 0;
    // Folder 2, the outbox, is refused in this chooser, by button and by double click alike, and
    // each refusal gives one warning and leaves the dialog open.
    QTest::newRow("outbox refused by OK, then cancel") << QStringList{"ok:2", "cancel"} << -1 << 1;
    QTest::newRow("outbox refused by double click, then inbox") << QStringList{"double:2", "ok:1"} << 1 << 1;
    QTest::newRow("double click on deleted items") << QStringList{"double:4"} << 4 << 0;
    QTest::newRow("templates by OK") << QStringList{"ok:6"} << 6 << 0;
}

void tst_GVMailEditWindow::constrainedChooser()
{
    QFETCH(QStringList, steps);
    QFETCH(int, result);
    QFETCH(int, warnings);
    // An earlier accepted choice must not leak into a cancelled run.
    QTimer::singleShot(0, this, []() { runSteps({QStringLiteral("ok:3")}); });
    // Puts folder 3 in place as the last accepted choice. The rows that cancel must then give -1
    // and not 3.
    QCOMPARE(GVMailDirChooser::execConstrained(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GVMessageBox::clearHistory();

    // execConstrained blocks in an event loop of its own, so the steps are scheduled beforehand
    // and run once the dialog is up. The list is captured by value, as the timer calls the
    // function later.
    QTimer::singleShot(0, this, [steps]() { runSteps(steps); });
    QCOMPARE(GVMailDirChooser::execConstrained(), result);
    // Counts only the boxes of this run, since the history was cleared after the first one.
    QCOMPARE(GVMessageBox::history().size(), warnings);
    if (warnings)
        QCOMPARE(GVMessageBox::history().first().text,
                 QStringLiteral("Nie można umieścić wiadomości w katalogu ,,wyjściowym''."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(visibleChooser() == nullptr);
}

void tst_GVMailEditWindow::encodingMenu_data()
{
    QTest::addColumn<QString>("stored");     // "-" a new message
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("checked");    // codec of the checked item, empty for none
    QTest::newRow("new message, default setting") << "-" << QString() << "ISO-8859-2";
    QTest::newRow("new message, stored setting") << "-" << "KOI8-U" << "KOI8-U";
    QTest::newRow("stored UTF-8 beats setting") << "UTF-8" << "ISO-8859-2" << "UTF-8";
    // A name the menu does not know is not replaced by the setting or the default: no item is
    // checked at all.
    QTest::newRow("unknown name checks none") << "X-MAC-ROMAN" << "ISO-8859-2" << QString();
    // Names are compared letter for letter, so "utf-8" does not match "UTF-8".
    QTest::newRow("case differs checks none") << "utf-8" << "ISO-8859-2" << QString();
}

void tst_GVMailEditWindow::encodingMenu()
{
    QFETCH(QString, stored);
    QFETCH(QString, setting);
    QFETCH(QString, checked);
    // Written before the window opens. With an empty setting nothing is written, and as init
    // removed the entry, the editor falls back to its default.
    if (!setting.isEmpty())
        GVSettings::writeEntry(QStringLiteral("MAIL_ITEMS:ENCODING"), setting);
    GVMailEditWindow* ew = openEditor(stored == QLatin1String("-") ? -1 : storeDraft(stored));
    QVERIFY(ew);
    auto* menu = ew->getQtMainWindow()->findChild<GVEncodeMenu*>();
    QVERIFY(menu);
    // The number is checked because items 2 and 10 are reached by position further on.
    QCOMPARE(menu->actions().size(), 13);
    QStringList checkedCodecs;
    // An action carries a number as its data, and the menu turns it into the codec name.
    // Collecting all the checked items also shows when more than one is checked.
    for (QAction* a : menu->actions())
        if (a->isChecked())
            checkedCodecs << menu->codecOf(a->data().toInt());
    QCOMPARE(checkedCodecs, checked.isEmpty() ? QStringList() : QStringList{checked});
    QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Unicode (UTF-8)"));

    // Choosing one unchecks the last, fills the label and becomes the setting.
    QAction* greek = menu->actions().at(10);
    // Makes sure that position 10 is still this encoding before it is used.
    QCOMPARE(greek->text(), QStringLiteral("Grecja (ISO-8859-7)"));
    greek->trigger();
    QStringList after;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            after << a->text();
    QCOMPARE(after, QStringList{QStringLiteral("Grecja (ISO-8859-7)")});
    QCOMPARE(static_cast<QLabel*>(child(ew, "GV_MAIL_ITEMS:ENCODING"))->text(), QStringLiteral("ISO-8859-7"));
    // The choice is written at once, without the message being saved, and would be the default of
    // the next new message.
    QCOMPARE(GVSettings::readEntry(QStringLiteral("MAIL_ITEMS:ENCODING")), QStringLiteral("ISO-8859-7"));
}

void tst_GVMailEditWindow::viewerDefaultEncodingStaysChecked()
{
    GVMail mail;
    mail.setData("From: a@b.pl\r\nTo: c@d.pl\r\nSubject: s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nx\r\n");
    // Stored in the inbox so that the message opens in the viewer, whose menu is a class of its
    // own.
    const int id = unit()->mailer()->saveMail(&mail, GVMailItemsUnit::Inbox, m_account);
    GVMailEditWindowRo* ro = openViewer(id);
    QVERIFY(ro);
    auto* menu = ro->getQtMainWindow()->findChild<GVEncodeMenuRo*>();
    QVERIFY(menu);
    // The viewer's menu ends with an item for the default encoding, which is checked from the
    // start when there is no setting; init has removed any.
    QAction* def = menu->actions().last();
    QCOMPARE(def->text(), QStringLiteral("Domyślne"));
    QVERIFY(def->isChecked());
    // Unlike in the editor's menu, choosing an encoding does not uncheck the default item: both
    // stay checked.
    menu->actions().at(0)->trigger();
    QVERIFY(def->isChecked());
    QVERIFY(menu->actions().at(0)->isChecked());
    def->trigger();
    // The setting takes the word "default" here and not a codec name, so whoever reads this entry
    // has to expect it. The item chosen before is unchecked at the same time.
    QCOMPARE(GVSettings::readEntry(QStringLiteral("MAIL_ITEMS:ENCODING")), QStringLiteral("default"));
    QVERIFY(!menu->actions().at(0)->isChecked());
}

void tst_GVMailEditWindow::viewToggles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("label");
    // Each row ties together a setting, a menu item, an input line and the caption beside it. The
    // ampersand marks the shortcut letter and is part of the item's text, so it has to be given
    // for the comparison to match.
    QTest::newRow("Cc") << "MAIL_ITEMS:VIEW_CC" << "&Cc" << "GV_MAIL_ITEMS:CC" << "gVXLabel8_4";
    QTest::newRow("Bcc") << "MAIL_ITEMS:VIEW_BCC" << "&Bcc" << "GV_MAIL_ITEMS:BCC" << "gVXLabel8_4_2";
    QTest::newRow("Reply-To") << "MAIL_ITEMS:VIEW_REPLY_TO" << "&Adres zwrotny" << "GV_MAIL_ITEMS:REPLY_TO"
                              << "gVXLabel8_5";
    QTest::newRow("From") << "MAIL_ITEMS:VIEW_FROM" << "&Od" << "GV_MAIL_ITEMS:ID_GV_MAIL_ACCOUNT" << "gVXLabel8";
}

void tst_GVMailEditWindow::viewToggles()
{
    QFETCH(QString, key);
    QFETCH(QString, item);
    QFETCH(QString, widget);
    QFETCH(QString, label);
    // The window reads its settings as it opens, so this has to be written first. Starting from
    // hidden proves that a stored "0" is obeyed and not just the menu.
    GVSettings::writeEntry(key, QStringLiteral("0"));
    GVMailEditWindow* ew = openEditor();
    QVERIFY(ew);
    // The temporary byte array lives until the end of the statement, so the pointer holds for the
    // whole call.
    QWidget* line = child(ew, widget.toLatin1().constData());
    QWidget* caption = child(ew, label.toLatin1().constData());
    QVERIFY(line && caption);
    // isHidden tells that the widget itself was hidden and does not depend on whether the window
    // around it is on screen.
    QVERIFY(line->isHidden());
    QVERIFY(caption->isHidden());
    // The focus policy goes along with the visibility: none while hidden, and strong again once
    // the line is shown.
    QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    QAction* toggle = nullptr;
    const QList<QAction*> bar = ew->getQtMainWindow()->menuBar()->actions();
    // The view menu is found as the last one in the menu bar, the position
    // draftSavedAndReopenedWithEveryField checks.
    for (QAction* a : bar.last()->menu()->actions())
        if (a->text() == item)
            toggle = a;
    QVERIFY(toggle);
    QVERIFY(!toggle->isChecked());
    // Triggering flips the check mark and runs the handler, as a click in the menu does;
    // setChecked alone would not send the triggered signal.
    toggle->trigger();
    QVERIFY(toggle->isChecked());
    QVERIFY(!line->isHidden());
    QVERIFY(!caption->isHidden());
    QCOMPARE(line->focusPolicy(), Qt::StrongFocus);
    // Written with the toggle and not when the window closes, so the next window opened finds it
    // already.
    QCOMPARE(GVSettings::readEntry(key), QStringLiteral("1"));
    // Back to the start, to show that the toggle works in both directions and stores the second
    // change too.
    toggle->trigger();
    QVERIFY(line->isHidden());
    QCOMPARE(GVSettings::readEntry(key), QStringLiteral("0"));
}

// The test class has Q_OBJECT but is declared in a .cpp file, so the generated moc code is
// included at the end, where the whole class is known.
GV_TEST_MAIN(tst_GVMailEditWindow)
#include "tst_gvmaileditwindow.moc"
