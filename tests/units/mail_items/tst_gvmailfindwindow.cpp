/*
 * Drives the mail list window of a running application against a live database and, where they are
 * installed, local SMTP and POP3 test servers. The application is started once for the whole run;
 * init() gives a test its own account, and cleanup() closes the windows, waits for sending to end
 * and empties the mail tables. A test stores messages, opens the list, acts on it through clicks,
 * actions or direct calls, then checks the widgets, the rows and the recorded message boxes.
 * Answers to boxes and choosers have to be queued before the step that asks. Folders go by number
 * throughout: 1 received, 2 outbox, 3 sent, 4 deleted, 5 drafts, 6 templates.
 */
#include "gvappwindow.h"
#include "gvform.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailbrowser.h"
#include "gvmaildirchooser.h"
#include "gvmaileditwindow.h"
#include "gvmaileditwindowbase.h"
#include "gvmaileditwindowro.h"
#include "gvmailer.h"
#include "gvmailfindwindow.h"
#include "gvmailstoredtext.h"
#include "gvmailtesting.h"
#include "gvmessagebox.h"
#include "gvpropsmenu.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestdeepmessage.h"
#include "gvtestenv.h"
#include "gvtestfile.h"
#include "gvtestheldchange.h"
#include "gvtestwhileheld.h"
#include "gvtestpop3server.h"
#include "gvtestsmtpserver.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "gvxdatatable.h"
#include "gvxfindcombobox.h"
#include "gvxproptableex.h"
#include "gvxtextedit.h"
#include "gvxtexteditex.h"
#include "ledgerhost.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

// The mail list on its real forms and database: folders, preview, delete through the deleted
// items, reply, the context menu, the selection mode, and a message written in the editor, sent
// and listed as sent through a real SMTP server.
class tst_GVMailFindWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these four by name: initTestCase() and cleanupTestCase() once around the run,
    // init() and cleanup() around each test function and, for a test with data, around each of its
    // rows. A test may therefore count on an empty mail database but not on anything an earlier
    // row left behind.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void foldersFilterTheList();
    void previewShowsMessageSafely();
    void mixedDeleteCancelled();
    void deleteFromDeletedItemsErases();
    void deleteOfTemplatesInUseRefused();
    void eraseHeldByMailingToldAtLimit();
    // A slot ending in _data fills the table of rows for the test of the same name; the test then
    // runs once per row and takes its values with QFETCH, whose names and types have to match the
    // columns.
    void replyFillsEditor_data();
    void replyFillsEditor();
    void replyWithoutPreviewDoesNothing();
    void replyAnswersOnlyThePreview_data();
    void replyAnswersOnlyThePreview();
    void replyOpensEditorOfItsOwn_data();
    void replyOpensEditorOfItsOwn();
    void replyWithoutRightToWrite();
    void replyHeaderShowsListedDate();
    void replyEscapeKeepsText();
    void openFromListBesideDraft_data();
    void openFromListBesideDraft();
    void changeMarksOnlyItsWindow_data();
    void changeMarksOnlyItsWindow();
    void everyOpeningSignalsEditWindow_data();
    void everyOpeningSignalsEditWindow();
    void contextMenuItems_data();
    void contextMenuItems();
    void moveAndCopyThroughChooser();
    void heldMessageToldAtLimit_data();
    void heldMessageToldAtLimit();
    void statusShownInStatusBar();
    void roundEndShownInStatusBar_data();
    void roundEndShownInStatusBar();
    void roundEndIsTheLastLine();
    void selectionModeShowsTemplates();
    void shortcutsHaveOneOwner();
    void writeSendAndListAsSent();
    void attachmentsTravelWithTheMessage();
    void deepMessageShownWithItsFiles_data();
    void deepMessageShownWithItsFiles();
    void newMessageDeliveredOnce_data();
    void newMessageDeliveredOnce();
    void largeMessageReadOncePerClick();
    void messageOfGoneAccountListedAndOpened_data();
    void messageOfGoneAccountListedAndOpened();

private:
    // Null when the unit is not registered under that name or is of another type. initTestCase()
    // checks this once, and the tests then use the result unchecked.
    GVMailItemsUnit* unit() const;
    // Null when the unit's find window is not a mail list, so tests check the result before using
    // it.
    GVMailFindWindow* openList();
    // The account sends through smtp (host:port) and fetches from the POP3 test server as "ewa".
    bool useServers(const QString& smtp, int pop3Port);
    // "Nowy" in the list, then the account, jan@przyklad.pl, the subject and the text typed in.
    GVMailEditWindow* writeMessage(GVMailFindWindow* fw, const QString& subject, const QString& body);
    // Returns the id that saveMail() reports; the tests that check it take a value above 0 as
    // stored.
    int storeRaw(int folder, const QByteArray& raw);
    // Ids of the rows the list shows, in ascending order whatever the list is sorted by. Expected
    // lists are written in the order of storing, which is ascending too.
    QList<int> listed() const;
    // Replaces the selection with the rows of these ids. The selection model's select() does not
    // move the current row, so tests that need the preview at once call onCurrentChanged() after
    // it.
    void select(const QList<int>& ids);
    // Does nothing when the id is not listed; the test then fails at its next check of the window
    // it expected.
    static void doubleClick(GVFindWindow* fw, int id);
    // As a user chooses a message: a click on its row.
    static void click(GVFindWindow* fw, int id);
    // Goes through the folder pane, unlike filterSelectorByMailDir(), which some tests call to set
    // the list's folder directly.
    static void chooseFolder(GVMailFindWindow* fw, int folder);
    // The folder chooser about to open is answered with folder (-1: "Anuluj").
    static void pickFolderSoon(int folder);
    // Pages of the database this connection has fetched so far.
    static qint64 pageFetches();
    // "tak" or "nie" as the list displays it. This may lag behind the database, so tests wait for
    // it after opening a message.
    static QString shownRead(GVFindWindow* fw, int id);
    // Message windows still open, viewers and editors alike; the list itself is not an edit window
    // and is left out.
    QList<GVEditWindow*> mailWindows() const;
    // First column of the first row as a number. A failed query or an empty result gives -999,
    // which no test expects, so a broken statement fails its comparison instead of passing as a
    // count of 0.
    static int scalar(const QString& sql);

    // Started by initTestCase() and handed back to the host in cleanupTestCase(); shared by the
    // tests, so a test that changes its roles has to put them back.
    GVAppWindow* m_app = nullptr;
    // Id of the logged-in user, filled in by the host at start; accounts and messages are stored
    // for this user.
    int m_user = 0;
    // Id of the account init() inserted for the running test. It changes from test to test, so it
    // must not be kept across them.
    int m_account = -1;
};

// Raw bytes of a plain-text message with a fixed date, 1 June 2026 10:20:30, which the reply tests
// look for in the header line of the answer.
static QByteArray message(const QString& subject, const QByteArray& extra = QByteArray(),
                          const QByteArray& body = "Dzień dobry,\r\nprzesyłam ofertę.")
{
    return "From: Jan Nowak <jan@przyklad.pl>\r\nTo: ewa@przyklad.pl\r\n" + extra
           + "Subject: " + subject.toUtf8() + "\r\nDate: Mon, 1 Jun 2026 10:20:30 +0000\r\n"
           + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

GVMailItemsUnit* tst_GVMailFindWindow::unit() const
{
    return qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

int tst_GVMailFindWindow::scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return -999;
    // A NULL column reads as 0 here. A check that must tell NULL from a number maps it in the SQL,
    // as COALESCE(ID_GV_MAIL_ACCOUNT, -7) does in the last test.
    return q.value(0).toInt();
}

bool tst_GVMailFindWindow::useServers(const QString& smtp, int pop3Port)
{
    QSqlQuery q;
    // There is no WHERE, so the change reaches all accounts in the table; in the tests that call
    // this, the one from init() is the account they added.
    q.prepare(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND = ?, HOST_NAME_RECEIVE = ?, "
                             "USER_NAME_RECEIVE = 'ewa', PASSWORD_RECEIVE = 'Haslo#1'"));
    q.addBindValue(smtp);
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(pop3Port));
    if (!q.exec())
        return false;
    // The row was changed by plain SQL, past the unit, so the unit is told before a test sends or
    // fetches with the new addresses.
    unit()->updateServers();
    return true;
}

GVMailFindWindow* tst_GVMailFindWindow::openList()
{
    unit()->showFindWindow();
    return qobject_cast<GVMailFindWindow*>(unit()->findWindow());
}

GVMailEditWindow* tst_GVMailFindWindow::writeMessage(GVMailFindWindow* fw, const QString& subject,
                                                     const QString& body)
{
    fw->getAction(QStringLiteral("fwNewAct"))->trigger();
    // After the action the unit's current edit window is the editor just opened, also when other
    // message windows are open beside it.
    auto* ew = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    // If no editor came up, nothing is filled in and null goes back to the test, which reports it.
    if (ew) {
        ew->setAccount(m_account);
        ew->setRcpt(QStringLiteral("jan@przyklad.pl"));
        ew->setSubject(subject);
        ew->setBody(body);
    }
    return ew;
}

int tst_GVMailFindWindow::storeRaw(int folder, const QByteArray& raw)
{
    GVMail mail;
    mail.setData(raw);
    // Filed under the account of the running test; replyFillsEditor() later expects that same
    // account in "Od".
    return unit()->mailer()->saveMail(&mail, folder, m_account);
}

QList<int> tst_GVMailFindWindow::listed() const
{
    QList<int> ids;
    GVFindWindow* fw = unit()->findWindow();
    // With no list window, or a window without a table, the model is null, the loop does not run
    // and the result is empty.
    QAbstractItemModel* model = fw && fw->getSelector() ? fw->getSelector()->model() : nullptr;
    // Column 0 carries the message id; the other helpers here find their rows by it as well.
    for (int r = 0; model && r < model->rowCount(); ++r)
        ids << model->index(r, 0).data().toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void tst_GVMailFindWindow::select(const QList<int>& ids)
{
    // The list has to be open already: the window is used without a check.
    GVXDataTable* list = unit()->findWindow()->getSelector();
    // Rows are added below one at a time, so the previous selection has to go first or it would
    // stay part of the result.
    list->clearSelection();
    QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        // Ids that the list does not show are passed over silently. A test that selects in the
        // wrong folder ends up with an empty selection.
        if (ids.contains(model->index(r, 0).data().toInt()))
            list->selectionModel()->select(model->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// As a user opens a message: a double click on its row.
void tst_GVMailFindWindow::doubleClick(GVFindWindow* fw, int id)
{
    GVXDataTable* list = fw->getSelector();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data().toInt() != id)
            continue;
        // visualRect() gives coordinates of the viewport, so the mouse events go to the viewport
        // and not to the table around it.
        const QPoint pos = list->visualRect(list->model()->index(r, 1)).center();
        // The plain click comes first, as it does under a user's hand, so that the row is chosen
        // by the time the double click opens it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    }
}

void tst_GVMailFindWindow::click(GVFindWindow* fw, int id)
{
    // One click chooses the message, and the preview may fill a little later; callers wait for it
    // with QTRY_ checks.
    GVXDataTable* list = fw->getSelector();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data().toInt() == id)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(r, 1)).center());
    }
}

void tst_GVMailFindWindow::chooseFolder(GVMailFindWindow* fw, int folder)
{
    GVXPropTableEx* folders = fw->folderTable();
    for (int r = 0; r < folders->rowCount(); ++r) {
        // Folders are matched by id, not by position, so the order of the rows in the pane does
        // not matter. An unknown folder leaves the selection alone.
        if (folders->getIdFromRow(r) == folder)
            folders->selectRow(r);
    }
}

void tst_GVMailFindWindow::pickFolderSoon(int folder)
{
    // The chooser keeps its caller waiting in an event loop, so nothing after onMove() or onCopy()
    // could answer it. A timer of 0 ms set beforehand fires inside that loop. Call this directly
    // before the action: if events are processed in between, the timer finds no chooser and is
    // spent.
    QTimer::singleShot(0, [folder]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<QDialog*>(w);
            // The chooser is recognised by the folder table it contains; other top-level widgets,
            // such as the list window, have none inside a dialog and are skipped.
            auto* table = dlg ? dlg->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR")) : nullptr;
            if (!table || !dlg->isVisible())
                continue;
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->getIdFromRow(r) == folder)
                    table->selectRow(r);
            // A folder above 0 is confirmed with the first button; -1 matches no row and presses
            // the second, which cancels.
            dlg->findChild<QPushButton*>(QLatin1String(folder > 0 ? "pushButton1" : "pushButton2"))->click();
        }
    });
}

qint64 tst_GVMailFindWindow::pageFetches()
{
    // Firebird counts a page fetch when a page is taken from its cache as well as when it comes
    // from disk, so the figure does not depend on how warm the cache is. The monitoring tables are
    // a snapshot kept for one transaction, so two readings made inside the same transaction would
    // show no difference.
    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT I.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I "
                               "ON I.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
        || !q.next())
        return -1;
    // Tests use the difference of two readings, as the counter runs on for the whole connection.
    return q.value(0).toLongLong();
}

// The list's "Czyt." for the message.
QString tst_GVMailFindWindow::shownRead(GVFindWindow* fw, int id)
{
    QAbstractItemModel* model = fw->getSelector()->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // The column is found by its heading, so its place in the list may change but its title
        // may not. Without such a heading, or without the message, the result is an empty string.
        if (model->headerData(c, Qt::Horizontal).toString() != QLatin1String("Czyt."))
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toInt() == id)
                return model->index(r, c).data().toString();
    }
    return QString();
}

QList<GVEditWindow*> tst_GVMailFindWindow::mailWindows() const
{
    QList<GVEditWindow*> open;
    // Walks the application's own collection of windows, since the unit hands out just its current
    // one and several messages can be open side by side.
    for (GVMainWindow* w : *m_app->getMainWindowCollection()) {
        auto* ew = qobject_cast<GVEditWindow*>(w);
        // A closed window can outlive its closing until its deferred deletion runs, so closed
        // windows, and those without a Qt window, are filtered out instead of being counted as
        // open.
        if (ew && ew->unitName() == QLatin1String("MAIL_ITEMS") && !ew->getClosed() && ew->getQtMainWindow())
            open << ew;
    }
    return open;
}

void tst_GVMailFindWindow::initTestCase()
{
    // Written before the application starts, so that whatever reads the setting at start-up finds
    // it.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    QString error;
    // On failure the host returns null and leaves the reason in error; on success it also fills in
    // m_user, which init() needs.
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(unit());
}

void tst_GVMailFindWindow::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVMailFindWindow::init()
{
    QSqlQuery q;
    // The sending address points at port 1 of this machine, where nothing listens. A test that
    // wants delivery has to name a server itself, and one that does not cannot send a message out
    // by accident.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND) "
                                  "VALUES (%1, 'ewa@przyklad.pl', '127.0.0.1:1')").arg(m_user)));
    // Ids grow, so the highest one belongs to the row inserted just above.
    m_account = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT"));
    // Many tests count the boxes shown, so the history has to start empty.
    GVMessageBox::clearHistory();
}

void tst_GVMailFindWindow::cleanup()
{
    // A test that stopped at a failed check can leave a transaction open, and the rows it changed
    // would then stay locked while the tables are emptied below.
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    // An answer that was queued but not used would otherwise reply to the first question of the
    // next test.
    GVMessageBox::clearAnswers();
    for (GVEditWindow* ew : mailWindows()) {
        // An enabled save action is what marks a message as changed. Switching it off lets a
        // half-written message close without the question about saving it in the drafts, to which
        // nobody would reply here.
        if (QAction* save = ew->getAction(QStringLiteral("saveAct")))
            save->setEnabled(false);
        ew->closeNow();
    }
    if (GVFindWindow* fw = unit()->findWindow())
        fw->close();
    // One test switches the windows to tabs. The entry is removed here and not in that test, so it
    // goes even when a check there fails.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:TABLAYOUT"));
    // Closed windows are deleted with deleteLater(), and processEvents() alone does not carry out
    // such deletions; they have to be sent by name. Otherwise old windows would live on into the
    // next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A send pass still under way writes outbox rows on its own connection, and warns as it ends.
    QTRY_VERIFY2_WITH_TIMEOUT(!unit()->mailer()->isSending(), "the send pass did not end", 60000);
    GVMessageBox::clearHistory();
    QString error;
    // The result is kept and checked at the very end, because a failed QVERIFY2 returns at once
    // and would skip the call that follows.
    const bool emptied = GVTestDatabase::emptyTables(
        {QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_ACCOUNT"), QStringLiteral("GV_MAIL_BULK")}, &error);
    // The accounts are gone from the table, so the unit is told as well before the next test adds
    // its own.
    unit()->updateServers();
    QVERIFY2(emptied, qPrintable(error));
}

// One message lies in each of three folders, so a list that shows the wrong folder, or several at
// once, gives itself away by the ids.
void tst_GVMailFindWindow::foldersFilterTheList()
{
    const int in = storeRaw(1, message(QStringLiteral("a")));
    const int sent = storeRaw(3, message(QStringLiteral("b")));
    const int deleted = storeRaw(4, message(QStringLiteral("c")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    GVXPropTableEx* folders = fw->folderTable();
    QVERIFY(folders);
    // Six folders, numbered 1 to 6, with the received messages chosen when the list opens.
    QCOMPARE(folders->rowCount(), 6);
    QCOMPARE(folders->getSelectedId(), 1);
    QCOMPARE(listed(), QList<int>{in});
    for (int r = 0; r < folders->rowCount(); ++r) {
        if (folders->getIdFromRow(r) == 3)
            folders->selectRow(r);
    }
    // Compared without waiting: choosing a row in the pane has to filter the list before
    // selectRow() returns.
    QCOMPARE(listed(), QList<int>{sent});
    // An id of 0 or below from the pane leaves the list as it is.
    fw->onSelectionChangedIdMailDirProp(0);
    QCOMPARE(listed(), QList<int>{sent});
    // A refresh keeps the folder.
    fw->refresh();
    QCOMPARE(listed(), QList<int>{sent});
    // The folder can also be set past the pane; later tests use this as a shortcut.
    fw->filterSelectorByMailDir(4, true);
    QCOMPARE(listed(), QList<int>{deleted});
}

// A message full of things a mail may carry but the list must not act on is stored, previewed and
// then cleared away again.
void tst_GVMailFindWindow::previewShowsMessageSafely()
{
    // Several troubles in one message: a line break encoded in the subject, a script, an image and
    // a style sheet naming local files, a base64 part that does not decode, and a last boundary
    // without its closing dashes.
    const QByteArray hostile = "From: Zly <zly@przyklad.pl>\r\nTo: ewa@przyklad.pl\r\n"
                               "Subject: =?utf-8?q?x=0D=0ABcc:_ofiara@przyklad.pl?=\r\n"
                               "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"q\"\r\n\r\n--q\r\n"
                               "Content-Type: text/html; charset=utf-8\r\n\r\n"
                               "<p>Tekst</p><script>document.write('zle')</script>"
                               "<img src=\"/etc/hostname\"><link rel=stylesheet href=\"file:///etc/hostname\">\r\n"
                               "--q\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\n!!broken!!\r\n--q";
    // Malformed parts are no reason to refuse the message: it still has to be stored and get an
    // id.
    const int id = storeRaw(1, hostile);
    QVERIFY(id > 0);
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select({id});
    fw->onCurrentChanged(fw, id);
    GVMailBrowser* preview = fw->previewBrowser();
    QVERIFY(preview);
    // An image leaves an object replacement character in the plain text. With that removed the
    // text has to equal "Tekst" exactly, which also proves that the script's source is not shown
    // as text.
    QCOMPARE(preview->toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed(), QStringLiteral("Tekst"));
    auto* subject = fw->previewForm()->dialog()->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"));
    QVERIFY(subject);
    // A label guesses the format by default and would render markup found in a subject, so it has
    // to be set to plain text.
    QCOMPARE(subject->textFormat(), Qt::PlainText);
    // A refresh or another folder empties the preview.
    fw->refresh();
    QVERIFY(preview->toPlainText().isEmpty());
    fw->onCurrentChanged(fw, id);
    QVERIFY(!subject->text().isEmpty());
    // Called as the pane would call it for the sent folder. Both the text and the subject label
    // have to go, or the preview would describe a message that is not in the list.
    fw->onSelectionChangedIdMailDirProp(3);
    QVERIFY(preview->toPlainText().isEmpty());
    QVERIFY(subject->text().isEmpty());
}

// Deleting has two meanings by folder: from elsewhere a message moves to the deleted items, from
// the deleted items it is erased for good. The question belongs to the second, and cancelling it
// must not stop the first.
void tst_GVMailFindWindow::mixedDeleteCancelled()
{
    const int a = storeRaw(1, message(QStringLiteral("a")));
    const int b = storeRaw(1, message(QStringLiteral("b")));
    const int old = storeRaw(4, message(QStringLiteral("stara")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // A search over every folder gives a mixed selection.
    fw->sqlCursor()->clearAdditionalClauses();
    // The base class is named on purpose: the mail list's own refresh() keeps the folder and would
    // bring back the condition just removed.
    fw->GVFindWindow::refresh();
    QCOMPARE(listed(), (QList<int>{a, b, old}));
    select({a, b, old});
    // Queued before deleteObject(), because the question is asked and answered inside that call.
    GVMessageBox::enqueueAnswer(QStringLiteral("Anuluj"));
    fw->deleteObject();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Kasowanie"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Czy napewno chcesz usunąć wybraną wiadomość?\n"
                                                       "Późniejsze jej odzyskanie nie będzie możliwe"));
    QCOMPARE(GVMessageBox::last().buttons, (QStringList{"Usuń", "Anuluj"}));
    // Messages a and b have moved to folder 4 and the old one has stayed there, which makes 3. The
    // count of the whole table, also 3, shows that none was erased.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=4")), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 3);
}

// Of two messages in the deleted items one is erased. The cursor is sampled at three moments:
// while the question is up, during the erasing and afterwards.
void tst_GVMailFindWindow::deleteFromDeletedItemsErases()
{
    const int a = storeRaw(4, message(QStringLiteral("a")));
    const int keep = storeRaw(4, message(QStringLiteral("b")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    for (int r = 0; r < fw->folderTable()->rowCount(); ++r)
        if (fw->folderTable()->getIdFromRow(r) == 4)
            fw->folderTable()->selectRow(r);
    QCOMPARE(listed(), (QList<int>{a, keep}));
    select({a});
    GVMessageBox::enqueueAnswer(QStringLiteral("Usuń"));
    // What runs once the question is answered, before the message goes, sees the screen as the
    // user sees it while the message goes: the wait cursor, the question shown with the arrow.
    QObject answered;
    QString atQuestion;
    // Keeps this text if the event loop does not turn before deleteObject() returns, so the
    // failure reads differently from a wrong cursor.
    QString whileErasing = QStringLiteral("nothing ran");
    const auto shown = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return !c ? QStringLiteral("arrow") : c->shape() == Qt::WaitCursor ? QStringLiteral("wait") : QStringLiteral("other");
    };
    // Runs while the question is being asked, ahead of the queued answer. Returning -1 picks no
    // button, so the "Usuń" queued above decides.
    GVMessageBox::setResponder([&](const GVMessageBox::Record&) {
        atQuestion = shown();
        // Fires at the next turn of the event loop, that is after the question is answered, while
        // deleteObject() is still at work. The local object as context cancels the timer if the
        // test leaves early, as the lambda writes to locals.
        QTimer::singleShot(0, &answered, [&] { whileErasing = shown(); });
        return -1;
    });
    // The responder holds references to locals of this test, so it has to be removed on every way
    // out, a failed check included.
    const auto noResponder = qScopeGuard([] { GVMessageBox::setResponder(nullptr); });
    fw->deleteObject();
    QCOMPARE(atQuestion, QStringLiteral("arrow"));
    QCOMPARE(whileErasing, QStringLiteral("wait"));
    // The wait cursor must be taken off again, or it would stay over the whole application.
    QCOMPARE(shown(), QStringLiteral("arrow"));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1").arg(a)), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1").arg(keep)), 1);
    QCOMPARE(listed(), QList<int>{keep});
}

// Two templates that mailings refer to cannot be moved to the deleted items, and the refusal comes
// as one box for the whole selection.
void tst_GVMailFindWindow::deleteOfTemplatesInUseRefused()
{
    const int t1 = storeRaw(6, message(QStringLiteral("szablon 1")));
    const int t2 = storeRaw(6, message(QStringLiteral("szablon 2")));
    QSqlQuery q;
    // A mailing row that points at the template is what makes it count as in use.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('m', %1)").arg(t1)));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('n', %1)").arg(t2)));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    fw->filterSelectorByMailDir(6, true);
    select({t1, t2});
    fw->deleteObject();
    // One box in all: no question beforehand, as these messages are not in the deleted items, and
    // one summary with the number 2 instead of a box per template.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Z pośród skasowanych wiadomości nie można było skasować 2"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=6")), 2);
}

// A template erased from "Usunięte" while another program starts a mailing with it and has not
// committed the mailing yet: the database's clearing of the mailing's reference waits for that
// program up to the limit, then the erase is told in the limit's words and the template stays.
void tst_GVMailFindWindow::eraseHeldByMailingToldAtLimit()
{
    const int t = storeRaw(4, message(QStringLiteral("szablon w użyciu")));
    // A short limit keeps the test short. It is a static setting that outlives the test, hence the
    // guard that puts it back to 0.
    GVWaitLimit::setSeconds(2);
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    GVTestHeldChange other({QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('m', %1)").arg(t)});
    // The insert stays uncommitted, so the reference to the template is held until end is released
    // further down.
    other.commit = false;
    other.start();
    // The other change has to be in place before the erase starts, or the erase could go through
    // unhindered. Its success flag is read after this for the same reason.
    QVERIFY(other.ran.tryAcquire(1, 60000));
    QVERIFY2(other.ok, qPrintable(other.error));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    for (int r = 0; r < fw->folderTable()->rowCount(); ++r)
        if (fw->folderTable()->getIdFromRow(r) == 4)
            fw->folderTable()->selectRow(r);
    select({t});
    GVMessageBox::enqueueAnswer(QStringLiteral("Usuń"));
    QElapsedTimer took;
    took.start();
    fw->deleteObject();
    // Taken before the other program is let go, so its own finishing does not count towards the
    // time.
    const qint64 elapsed = took.elapsed();
    other.end.release();
    QVERIFY(other.wait(60000));
    // The other program holds its mailing until told; the margin is for a busy machine.
    QVERIFY2(elapsed < 2000 + 8000, qPrintable(QString::number(elapsed)));
    // First the question, answered with "Usuń", then the notice that the limit was reached.
    QCOMPARE(GVMessageBox::history().size(), 2);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Kasowanie"));
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1").arg(t)), 1);
    // The failed erase must not leave its transaction open, since later work on this connection
    // would run inside it.
    QVERIFY(!GVAppWindow::isTransactionActive());
}

// The rows vary the subject, the kind of body and the form of the sender. Each of them carries a
// Cc and a Bcc, which the test expects in the reply without a column of their own.
void tst_GVMailFindWindow::replyFillsEditor_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("sender"); // as the header line names it
    QTest::newRow("plain") << message(QStringLiteral("Oferta"), "Cc: anna@przyklad.pl\r\nBcc: ukryty@przyklad.pl\r\n")
                           << QStringLiteral("Re: Oferta")
                           << QStringLiteral("> Dzień dobry,\n> przesyłam ofertę.")
                           << QStringLiteral("Jan Nowak <jan@przyklad.pl>");
    // The prefix is put in front without looking at the subject, so "Re: Oferta" becomes "Re: Re:
    // Oferta".
    QTest::newRow("already a reply") << message(QStringLiteral("Re: Oferta"), "Cc: anna@przyklad.pl\r\nBcc: ukryty@przyklad.pl\r\n")
                                     << QStringLiteral("Re: Re: Oferta")
                                     << QStringLiteral("> Dzień dobry,\n> przesyłam ofertę.")
                                     << QStringLiteral("Jan Nowak <jan@przyklad.pl>");
    // Tags in a plain-text message are ordinary characters and have to come back in the quote
    // letter for letter.
    QTest::newRow("markup stays text") << message(QStringLiteral("Kod"), "Cc: anna@przyklad.pl\r\nBcc: ukryty@przyklad.pl\r\n",
                                                  "<b>nie</b> & <script>x</script>")
                                       << QStringLiteral("Re: Kod")
                                       << QStringLiteral("> <b>nie</b> & <script>x</script>")
                                       << QStringLiteral("Jan Nowak <jan@przyklad.pl>");
    // An HTML message is quoted by its visible text: the bold mark, the image and the script leave
    // nothing behind, so the quote is just "> Cena 10".
    QTest::newRow("page quoted as its text")
        << QByteArray("From: Jan Nowak <jan@przyklad.pl>\r\nTo: ewa@przyklad.pl\r\nCc: anna@przyklad.pl\r\n"
                      "Bcc: ukryty@przyklad.pl\r\nSubject: Strona\r\nDate: Mon, 1 Jun 2026 10:20:30 +0000\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                      "<p>Cena <b>10</b></p><img src=\"/etc/hostname\"><script>x()</script>\r\n")
        << QStringLiteral("Re: Strona") << QStringLiteral("> Cena 10") << QStringLiteral("Jan Nowak <jan@przyklad.pl>");
    // Without a display name the header line of the reply shows the address in angle brackets,
    // while the recipient field holds it bare.
    QTest::newRow("address without a name")
        << QByteArray("From: jan@przyklad.pl\r\nTo: ewa@przyklad.pl\r\nCc: anna@przyklad.pl\r\n"
                      "Bcc: ukryty@przyklad.pl\r\nSubject: Krótko\r\nDate: Mon, 1 Jun 2026 10:20:30 +0000\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nTak.\r\n")
        << QStringLiteral("Re: Krótko") << QStringLiteral("> Tak.") << QStringLiteral("<jan@przyklad.pl>");
}

void tst_GVMailFindWindow::replyFillsEditor()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, subject);
    QFETCH(QString, quoted);
    QFETCH(QString, sender);
    const int id = storeRaw(1, raw);
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // Selecting and previewing are two steps here: the row is marked, then the preview is filled
    // by hand. Reply takes its message from the preview.
    select({id});
    fw->onCurrentChanged(fw, id);
    QAction* reply = fw->getAction(QStringLiteral("Reply"));
    QVERIFY(reply);
    reply->trigger();
    auto* ew = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    QVERIFY(ew);
    QCOMPARE(ew->getRcpt(), sender.startsWith(QLatin1Char('<')) ? sender.mid(1).chopped(1) : sender);
    // Answered from the account the message came to: "Od" names it.
    QCOMPARE(ew->getAccountWidget()->getId(), m_account);
    QCOMPARE(ew->senderLabel()->text(), QStringLiteral("ewa@przyklad.pl"));
    QCOMPARE(ew->getCc(), QStringLiteral("anna@przyklad.pl"));
    QCOMPARE(ew->getBcc(), QStringLiteral("ukryty@przyklad.pl"));
    QCOMPARE(ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"))->text(), subject);
    const QString body = ew->getBody();
    // The start and the quote are checked apart, so whatever the editor puts between or after them
    // does not break the test.
    QVERIFY2(body.startsWith(QStringLiteral("Dnia 2026-06-01 10:20:30 użytkownik ") + sender + QStringLiteral(" napisał:\n")),
             qPrintable(body));
    QVERIFY2(body.contains(quoted), qPrintable(body));
}

// With no message current in the mailer, Reply has nothing to answer and must not open an empty
// editor.
void tst_GVMailFindWindow::replyWithoutPreviewDoesNothing()
{
    storeRaw(1, message(QStringLiteral("a")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // The current message is kept in the mailer, not in the list; -1 says there is none.
    unit()->mailer()->setCurrentMail(-1);
    fw->onReplyPressed();
    QVERIFY(!unit()->editWindow());
}

void tst_GVMailFindWindow::replyAnswersOnlyThePreview_data()
{
    QTest::addColumn<QString>("emptied");   // how the preview of the draft is emptied
    QTest::addColumn<int>("folder");        // the folder shown then
    // Choosing a folder moves on to the received messages; the other two ways of emptying the
    // preview stay in the drafts, folder 5.
    QTest::newRow("another folder chosen") << QStringLiteral("folder") << 1;
    QTest::newRow("list read again") << QStringLiteral("refresh") << 5;
    QTest::newRow("no row chosen") << QStringLiteral("unchosen") << 5;
}

// A draft previewed in "Szkice", then the preview emptied: "Odpowiedz" answers nothing, as
// "Edytuj" edits nothing; once a message is previewed again, that one is answered.
void tst_GVMailFindWindow::replyAnswersOnlyThePreview()
{
    QFETCH(QString, emptied);
    QFETCH(int, folder);
    // insertMail() stores a message as separate columns (addresses, subject, text) and not as raw
    // bytes, the way written messages are kept. Here it goes to folder 5 with the plain text as
    // its body.
    const int draft = GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                           QStringLiteral("Oferta na materiały"), QByteArray(),
                                           QStringLiteral("Szkic oferty."), true, QString(), QString(),
                                           QDate(2026, 6, 1), QTime(10, 0), QString(), QString(), 5, m_user, 0, 0, 0);
    const int received = storeRaw(1, message(QStringLiteral("Zapytanie")));
    QVERIFY(draft > 0 && received > 0);
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    chooseFolder(fw, 5);
    click(fw, draft);
    // The draft has to be in the preview before it is emptied, otherwise the checks below would
    // pass without testing anything.
    QTRY_COMPARE(fw->previewBrowser()->toPlainText(), QStringLiteral("Szkic oferty."));
    if (emptied == QLatin1String("folder"))
        chooseFolder(fw, 1);
    else if (emptied == QLatin1String("refresh"))
        fw->getAction(QStringLiteral("refreshAct"))->trigger();
    else
        fw->getSelector()->selectionModel()->clear();
    QVERIFY(fw->previewBrowser()->toPlainText().isEmpty());
    fw->getAction(QStringLiteral("Reply"))->trigger();
    // If an editor opened after all, its subject is printed, which tells which message was
    // answered.
    QVERIFY2(!unit()->editWindow(), qPrintable(unit()->editWindow() ? unit()->editWindow()->getQtMainWindow()
                                                                          ->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"))
                                                                          ->text()
                                                                    : QString()));
    QVERIFY(mailWindows().isEmpty());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));

    // The message of the folder shown, chosen anew.
    const int shown = folder == 1 ? received : draft;
    // Clicking a row that is already current would change nothing and so might not fill the
    // preview; clearing the selection model first makes the click a real change.
    fw->getSelector()->selectionModel()->clear();
    click(fw, shown);
    QTRY_VERIFY(!fw->previewBrowser()->toPlainText().isEmpty());
    fw->getAction(QStringLiteral("Reply"))->trigger();
    auto* ew = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    QVERIFY(ew);
    QCOMPARE(ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"))->text(),
             QStringLiteral("Re: ") + (shown == draft ? QStringLiteral("Oferta na materiały") : QStringLiteral("Zapytanie")));
}

// The three rows differ in what the unit has open when Reply is pressed, because its current
// window could be mistaken for the place to put the answer.
void tst_GVMailFindWindow::replyOpensEditorOfItsOwn_data()
{
    QTest::addColumn<QString>("open");   // the window the unit has open when Reply is pressed
    QTest::newRow("viewer of the message") << QStringLiteral("viewer");
    QTest::newRow("unsaved new message") << QStringLiteral("draft");
    QTest::newRow("nothing") << QString();
}

void tst_GVMailFindWindow::replyOpensEditorOfItsOwn()
{
    QFETCH(QString, open);
    const int id = storeRaw(1, message(QStringLiteral("Oferta")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select({id});
    fw->onCurrentChanged(fw, id);
    // Windows are deleted after closing, so a QPointer is used: it turns null by itself and can be
    // checked afterwards.
    QPointer<GVEditWindow> before;
    if (open == QLatin1String("viewer")) {
        // A received message opens read-only, in GVMailEditWindowRo, which cannot serve as the
        // editor for a reply.
        unit()->showEditWindow(fw, id);
        before = unit()->editWindow();
        QVERIFY(qobject_cast<GVMailEditWindowRo*>(before.data()));
    } else if (open == QLatin1String("draft")) {
        fw->getAction(QStringLiteral("fwNewAct"))->trigger();
        auto* draft = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
        QVERIFY(draft);
        draft->setRcpt(QStringLiteral("szef@przyklad.pl"));
        draft->setSubject(QStringLiteral("Mój szkic"));
        draft->setBody(QStringLiteral("Pisane od rana."));
        before = draft;
    }
    fw->getAction(QStringLiteral("Reply"))->trigger();
    auto* reply = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    QVERIFY(reply);
    // A window of its own is the point: the reply must not take over the viewer or the draft.
    QVERIFY(reply != before.data());
    QCOMPARE(reply->getRcpt(), QStringLiteral("Jan Nowak <jan@przyklad.pl>"));
    // No question about unsaved changes either, which would mean that Reply had tried to close or
    // refill the open draft.
    QVERIFY(GVMessageBox::history().isEmpty());
    if (open == QLatin1String("draft")) {
        auto* draft = qobject_cast<GVMailEditWindow*>(before.data());
        QVERIFY(draft && !draft->getClosed());
        QCOMPARE(draft->getRcpt(), QStringLiteral("szef@przyklad.pl"));
        QCOMPARE(draft->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"))->text(),
                 QStringLiteral("Mój szkic"));
        QCOMPARE(draft->getBody(), QStringLiteral("Pisane od rana."));
    } else if (open == QLatin1String("viewer")) {
        QVERIFY(before && !before->getClosed());
    }
    // Closing the reply unsaved leaves the other window alone and asks only about the reply.
    if (QAction* save = reply->getAction(QStringLiteral("saveAct")))
        save->setEnabled(false);
    // With the save action switched off the reply counts as unchanged and closes without a
    // question.
    reply->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(GVMessageBox::history().isEmpty());
    // Null in the row where nothing was open; in the other two the earlier window has to have
    // survived the closing of the reply.
    if (before) {
        QVERIFY(!before->getClosed());
        if (QAction* save = before->getAction(QStringLiteral("saveAct")))
            save->setEnabled(false);
        before->closeNow();
    }
}

// Reading mail and writing it are separate rights: without INSERT on the unit, Reply ends in one
// refusal and no editor.
void tst_GVMailFindWindow::replyWithoutRightToWrite()
{
    const int id = storeRaw(1, message(QStringLiteral("Oferta")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select({id});
    fw->onCurrentChanged(fw, id);
    // A copy of the rights is kept, because the application object is shared with the tests that
    // follow.
    const QMap<QString, QStringList> roles = m_app->getRole();
    QMap<QString, QStringList> readOnly = roles;
    readOnly[QStringLiteral("MAIL_ITEMS")].removeAll(QStringLiteral("INSERT"));
    m_app->setRole(readOnly);
    fw->getAction(QStringLiteral("Reply"))->trigger();
    // Put back before the first check: a failing QVERIFY returns from the function and would leave
    // the later tests without the right to write.
    m_app->setRole(roles);
    QVERIFY(!unit()->editWindow());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Brak dostępu"));
}

// The header names the date and time the list shows for the message, written as the list
// writes them, also for a message kept in columns (built anew, with no date of its own).
void tst_GVMailFindWindow::replyHeaderShowsListedDate()
{
    // Stored in columns with date and time apart, 15 December 2025 and 9:00:00. The reply has to
    // join them as "2025-12-15 09:00:00", with the hour padded to two digits.
    const int id = GVMailer::insertMail(m_account, QStringLiteral("Jan Kowalczyk <jan@elektroserw.pl>"),
                                        QStringLiteral("ewa@przyklad.pl"), QStringLiteral("Zamówienie"), QByteArray(),
                                        QStringLiteral("Proszę o potwierdzenie."), true, QString(), QString(),
                                        QDate(2025, 12, 15), QTime(9, 0, 0), QString(), QString(), 1, m_user, 0, 0, 0);
    QVERIFY(id > 0);
    // Clears the draft mark of the inserted row, so that it stands in folder 1 as a received
    // message.
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET DRAFT=0 WHERE ID=%1").arg(id)));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select({id});
    fw->onCurrentChanged(fw, id);
    fw->getAction(QStringLiteral("Reply"))->trigger();
    auto* ew = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    QVERIFY(ew);
    QVERIFY2(ew->getBody().startsWith(QStringLiteral("Dnia 2025-12-15 09:00:00 użytkownik Jan Kowalczyk <jan@elektroserw.pl> napisał:\n")),
             qPrintable(ew->getBody()));
}

// Escape on the question asked when a typed reply is closed keeps the reply open with its text;
// from then on "Zapisz" keeps it in the drafts.
void tst_GVMailFindWindow::replyEscapeKeepsText()
{
    const int id = storeRaw(1, message(QStringLiteral("Oferta")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select({id});
    fw->onCurrentChanged(fw, id);
    fw->getAction(QStringLiteral("Reply"))->trigger();
    QPointer<GVMailEditWindow> reply = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    QVERIFY(reply);
    QTextEdit* body = reply->bodyEditor()->getTextEdit();
    // Typed above the quote, where an answer is usually written.
    body->moveCursor(QTextCursor::Start);
    QTest::keyClicks(body, QStringLiteral("Dziekuje, zamawiam."));
    // Kept to prove later that the cancelled closing did not touch the text, quote included.
    const QString typed = reply->getBody();
    QVERIFY(reply->getAction(QStringLiteral("saveAct"))->isEnabled());
    // Escape is queued as such and not as a button's text, so the box itself decides which button
    // it stands for; that is checked below.
    GVMessageBox::enqueueEscape();
    reply->getAction(QStringLiteral("exitAct"))->trigger();
    // If the window had been closed in spite of the answer, its deletion would happen here and the
    // pointer below would be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(GVMessageBox::history().size(), 1);
    const GVMessageBox::Record question = GVMessageBox::last();
    QCOMPARE(question.text, QStringLiteral("Wiadomość została zmieniona. Czy chcesz ją zapisać w szkicach?"));
    QCOMPARE(question.buttons.value(question.escapeButton), QStringLiteral("&Anuluj"));
    QVERIFY(reply && !reply->getClosed());
    QVERIFY(reply->getQtMainWindow()->isVisible());
    QCOMPARE(reply->getBody(), typed);
    // Cancelling saves nothing: the drafts are still empty.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5")), 0);
    // Asked about closing once, the editor saves into the drafts from then on: "Zapisz" files the
    // reply, as typed, there without asking for a folder.
    reply->getAction(QStringLiteral("saveAct"))->trigger();
    // A visible dialog with the folder table would be the chooser, opened without blocking; its
    // absence shows that the save went straight to the drafts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<QDialog*>(w);
        QVERIFY2(!dlg || !dlg->isVisible() || !dlg->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR")),
                 "the folder chooser was offered after the close question");
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    // One row has to be there and no second one, so the save made a single draft. The body is
    // stored as UTF-8 bytes.
    QSqlQuery q(QStringLiteral("SELECT BODY FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5"));
    QVERIFY(q.next());
    QVERIFY(QString::fromUtf8(q.value(0).toByteArray()).contains(QStringLiteral("Dziekuje, zamawiam.")));
    QVERIFY(!q.next());
}

// Four ways to a message window: as the first one, beside an unsaved draft, by raising one that is
// already open, and through Reply.
void tst_GVMailFindWindow::everyOpeningSignalsEditWindow_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("first window") << QStringLiteral("first");
    QTest::newRow("beside a draft") << QStringLiteral("beside");
    QTest::newRow("open one raised") << QStringLiteral("raise");
    QTest::newRow("reply") << QStringLiteral("reply");
}

// However a message window comes up, the unit tells its listeners before and after, with the id
// asked for, as for any edit window.
void tst_GVMailFindWindow::everyOpeningSignalsEditWindow()
{
    QFETCH(QString, road);
    const int id = storeRaw(1, message(QStringLiteral("Oferta")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // The preparations of a row open windows too, so they come before the signal spies are created
    // and are not counted.
    if (road == QLatin1String("beside"))
        QVERIFY(writeMessage(fw, QStringLiteral("Szkic"), QStringLiteral("Tekst")));
    if (road == QLatin1String("raise"))
        unit()->showEditWindow(fw, id);
    if (road == QLatin1String("reply")) {
        select({id});
        fw->onCurrentChanged(fw, id);
    }
    // One window is open already in the "beside" and "raise" rows, none in the others.
    const int windowsBefore = mailWindows().size();
    QSignalSpy before(unit(), &GVUnit::beforeShowEditWindow);
    QSignalSpy after(unit(), &GVUnit::afterShowEditWindow);
    int asked = id;
    if (road == QLatin1String("reply")) {
        fw->getAction(QStringLiteral("Reply"))->trigger();
        // A reply is a new message without an id of its own, so its listeners are told -1 and not
        // the id of the message answered.
        asked = -1;
    } else {
        unit()->showEditWindow(fw, id);
    }
    // Raising adds no window, so 1 stays 1; with a draft beside it 1 becomes 2, and in the other
    // rows 0 becomes 1.
    QCOMPARE(mailWindows().size(), windowsBefore + (road == QLatin1String("raise") ? 0 : 1));
    QCOMPARE(before.count(), 1);
    QCOMPARE(after.count(), 1);
    // The id is the first argument of the signal, and both signals have to carry the same one.
    QCOMPARE(before.first().first().toInt(), asked);
    QCOMPARE(after.first().first().toInt(), asked);
}

void tst_GVMailFindWindow::openFromListBesideDraft_data()
{
    QTest::addColumn<QString>("tabLayout");
    QTest::newRow("windows") << QStringLiteral("0");
    QTest::newRow("tabs") << QStringLiteral("1");
}

// With a new message being written, a message double-clicked in the list opens in a viewer of
// its own, in front; it is marked read and stays chosen in the list. The draft keeps its text
// and is still saved as itself.
void tst_GVMailFindWindow::openFromListBesideDraft()
{
    QFETCH(QString, tabLayout);
    // Written before the windows of this test are opened; cleanup() removes it again.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), tabLayout);
    const int id = storeRaw(1, message(QStringLiteral("Oferta")));
    // A second row in the list, so that "still chosen" below can be told from "the only row there
    // is".
    storeRaw(1, message(QStringLiteral("Inna")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    QCOMPARE(shownRead(fw, id), QStringLiteral("nie"));
    QPointer<GVMailEditWindow> draft = writeMessage(fw, QStringLiteral("Mój szkic"), QStringLiteral("Pisane od rana."));
    QVERIFY(draft);
    QTabWidget* tabs = m_app->getTabs();
    if (tabLayout == QLatin1String("1")) {
        QVERIFY(tabs);
        QCOMPARE(tabs->currentWidget(), draft->getQtMainWindow());
        // The draft's tab came to the front when it opened; the list has to be the visible page
        // before its rows can be clicked.
        tabs->setCurrentWidget(fw->getQtMainWindow());
    }
    doubleClick(fw, id);
    auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit()->editWindow());
    QVERIFY(viewer);
    QCOMPARE(viewer->currentId(), id);
    QCOMPARE(viewer->getMail()->subject(), QStringLiteral("Oferta"));
    if (tabLayout == QLatin1String("1")) {
        QCOMPARE(tabs->currentWidget(), viewer->getQtMainWindow());
    } else {
        // Captioned as every edit window of the framework.
        QCOMPARE(viewer->getQtMainWindow()->windowTitle(), QStringLiteral("Poczta elektroniczna - edycja"));
    }
    QVERIFY(unit()->getIsRead(id));
    // The database has the mark at once, as the line above checks, while the list may show it a
    // moment later, hence the wait.
    QTRY_COMPARE(shownRead(fw, id), QStringLiteral("tak"));
    QCOMPARE(fw->getSelectedId(), id);
    QVERIFY(draft && !draft->getClosed());
    QCOMPARE(draft->getBody(), QStringLiteral("Pisane od rana."));
    QCOMPARE(mailWindows().size(), 2);
    // The same message again: its viewer comes to the front, no second one.
    if (tabLayout == QLatin1String("1"))
        tabs->setCurrentWidget(fw->getQtMainWindow());
    doubleClick(fw, id);
    QCOMPARE(mailWindows().size(), 2);
    // The very same window object, not merely one that shows the same message.
    QCOMPARE(unit()->editWindow(), static_cast<GVEditWindow*>(viewer));
    if (tabLayout == QLatin1String("1"))
        QCOMPARE(tabs->currentWidget(), viewer->getQtMainWindow());
    // The draft is saved as itself, and closes; the viewer stays.
    QVERIFY(draft->saveMessageInDraft());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5 AND SUBJECT='Mój szkic'")), 1);
    // After the deletions above the pointer is normally null; a window that is closed but still
    // there is accepted as well.
    QVERIFY(!draft || draft->getClosed());
    QVERIFY(!viewer->getClosed());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

// Each row names the first and the second window to open. The kind matters because a reply is
// changed from the start while a draft and an empty message are not.
void tst_GVMailFindWindow::changeMarksOnlyItsWindow_data()
{
    QTest::addColumn<QString>("first");    // "draft" (a stored draft, from "Szkice"), "reply" (Ctrl+R)
    QTest::addColumn<QString>("second");   // the same, or "new" ("Nowy")
    QTest::newRow("draft + reply") << QStringLiteral("draft") << QStringLiteral("reply");
    QTest::newRow("draft + new") << QStringLiteral("draft") << QStringLiteral("new");
    QTest::newRow("two messages") << QStringLiteral("draft") << QStringLiteral("draft");
    QTest::newRow("reply + reply") << QStringLiteral("reply") << QStringLiteral("reply");
}

// Two message windows side by side: opening, filling or typing in one leaves "Zapisz" of the
// other as it was, and Escape closes an untouched draft without asking. A reply comes filled
// (header, quote, addresses, subject) and so counts as changed from the start.
void tst_GVMailFindWindow::changeMarksOnlyItsWindow()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Two drafts and two received messages are stored, so that a row asking twice for the same
    // kind gets two different messages.
    QList<int> drafts;
    for (const QString& subject : {QStringLiteral("Szkic pierwszy"), QStringLiteral("Szkic drugi")}) {
        drafts << GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                       subject, QByteArray(), QStringLiteral("Pisane od rana."), true, QString(),
                                       QString(), QDate(2026, 6, 2), QTime(8, 0, 0), QString(), QString(), 5, m_user,
                                       0, 0, 1);
    }
    const QList<int> received{storeRaw(1, message(QStringLiteral("Oferta"))),
                              storeRaw(1, message(QStringLiteral("Zamówienie")))};
    QVERIFY(drafts.first() > 0 && drafts.last() > 0 && received.first() > 0 && received.last() > 0);
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // Both counters move on with each opening: the second "draft" of a row opens drafts.at(1), not
    // the first one again, which would merely raise its window.
    int draftsOpened = 0;
    int repliesOpened = 0;
    const auto openWindow = [&](const QString& how) -> GVEditWindow* {
        if (how == QLatin1String("draft")) {
            fw->filterSelectorByMailDir(5, true);
            doubleClick(fw, drafts.at(draftsOpened++));
        } else if (how == QLatin1String("reply")) {
            const int id = received.at(repliesOpened++);
            // Drafts and received messages lie in different folders, so the list is switched
            // before the row is looked for.
            fw->filterSelectorByMailDir(1, true);
            select({id});
            fw->onCurrentChanged(fw, id);
            fw->getAction(QStringLiteral("Reply"))->trigger();
        } else {
            fw->getAction(QStringLiteral("fwNewAct"))->trigger();
        }
        return unit()->editWindow();
    };
    // The save action is enabled exactly when the window has something to save, which makes it the
    // sign of a changed message.
    const auto changed = [](GVEditWindow* ew) { return ew->getAction(QStringLiteral("saveAct"))->isEnabled(); };

    QPointer<GVEditWindow> a = openWindow(first);
    QVERIFY(qobject_cast<GVMailEditWindow*>(a.data()));
    // A reply is expected to be changed before anything is typed, so this value, and not plain
    // false, is what the first window must keep.
    const bool aFilled = first == QLatin1String("reply");
    QCOMPARE(changed(a), aFilled);
    const QString subjectA = a->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"))->text();
    QPointer<GVEditWindow> b = openWindow(second);
    QVERIFY(qobject_cast<GVMailEditWindow*>(b.data()));
    QVERIFY(b != a);
    QCOMPARE(mailWindows().size(), 2);
    QCOMPARE(changed(a), aFilled);
    // True for a reply, false for a second draft or a new message: opening beside another window
    // does not mark the new one either.
    QCOMPARE(changed(b), second == QLatin1String("reply"));

    // Typed into the second window: only it is changed.
    auto* subjectB = b->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"));
    subjectB->setFocus();
    // Moves the cursor behind the text without selecting it, so the typed word is added and does
    // not replace the subject.
    subjectB->end(false);
    QTest::keyClicks(subjectB, QStringLiteral(" pilne"));
    QVERIFY(changed(b));
    QCOMPARE(changed(a), aFilled);
    QCOMPARE(a->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"))->text(), subjectA);

    // Escape on the first: an untouched draft closes without a question; a reply asks.
    GVMessageBox::clearHistory();
    // Meant for the row where the first window is a reply. A draft should not ask, and then the
    // answer stays in the queue until cleanup() drops it.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
    a->getAction(QStringLiteral("exitAct"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first window has to be gone in both cases: the draft closes by itself, the reply after
    // "&Nie".
    QVERIFY(!a || a->getClosed());
    if (aFilled) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Wiadomość została zmieniona. Czy chcesz ją zapisać w szkicach?"));
    } else {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    }
    QVERIFY(b && !b->getClosed());
    QVERIFY(changed(b));
    // Still the two drafts stored at the start: the reply was refused and the word typed into the
    // second window has not been saved.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5")), 2);
}

// Which items the menu offers depends on the selection: replying needs a single message, marking
// as read needs at least one unread, marking as unread at least one read. The mixed row {1, 0, 1}
// therefore offers both marks but no reply.
void tst_GVMailFindWindow::contextMenuItems_data()
{
    QTest::addColumn<QList<int>>("read");      // read flag of each selected message
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("markRead");
    QTest::addColumn<bool>("markUnread");
    QTest::newRow("one unread") << QList<int>{0} << true << true << false;
    QTest::newRow("two read") << QList<int>{1, 1} << false << false << true;
    QTest::newRow("mixed") << QList<int>{1, 0, 1} << false << true << true;
}

void tst_GVMailFindWindow::contextMenuItems()
{
    QFETCH(QList<int>, read);
    QFETCH(bool, reply);
    QFETCH(bool, markRead);
    QFETCH(bool, markUnread);
    QList<int> ids;
    for (int r : read) {
        ids << storeRaw(1, message(QStringLiteral("m")));
        // The flag is set either way, so the row does not depend on what a newly stored message
        // starts with.
        unit()->setIsRead(ids.last(), r != 0);
    }
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select(ids);
    // Called as the table would call it for a right click; the selection, not the position passed,
    // is what the menu looks at here.
    fw->onContextMenuRequested(0, 0, QPoint());
    GVPropsMenu* menu = fw->contextMenu();
    QVERIFY(menu);
    // The menu comes up without blocking the test, so its appearance is waited for.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->replyAction()->isVisible(), reply);
    QCOMPARE(menu->readAction()->isVisible(), markRead);
    QCOMPARE(menu->unreadAction()->isVisible(), markUnread);
    // Hidden first, as a menu is when one of its items is chosen, so the mark has to work from
    // what the menu remembered.
    menu->hide();
    // Marking acts on the selection the menu was opened for.
    menu->unreadAction()->trigger();
    // In the mixed row the flags 1, 0, 1 all end as 0: the mark covers the whole selection and
    // leaves the unread message as it was.
    for (int id : ids)
        QVERIFY(!unit()->getIsRead(id));
}

// The folder chooser is answered three times: cancelled, used for a move and used for a copy.
void tst_GVMailFindWindow::moveAndCopyThroughChooser()
{
    const int a = storeRaw(1, message(QStringLiteral("a")));
    const int b = storeRaw(1, message(QStringLiteral("b")));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    select({a});
    // Cancelled: the message has to stay in folder 1.
    pickFolderSoon(-1);
    fw->contextMenu()->onMove();
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID=%1").arg(a)), 1);
    pickFolderSoon(3);
    fw->contextMenu()->onMove();
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID=%1").arg(a)), 3);
    // The moved message has left the list by itself, without a refresh from the test.
    QCOMPARE(listed(), QList<int>{b});
    select({b});
    pickFolderSoon(5);
    fw->contextMenu()->onCopy();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5")), 1);
    // The copy is a new row in folder 5, while the original keeps its folder; this is what tells a
    // copy from a move.
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID=%1").arg(b)), 1);
}

void tst_GVMailFindWindow::heldMessageToldAtLimit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("held");    // another program's change: %1 the message
    QTest::addColumn<QString>("written"); // counts what the action writes: %1 the message
    // The same foreign change serves all three rows: an uncommitted update locks the message's
    // row, whatever column it touches.
    const QString changed = QStringLiteral("UPDATE GV_MAIL_ITEMS SET SUBJECT = 'inny' WHERE ID = %1");
    // The counting query describes the state the action should bring about, so it must give 0
    // while the message is held and 1 once the action has worked.
    QTest::newRow("Usuń: into the deleted items")
        << "delete" << changed << "SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND ID_GV_MAIL_DIR = 4";
    QTest::newRow("Przenieś do folderu")
        << "move" << changed << "SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND ID_GV_MAIL_DIR = 3";
    QTest::newRow("Oznacz jako przeczytane")
        << "read" << changed << "SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND ID_GV_STATUS = 1";
}

// A message another program is changing and has not committed yet: the list's "Usuń", a move or
// a read mark waits for it up to the limit, then says so in the limit's words under the
// action's caption, alone, and writes nothing; once that program is done, the same action works.
void tst_GVMailFindWindow::heldMessageToldAtLimit()
{
    QFETCH(QString, action);
    QFETCH(QString, held);
    QFETCH(QString, written);
    const int m = storeRaw(1, message(QStringLiteral("trzymana")));
    QVERIFY(m > 0);
    const QString writtenSql = written.arg(m);
    // The wait for the held message ends after this limit, set to 2 seconds to keep each row
    // short. The setting is static, so the guard restores 0 on every way out.
    GVWaitLimit::setSeconds(2);
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // Selects the message anew on each call, since the list may have been read again after the
    // first attempt.
    const auto act = [&] {
        select({m});
        if (action == QLatin1String("delete")) {
            fw->deleteObject();
        } else if (action == QLatin1String("move")) {
            // Armed right before onMove(), on both calls of the action, as one timer answers one
            // chooser.
            pickFolderSoon(3);
            fw->contextMenu()->onMove();
        } else {
            // The menu is not really opened, so the step that normally precedes its display is
            // called by hand before the item is used.
            fw->contextMenu()->onAboutToShow();
            fw->contextMenu()->onRead();
        }
    };
    GVMessageBox::clearHistory();
    QString error;
    // Runs the action while another connection keeps the update uncommitted, then lets that
    // connection finish. A false result means that this arrangement failed, not the action.
    QVERIFY2(gvTestWhileHeld({held.arg(m)}, act, &error), qPrintable(error));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    // Nothing written: the message is neither moved nor marked.
    QCOMPARE(scalar(writtenSql), 0);
    // The attempt that gave up has to end its transaction, or the second attempt would start
    // inside it.
    QVERIFY(!GVAppWindow::isTransactionActive());

    GVMessageBox::clearHistory();
    // The same steps with nobody in the way: no box this time, and the counting query finds the
    // one row.
    act();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(scalar(writtenSql), 1);
}

// The mailer's signal is emitted by hand, which tests the path to the status bar without a server.
void tst_GVMailFindWindow::statusShownInStatusBar()
{
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    emit unit()->mailer()->status(QStringLiteral("Aktywnych kont uzytkownika : 1"), false);
    QStatusBar* bar = fw->getQtMainWindow()->findChild<QStatusBar*>();
    QVERIFY(bar);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Aktywnych kont uzytkownika : 1"));
}

// The sending server is the one that varies; the fetching one works in both rows, so the second
// row ends with one half done and one failed.
void tst_GVMailFindWindow::roundEndShownInStatusBar_data()
{
    QTest::addColumn<bool>("smtpUp");
    QTest::addColumn<QString>("shown");
    QTest::newRow("sent and fetched") << true << QStringLiteral("Wysyłanie i odbieranie zakończone");
    QTest::newRow("sending server not reached")
        << false << QStringLiteral("Wysyłanie i odbieranie zakończone z błędami");
}

// After "Wyślij / Odbierz" the status bar says how the round ended, not its last step.
void tst_GVMailFindWindow::roundEndShownInStatusBar()
{
    QFETCH(bool, smtpUp);
    QFETCH(QString, shown);
    // Both servers are external programs, so a machine without them skips the test instead of
    // failing it.
    if (GVTestSmtpServer::python().isEmpty() || GVTestPop3Server::binary().isEmpty())
        QSKIP("no SMTP (python3-aiosmtpd) or POP3 (dovecot) test server installed");
    GVTestSmtpServer smtp;
    // Not reached: a port nobody listens on (below 1024, so no other test's server takes it).
    QString smtpAddress = QStringLiteral("127.0.0.1:1");
    if (smtpUp) {
        QVERIFY2(smtp.start(), qPrintable(smtp.errorText()));
        smtpAddress = smtp.address();
    }
    GVTestPop3Server pop3;
    // One message waits on the server, so that the receiving half has something to fetch and its
    // end can be seen in folder 1.
    QVERIFY(pop3.addMessage(message(QStringLiteral("Oferta"))));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Haslo#1")), qPrintable(pop3.errorText()));
    QVERIFY(useServers(smtpAddress, pop3.port()));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    GVMailEditWindow* ew = writeMessage(fw, QStringLiteral("Spotkanie"), QStringLiteral("O 10."));
    QVERIFY(ew);
    // Puts the message in the outbox without sending it; the round started below is what has to
    // send it.
    QVERIFY(ew->saveMessageInOut());
    ew->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    fw->getAction(QStringLiteral("SendReceive"))->trigger();
    // The fetched message is awaited in both rows: a sending server out of reach must not keep the
    // mail from coming in.
    QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1")), 1, 30000);
    if (smtpUp)
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 1, 30000);
    QStatusBar* bar = fw->getQtMainWindow()->findChild<QStatusBar*>();
    QVERIFY(bar);
    // Waited for, because the closing line comes after the rows are stored. Other lines may pass
    // through the bar before it.
    QTRY_COMPARE_WITH_TIMEOUT(bar->currentMessage(), shown, 30000);
}

// F9 while the list shows a folder of written messages, one of them previewed: the line that
// tells how sending and receiving ended stays the last one, whatever the list reads again.
void tst_GVMailFindWindow::roundEndIsTheLastLine()
{
    if (GVTestSmtpServer::python().isEmpty() || GVTestPop3Server::binary().isEmpty())
        QSKIP("no SMTP (python3-aiosmtpd) or POP3 (dovecot) test server installed");
    GVTestSmtpServer smtp;
    QVERIFY2(smtp.start(), qPrintable(smtp.errorText()));
    GVTestPop3Server pop3;
    QVERIFY(pop3.addMessage(message(QStringLiteral("Oferta"))));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Haslo#1")), qPrintable(pop3.errorText()));
    QVERIFY(useServers(smtp.address(), pop3.port()));
    // Stores a written message in columns, dated now, in the folder given, and returns its id.
    const auto written = [this](int folder, const QString& subject) {
        return GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                    subject, QByteArray(), QStringLiteral("Treść"), true, QString(), QString(),
                                    QDate::currentDate(), QTime::currentTime(), QString(), QString(), folder, m_user,
                                    0, 0, 0);
    };
    const int draft = written(GVMailItemsUnit::Drafts, QStringLiteral("Szkic"));
    QVERIFY(draft > 0);
    // The message that the round will send; the draft above is there to be previewed and must stay
    // where it is.
    QVERIFY(written(GVMailItemsUnit::Outbox, QStringLiteral("Do wysłania")) > 0);
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    GVXPropTableEx* folders = fw->folderTable();
    for (int r = 0; r < folders->rowCount(); ++r) {
        if (folders->getIdFromRow(r) == GVMailItemsUnit::Drafts)
            folders->selectRow(r);
    }
    QCOMPARE(listed(), QList<int>{draft});
    select({draft});
    QStatusBar* bar = fw->getQtMainWindow()->findChild<QStatusBar*>();
    QVERIFY(bar);
    // This line belongs to the preview of the draft. It has to be through before the round starts,
    // so that one appearing later can be put down to the round itself.
    QTRY_COMPARE_WITH_TIMEOUT(bar->currentMessage(), QStringLiteral("Zalacznikow : 0"), 10000);

    // Created before the round starts, so neither of the two ends can slip by uncounted.
    QSignalSpy ended(unit()->mailer(), &GVMailer::updateGui);
    fw->getAction(QStringLiteral("SendReceive"))->trigger();
    // Both sessions over: the sending one once it was idle a moment, the receiving one after its round.
    QTRY_VERIFY_WITH_TIMEOUT(smtp.received().size() == 1 && !unit()->mailer()->isSending() && ended.size() >= 2,
                             60000);
    QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1")), 1,
                              30000);
    // Delivers what is still queued, such as the list reading itself again, which is what could
    // overwrite the closing line.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Compared without waiting: by now the closing line must be there and must not have been
    // replaced.
    QCOMPARE(bar->currentMessage(), QStringLiteral("Wysyłanie i odbieranie zakończone"));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

// In selection mode the list serves to pick a template: it opens on folder 6 and the folder pane
// is locked.
void tst_GVMailFindWindow::selectionModeShowsTemplates()
{
    storeRaw(1, message(QStringLiteral("a")));
    const int tpl = storeRaw(6, message(QStringLiteral("szablon")));
    // The argument asks for selection mode; the tests that use openList() get the ordinary one.
    unit()->showFindWindow(true);
    auto* fw = qobject_cast<GVMailFindWindow*>(unit()->findWindow());
    QVERIFY(fw);
    QCOMPARE(fw->folderTable()->getSelectedId(), 6);
    QVERIFY(!fw->folderTable()->isEnabled());
    QCOMPARE(listed(), QList<int>{tpl});
    // The pane no longer steers the list.
    emit fw->folderTable()->selectionChangedId(1);
    QCOMPARE(listed(), QList<int>{tpl});
}

// Qt triggers neither action when two in the same window share a shortcut, so a duplicate would
// silently disable both.
void tst_GVMailFindWindow::shortcutsHaveOneOwner()
{
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    QMap<QString, QStringList> owners;
    // Takes in the actions of menus and nested widgets too, as findChildren() searches the whole
    // tree below the window.
    for (QAction* a : fw->getQtMainWindow()->findChildren<QAction*>()) {
        if (!a->shortcut().isEmpty())
            owners[a->shortcut().toString()] << a->objectName();
    }
    // More than one name under a key sequence is a clash, and the failure text lists the sequence
    // with its owners.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key() + QStringLiteral(": ") + it.value().join(',')));
    QCOMPARE(fw->getAction(QStringLiteral("Reply"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(fw->getAction(QStringLiteral("SendReceive"))->shortcut(), QKeySequence(Qt::Key_F9));
}

// The whole way of one message: written, sent through the server, compared as it arrived and
// listed as sent.
void tst_GVMailFindWindow::writeSendAndListAsSent()
{
    GVTestSmtpServer smtp;
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("no SMTP test server (python3-aiosmtpd) installed");
    QVERIFY2(smtp.start(), qPrintable(smtp.errorText()));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND='%1'").arg(smtp.address())));
    unit()->updateServers();
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);

    GVMailEditWindow* ew = writeMessage(fw, QStringLiteral("Spotkanie w czwartek"), QStringLiteral("Do zobaczenia o 10."));
    QVERIFY(ew);
    // Pressing "Wyślij" must raise no box at all, which the next line checks before the editor is
    // closed.
    ew->getAction(QStringLiteral("Send"))->trigger();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    ew->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    fw->getAction(QStringLiteral("SendReceive"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(smtp.received().size(), 1, 20000);
    GVMail got;
    // The bytes the server received are parsed again, so the checks concern what went over the
    // wire and not what the editor held.
    got.setData(smtp.received().first().data);
    QCOMPARE(got.subject(), QStringLiteral("Spotkanie w czwartek"));
    QCOMPARE(got.from(), QStringLiteral("ewa@przyklad.pl"));
    QCOMPARE(got.body().trimmed(), QStringLiteral("Do zobaczenia o 10."));
    // The recipient from the SMTP dialogue, which is what decides about delivery, and not the
    // address in the message header.
    QVERIFY(smtp.received().first().recipients.contains(QStringLiteral("jan@przyklad.pl")));
    // The message reaches the server before its copy is filed, so the sent folder needs a wait of
    // its own.
    QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 1, 20000);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    fw->filterSelectorByMailDir(3, true);
    QCOMPARE(listed().size(), 1);
}

// Two ways to send, each tried once undisturbed and once with the database refusing one step of
// the filing that follows. In all four the server must get the message a single time.
void tst_GVMailFindWindow::newMessageDeliveredOnce_data()
{
    QTest::addColumn<QString>("how");       // "send": the editor's "Wyślij"; "outbox": saved there, then F9
    QTest::addColumn<QString>("refuse");    // what the database refuses after the server took the message
    QTest::newRow("Wyślij") << QStringLiteral("send") << QString();
    QTest::newRow("Zapisz w wyjściowej, F9") << QStringLiteral("outbox") << QString();
    QTest::newRow("outbox row cannot be erased") << QStringLiteral("send") << QStringLiteral("DELETE");
    QTest::newRow("sent copy cannot be stored") << QStringLiteral("outbox") << QStringLiteral("INSERT");
}

// As a user sends a new message, the editor open meanwhile and every box answered with its
// default button; then Send / Receive twice more.
void tst_GVMailFindWindow::newMessageDeliveredOnce()
{
    QFETCH(QString, how);
    QFETCH(QString, refuse);
    GVTestSmtpServer smtp;
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("no SMTP test server (python3-aiosmtpd) installed");
    QVERIFY2(smtp.start(), qPrintable(smtp.errorText()));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND='%1'").arg(smtp.address())));
    unit()->updateServers();
    if (!refuse.isEmpty()) {
        // A database that refuses what the filing of a sent message needs.
        QSqlQuery q;
        // The trigger names this exception, so it has to exist first.
        QVERIFY(q.exec(QStringLiteral("CREATE EXCEPTION TST_REFUSED 'refused'")));
        // Picks the one step to block: erasing a row from the outbox (folder 2) or storing a row
        // in the sent folder (folder 3). Other deletes and inserts in the table go through.
        const QString row = refuse == QLatin1String("DELETE") ? QStringLiteral("OLD.ID_GV_MAIL_DIR = 2")
                                                               : QStringLiteral("NEW.ID_GV_MAIL_DIR = 3");
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER TST_REFUSE FOR GV_MAIL_ITEMS BEFORE %1 AS BEGIN IF (%2) "
                                       "THEN EXCEPTION TST_REFUSED; END").arg(refuse, row)),
                 qPrintable(q.lastError().text()));
    }
    // The trigger changes the shared database, so it is dropped on every way out.
    auto dropTrigger = qScopeGuard([&refuse] {
        if (refuse.isEmpty())
            return;
        QSqlQuery q;
        // The trigger depends on the exception, so it has to be dropped first.
        q.exec(QStringLiteral("DROP TRIGGER TST_REFUSE"));
        q.exec(QStringLiteral("DROP EXCEPTION TST_REFUSED"));
    });
    // Whoever hears of the send hears of it before its copy is filed.
    QList<int> filedWhenReported;
    // Notes how many sent copies exist at the moment the signal arrives. The length of the list
    // gives the number of reports.
    connect(unit()->mailer(), &GVMailer::mailSent, this, [&filedWhenReported](int) {
        filedWhenReported << scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3"));
    });
    // The receiver is the test object, which outlives this function, while the lambda writes to a
    // local list; the connection has to end with the function.
    auto disconnectSpy = qScopeGuard([this] { disconnect(unit()->mailer(), &GVMailer::mailSent, this, nullptr); });

    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    GVMailEditWindow* ew = writeMessage(fw, QStringLiteral("Raz"), QStringLiteral("Tylko jeden raz."));
    QVERIFY(ew);
    if (how == QLatin1String("send")) {
        ew->getAction(QStringLiteral("Send"))->trigger();
    } else {
        // The menu item is found by its text, so this also shows that the item is there under that
        // name.
        QMenu* file = ew->getQtMainWindow()->findChild<QMenu*>(QStringLiteral("fileMenu"));
        QVERIFY(file);
        for (QAction* a : file->actions())
            if (a->text() == QStringLiteral("Zapisz w wyjściowej"))
                a->trigger();
        // Saved but not sent yet: one row waits in the outbox until the round below.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 1);
        fw->getAction(QStringLiteral("SendReceive"))->trigger();
    }
    // A message received is not yet the end: the filing follows, so the pass has to be over as
    // well before the rows are looked at.
    QTRY_VERIFY_WITH_TIMEOUT(!smtp.received().isEmpty() && !unit()->mailer()->isSending(), 20000);
    if (!refuse.isEmpty()) {
        // Nothing filed half-way: the message stays in the outbox, once, marked as sent.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 0);
        // The mark -1 records that the server has taken the message. It is what keeps the next
        // pass from sending the row again.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2 AND SEND_CLAIM=-1")), 1);
    }
    // Two more rounds give a second delivery its chance; each has to end before the next begins,
    // or the two could merge into one.
    for (int again = 0; again < 2; ++again) {
        fw->getAction(QStringLiteral("SendReceive"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!unit()->mailer()->isSending(), 20000);
        QCoreApplication::processEvents();
    }
    // The central check: one message at the server after three passes, however the filing went.
    QCOMPARE(smtp.received().size(), 1);
    QCOMPARE(filedWhenReported.size(), 1);
    QStringList boxes;
    for (const auto& box : GVMessageBox::history()) {
        // No POP3 server here: the receiving half of Send / Receive has its own complaint.
        if (!box.text.startsWith(QStringLiteral("Wystąpił błąd podczas odbierania.")))
            boxes << box.text;
    }
    // No sent copy existed yet when the send was reported, so a listener must not look for one at
    // that point.
    QCOMPARE(filedWhenReported.first(), 0);
    if (refuse.isEmpty()) {
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    } else {
        // Not sent again: the next pass moves the message as stored to the sent folder, where it
        // stands for the copy that could not be filed.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
        // A sent copy like any other: it opens in the viewer.
        const int copy = scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3"));
        // The stored row was written as a draft in the outbox. Without the mark cleared it would
        // open in the editor instead of the viewer.
        QCOMPARE(scalar(QStringLiteral("SELECT DRAFT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(copy)), 0);
        // The editor the message was written in may still be open; it is closed first so that the
        // window checked below is the one the double click opened.
        if (GVEditWindow* open = unit()->editWindow())
            open->closeNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fw->filterSelectorByMailDir(GVMailItemsUnit::Sent, true);
        doubleClick(fw, copy);
        auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit()->editWindow());
        QVERIFY(viewer);
        QCOMPARE(viewer->getMail()->subject(), QStringLiteral("Raz"));
        QCOMPARE(viewer->getMail()->body().trimmed(), QStringLiteral("Tylko jeden raz."));
        // One complaint in all, although two further passes ran: the later filing succeeded and
        // had nothing to report.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Nie udało się zapisać wiadomości w folderze ,,wysłane''.")),
                 qPrintable(boxes.first()));
    }
}

// Written with two files in the editor (one with a Polish name), sent through a real SMTP
// server, received from a real POP3 server and opened: both files come back whole.
void tst_GVMailFindWindow::attachmentsTravelWithTheMessage()
{
    if (GVTestSmtpServer::python().isEmpty() || GVTestPop3Server::binary().isEmpty())
        QSKIP("no SMTP (python3-aiosmtpd) or POP3 (dovecot) test server installed");
    QTemporaryDir files;
    QVERIFY(files.isValid());
    QByteArray binary;
    // The factor 7 is odd, so the bytes run through all 256 values before repeating: 0, 7, 14 and
    // so on, with 259 wrapping to 3 at i = 37. Zero bytes and line ends are thus included, which a
    // transfer treating the file as text would damage.
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7 % 256));
    // Holds Polish letters and both kinds of line end, CRLF and a bare LF, so a conversion of
    // either on the way would show in the comparison at the end.
    const QByteArray text = QStringLiteral("Zażółć gęślą jaźń.\r\nDruga linia.\n").toUtf8();
    const QList<std::pair<QString, QByteArray>> attached{{QStringLiteral("oferta.pdf"), binary},
                                                         {QStringLiteral("zażółć gęślą.txt"), text}};
    for (const auto& f : attached) {
        QFile out(files.filePath(f.first));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(f.second), f.second.size());
    }
    GVTestSmtpServer smtp;
    QVERIFY2(smtp.start(), qPrintable(smtp.errorText()));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND='%1'").arg(smtp.address())));
    unit()->updateServers();
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);

    GVMailEditWindow* ew = writeMessage(fw, QStringLiteral("Oferta z załącznikami"), QStringLiteral("W załączeniu oferta."));
    QVERIFY(ew);
    ew->getAction(QStringLiteral("Attach"))->trigger();
    QTabWidget* tabs = ew->tabDialog();
    QVERIFY(tabs);
    // "Attach" leads to the second page of the editor, where the files are listed.
    QCOMPARE(tabs->currentIndex(), 1);
    QWidget* page = tabs->currentWidget();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("attachementPage"));
    for (const auto& f : attached) {
        // The file dialog takes its answer from the same queue as the message boxes: the text
        // queued is the path chosen.
        GVMessageBox::enqueueAnswer(files.filePath(f.first));
        page->findChild<QPushButton*>(QStringLiteral("addAttachement"))->click();
    }
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("attachements"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("zażółć gęślą.txt"));
    // The file dialogs were the only ones asked.
    QCOMPARE(GVMessageBox::history().size(), 2);
    // The two file dialogs are struck from the history, so that a box raised by sending stands out
    // in the next check.
    GVMessageBox::clearHistory();
    ew->getAction(QStringLiteral("Send"))->trigger();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QTRY_COMPARE_WITH_TIMEOUT(smtp.received().size(), 1, 20000);
    // Waits until the send is filed as well, before the account is pointed at another server.
    QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 1, 20000);

    GVTestPop3Server pop3;
    // What the SMTP server received is put into the POP3 mailbox byte for byte, so the same
    // message makes the way back.
    QVERIFY(pop3.addMessage(smtp.received().first().data));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Haslo#1")), qPrintable(pop3.errorText()));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_RECEIVE='127.0.0.1:%1', "
                                            "USER_NAME_RECEIVE='ewa', PASSWORD_RECEIVE='Haslo#1'")
                                 .arg(pop3.port())));
    unit()->updateServers();
    unit()->onReceive();
    QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1")), 1, 30000);
    const int received = scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1"));
    // Closes the editor the message was written in, if it is still open, so the window found below
    // is the viewer of the received message.
    if (GVEditWindow* open = unit()->editWindow())
        open->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    unit()->showEditWindow(fw, received);
    auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit()->editWindow());
    QVERIFY(viewer);
    viewer->getAction(QStringLiteral("Attach"))->trigger();
    QCOMPARE(viewer->tabDialog()->currentIndex(), 1);
    QWidget* shown = viewer->tabDialog()->currentWidget();
    auto* list = shown->findChild<QTableWidget*>(QStringLiteral("attachements"));
    QVERIFY(list);
    QCOMPARE(list->rowCount(), 2);
    // The files have to come back in the order they were attached, each under its own name, the
    // Polish one included.
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(list->item(row, 0)->text(), attached.at(row).first);
        const QString copy = files.filePath(QStringLiteral("kopia-%1").arg(row));
        // Saving acts on the chosen row, so the row is selected before the button is pressed.
        list->selectRow(row);
        GVMessageBox::enqueueAnswer(copy);
        shown->findChild<QPushButton*>(QStringLiteral("saveAttachement"))->click();
        // The save dialog is the one entry expected. The history is emptied in each turn, so the
        // count starts again from zero.
        QCOMPARE(GVMessageBox::history().size(), 1);
        GVMessageBox::clearHistory();
        QFile in(copy);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Compared with the bytes that were attached, not with the file on disk, so the whole way
        // is covered from the editor to the saved copy.
        QCOMPARE(in.readAll(), attached.at(row).second);
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().caption + ": " + GVMessageBox::last().text));
}

void tst_GVMailFindWindow::deepMessageShownWithItsFiles_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<qsizetype>("size");
    // A row value has to have exactly the column's type, hence the casts to qsizetype. The sizes
    // are bytes: 1700 * 1024 gives 1,740,800.
    QTest::newRow("depth 100, 1.7 MB") << 100 << qsizetype(1700 * 1024);
    QTest::newRow("depth 1000, 900 KB") << 1000 << qsizetype(900 * 1024);
    QTest::newRow("depth 3000, 988 KB") << 3000 << qsizetype(988 * 1024);
    QTest::newRow("depth 3000, 2.2 MB") << 3000 << qsizetype(2200 * 1024);
}

void tst_GVMailFindWindow::deepMessageShownWithItsFiles()
{
    // A message nested thousands of levels deep, chosen in the list and opened: its text in the
    // preview and the viewer, its files listed, the levels beyond reach offered whole as one more;
    // showing it reads its bytes once, as receiving did.
    QFETCH(int, depth);
    QFETCH(qsizetype, size);
    // Builds a message of the given nesting and size; the first and last rows differ mainly in
    // depth, the last two in size alone.
    const QByteArray raw = GVTestDeepMessage::make(depth, size);
    const int id = storeRaw(1, raw);
    QVERIFY(id > 0);
    QSqlQuery stored;
    QVERIFY(stored.exec(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)) && stored.next());
    // The message is stored compressed, so it is unpacked first. Comparing hashes keeps megabytes
    // of mail out of a failure report.
    QCOMPARE(QCryptographicHash::hash(qUncompress(stored.value(0).toByteArray()), QCryptographicHash::Sha1),
             QCryptographicHash::hash(raw, QCryptographicHash::Sha1));
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    GVXDataTable* list = fw->getSelector();
    QCOMPARE(list->model()->rowCount(), 1);
    // The counter runs on for the whole process, so the reading before the click is subtracted
    // from the one after it.
    const quint64 before = GVMailTesting::bytesRead();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 1)).center());
    const QString text = QString::fromUtf8(GVTestDeepMessage::text);
    QTRY_COMPARE_WITH_TIMEOUT(fw->previewBrowser()->toPlainText(), text, 30000);
    const quint64 read = GVMailTesting::bytesRead() - before;
    // At least the message once and at most twice its size: for 1,740,800 bytes that is up to
    // 3,481,600. Reading it again for each level of nesting would go far beyond.
    QVERIFY2(read >= quint64(raw.size()) && read <= 2 * quint64(raw.size()),
             qPrintable(QStringLiteral("%1 of %2").arg(read).arg(raw.size())));

    doubleClick(fw, id);
    auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit()->editWindow());
    QVERIFY(viewer);
    // The viewer shows the same text as the preview, so it too has found the innermost part it
    // needs.
    QCOMPARE(viewer->getBody().trimmed(), text);
    viewer->getAction(QStringLiteral("Attach"))->trigger();
    QWidget* page = viewer->tabDialog()->currentWidget();
    auto* files = page->findChild<QTableWidget*>(QStringLiteral("attachements"));
    QVERIFY(files);
    QStringList names;
    for (int row = 0; row < files->rowCount(); ++row)
        names << files->item(row, 0)->text();
    // Two entries: a file with its own name, and the levels beyond reach as one nameless item.
    QCOMPARE(names, QStringList({QString::fromLatin1(GVTestDeepMessage::second), QStringLiteral("(bez nazwy)")}));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Row 1 is that nameless remainder; saving it has to give the part as it stood in the message.
    files->selectRow(1);
    GVMessageBox::enqueueAnswer(dir.filePath(QStringLiteral("reszta.eml")));
    page->findChild<QPushButton*>(QStringLiteral("saveAttachement"))->click();
    QFile rest(dir.filePath(QStringLiteral("reszta.eml")));
    QVERIFY(rest.open(QIODevice::ReadOnly));
    const QByteArray saved = rest.readAll();
    QVERIFY(saved.contains(QByteArray("filename=\"") + GVTestDeepMessage::filler));
    // The saved bytes occur in the raw message unchanged, so the remainder was cut out and not put
    // together anew.
    QVERIFY(raw.contains(saved));
    QCOMPARE(GVMessageBox::history().size(), 1);
}

// A message with a 3 MB file chosen in the list and opened as users do, counting the work: the
// click reads the stored message once (one pass over its blob, one reading of its text); opening
// it unread reads nothing again and decodes no file, nor does listing its files; saving the file
// decodes it.
void tst_GVMailFindWindow::largeMessageReadOncePerClick()
{
    // Random bytes do not compress, so the stored message stays large and its reading can be told
    // from the small change of other queries.
    const QByteArray data = GVTestFile::randomBytes(3 * 1024 * 1024, 7);
    const QByteArray lines = GVTestFile::base64Lines(data);
    const QString text = QStringLiteral("Projekt w załączeniu.");
    const QByteArray raw = "From: Jan <jan@przyklad.pl>\r\nTo: ewa@przyklad.pl\r\nSubject: Projekt\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"G\"\r\n\r\n--G\r\n"
                           "Content-Type: text/plain; charset=UTF-8\r\n\r\n" + text.toUtf8() + "\r\n--G\r\n"
                           "Content-Type: application/octet-stream; name=\"projekt.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" + lines + "--G--\r\n";
    const int small = storeRaw(1, message(QStringLiteral("Krótka")));
    const int id = storeRaw(1, raw);
    QVERIFY(small > 0 && id > 0);
    // The pages one bare read of the stored message fetches: reading it once.
    qint64 before = pageFetches();
    {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?"));
        q.addBindValue(id);
        QVERIFY(q.exec() && q.next() && !q.value(0).toByteArray().isEmpty());
    }
    const qint64 once = pageFetches() - before;
    // Guards the measurement itself: if pageFetches() failed both times the difference would be 0,
    // and the limits below would mean nothing.
    QVERIFY(once > 100);

    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    // What opening a short unread message fetches (its window, the list's mark), once the first
    // opening has read what it reads once.
    qint64 openedSmall = 0;
    // The second turn overwrites the figure of the first, which includes work done just once, so
    // openedSmall is the cost of a repeated opening.
    for (int i = 0; i < 2; ++i) {
        // Opening marks the message as read, so it is made unread again; otherwise the second turn
        // would not include the cost of the mark.
        unit()->setIsRead(small, false);
        fw->refresh();
        fw->getSelector()->selectionModel()->clear();
        click(fw, small);
        QTRY_VERIFY(!fw->previewBrowser()->toPlainText().isEmpty());
        before = pageFetches();
        doubleClick(fw, small);
        QVERIFY(qobject_cast<GVMailEditWindowRo*>(unit()->editWindow()));
        // Waited for before the pages are counted, so that the change in the list is part of the
        // figure.
        QTRY_COMPARE(shownRead(fw, small), QStringLiteral("tak"));
        openedSmall = pageFetches() - before;
        unit()->editWindow()->closeNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Both counters are read before the click and not reset later. The checks after opening and
    // after saving use the same start, so a difference of 1 there means that nothing was read
    // again.
    const quint64 texts = GVMailStoredText::readCount();
    const quint64 messages = GVMailTesting::messagesRead();
    before = pageFetches();
    click(fw, id);
    QTRY_COMPARE(fw->previewBrowser()->toPlainText().trimmed(), text);
    const qint64 clicked = pageFetches() - before;
    QCOMPARE(GVMailStoredText::readCount() - texts, quint64(1));
    QCOMPARE(GVMailTesting::messagesRead() - messages, quint64(1));
    // Half a reading is allowed for the list and the window: with 400 pages for one read the limit
    // is 600, while reading the message twice would take 800.
    QVERIFY2(clicked < once * 3 / 2, qPrintable(QStringLiteral("%1 pages for the click, %2 for one read").arg(clicked).arg(once)));

    // Opened unread, as users open it: the message the preview read is shown.
    QVERIFY(!unit()->getIsRead(id));
    // Taken after the click, as opening and listing the files must not add a single byte to it.
    const quint64 bytes = GVMailTesting::bytesRead();
    before = pageFetches();
    doubleClick(fw, id);
    auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit()->editWindow());
    QVERIFY(viewer);
    QCOMPARE(viewer->getBody().trimmed(), text);
    QTRY_COMPARE(shownRead(fw, id), QStringLiteral("tak"));
    const qint64 opened = pageFetches() - before;
    QCOMPARE(GVMailStoredText::readCount() - texts, quint64(1));
    QCOMPARE(GVMailTesting::messagesRead() - messages, quint64(1));
    QCOMPARE(GVMailTesting::bytesRead(), bytes);
    // The cost of opening a short message is subtracted, and what is left must stay under a
    // quarter of one read: with 400 pages for a read, fewer than 100.
    QVERIFY2(opened - openedSmall < once / 4, qPrintable(QStringLiteral("%1 pages for the opening (%2 for a short message), "
                                                                        "%3 for one read")
                                                             .arg(opened).arg(openedSmall).arg(once)));
    // The list keeps the message chosen and previewed.
    QCOMPARE(fw->getSelectedId(), id);
    QCOMPARE(fw->previewBrowser()->toPlainText().trimmed(), text);

    // Its files page lists the file and its size without decoding it; saving it decodes it.
    viewer->getAction(QStringLiteral("Attach"))->trigger();
    QWidget* page = viewer->tabDialog()->currentWidget();
    auto* files = page->findChild<QTableWidget*>(QStringLiteral("attachements"));
    QVERIFY(files);
    QCOMPARE(files->rowCount(), 1);
    QCOMPARE(files->item(0, 0)->text(), QStringLiteral("projekt.bin"));
    // The size is that of the decoded file, 3,145,728 bytes, although nothing has been decoded
    // yet. It is written in Polish style with one decimal place.
    QCOMPARE(files->item(0, 1)->text(),
             QLocale(QLocale::Polish).formattedDataSize(data.size(), 1, QLocale::DataSizeTraditionalFormat));
    QCOMPARE(GVMailTesting::bytesRead(), bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    files->selectRow(0);
    GVMessageBox::enqueueAnswer(dir.filePath(QStringLiteral("projekt.bin")));
    page->findChild<QPushButton*>(QStringLiteral("saveAttachement"))->click();
    QFile saved(dir.filePath(QStringLiteral("projekt.bin")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == data);
    // Decoding has to read the encoded text, and base64 takes four characters for three bytes:
    // 3,145,728 bytes become 4,194,304 characters, more than the file itself.
    QVERIFY(GVMailTesting::bytesRead() > bytes + quint64(data.size()));
    // Saving decodes from what is already in memory and does not fetch the stored message again.
    QCOMPARE(GVMailStoredText::readCount() - texts, quint64(1));
    QCOMPARE(GVMailTesting::messagesRead() - messages, quint64(1));
}


GV_TEST_MAIN(tst_GVMailFindWindow)
void tst_GVMailFindWindow::messageOfGoneAccountListedAndOpened_data()
{
    QTest::addColumn<int>("folder");
    // Decides how the row is stored and, with it, which window opens: a message kept in columns
    // opens in the editor, one kept raw does not.
    QTest::addColumn<bool>("textForm");    // else raw, as received and sent messages are stored
    QTest::addColumn<QString>("account");  // "deleted", "foreign" (another user's) or "none" (NULL)
    QTest::newRow("received, account deleted") << 1 << false << "deleted";
    QTest::newRow("outbox, account deleted") << 2 << true << "deleted";
    QTest::newRow("sent, account deleted") << 3 << false << "deleted";
    QTest::newRow("outbox, another user's account") << 2 << true << "foreign";
    QTest::newRow("draft without account, older database") << 5 << true << "none";
}

// Rows whose account no longer exists (an older database's rows, whose account could be deleted
// before the database checked that reference) are listed, previewed and opened as any other: the window shows no account in "Od:", and closes
// without asking about changes.
void tst_GVMailFindWindow::messageOfGoneAccountListedAndOpened()
{
    QFETCH(int, folder);
    QFETCH(bool, textForm);
    QFETCH(QString, account);
    const QString subject = QStringLiteral("Konto usunięte");
    // Stays -1 in the "none" row, where the reference is set to NULL further down.
    int gone = -1;
    // A user number other than that of the logged-in user is enough here: the account exists but
    // is not one of this user's.
    if (account == QLatin1String("foreign"))
        gone = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) "
                                                     "VALUES (%1, 'obcy@przyklad.pl')")
                                          .arg(m_user + 1000));
    else if (account == QLatin1String("deleted"))
        gone = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) "
                                                     "VALUES (%1, 'stare@przyklad.pl')")
                                          .arg(m_user));
    int id = -1;
    if (textForm) {
        id = GVMailer::insertMail(gone, QStringLiteral("stare@przyklad.pl"), QStringLiteral("jan@przyklad.pl"), subject,
                                  QByteArray(), QStringLiteral("Treść"), true, QString(), QString(),
                                  QDate::currentDate(), QTime::currentTime(), QString(), QString(), folder, m_user, 0, 0,
                                  0);
    } else {
        // The raw road does not use storeRaw(), which would file the message under the account of
        // the test.
        GVMail mail;
        mail.setData(message(subject));
        id = unit()->mailer()->saveMail(&mail, folder, gone);
    }
    QVERIFY(id > 0);
    if (account == QLatin1String("none"))
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = NULL WHERE ID = %1").arg(id)));
    else if (account == QLatin1String("deleted")) {
        // As an older database holds it: the row's reference unchecked, so its account could go.
        QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"),
                                                 QStringLiteral("ID = %1").arg(id)));
        QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(gone)));
    }
    // The accounts were changed by SQL after the unit last heard of them, so it is told before the
    // list opens.
    unit()->updateServers();
    GVMailFindWindow* fw = openList();
    QVERIFY(fw);
    chooseFolder(fw, folder);
    QCOMPARE(listed(), QList<int>{id});
    click(fw, id);
    auto* shownSubject = fw->previewForm()->dialog()->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:SUBJECT"));
    QVERIFY(shownSubject);
    // The preview is waited for through its subject, which is the same for both ways of storing.
    QTRY_COMPARE(shownSubject->text(), subject);
    doubleClick(fw, id);
    QPointer<GVMailEditWindowBase> w = qobject_cast<GVMailEditWindowBase*>(unit()->editWindow());
    QVERIFY(w);
    QCOMPARE(w->currentId(), id);
    // The cast gives null for a window that is not an editor, so this compares the kind of window
    // with the way the message was stored.
    QCOMPARE(qobject_cast<GVMailEditWindow*>(w.data()) != nullptr, textForm);
    if (textForm)
        QCOMPARE(static_cast<GVMailEditWindow*>(w.data())->getBody(), QStringLiteral("Treść"));
    else
        QCOMPARE(w->getMail()->subject(), subject);
    // No account is chosen and the box shows no text, so neither the test's own account nor the
    // first in the list has slipped in as a substitute.
    QVERIFY(w->getAccountWidget()->getId() <= 0);
    QCOMPARE(w->getAccountWidget()->getCbox()->currentText(), QString());
    // Nothing was changed by opening it: no question as it closes, and the row is as stored.
    w->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w || w->getClosed());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // The row still names the account it was stored with, or still none. NULL is mapped to -7, as
    // it would otherwise read as 0.
    QCOMPARE(scalar(QStringLiteral("SELECT COALESCE(ID_GV_MAIL_ACCOUNT, -7) FROM GV_MAIL_ITEMS WHERE ID = %1").arg(id)),
             account == QLatin1String("none") ? -7 : gone);
}

#include "tst_gvmailfindwindow.moc"
