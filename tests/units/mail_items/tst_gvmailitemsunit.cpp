/*
 * Runs the mail unit of a started application against a test database and compares what its
 * methods return with what plain SQL finds in the mail tables. One application serves the whole
 * run, while init adds two mail accounts before a test or data row and cleanup empties the four
 * mail tables after it, so tests can count rows without filtering out leftovers. Messages are
 * mostly written by store() directly through GVMailer::insertMail, then read or changed through
 * unit(), and checked with scalar() or value(). Message boxes are read back from the history of
 * GVMessageBox, which cleanup also clears, so an empty history shows that an operation stayed
 * silent.
 */
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmailfindwindow.h"
#include "gvmessagebox.h"
#include "gvotherprogram.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestfile.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"
#include "ledgerhost.h"

#include <QFile>
#include <QScopeGuard>
#include <functional>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The mail unit with its stand-ins, loaded by the real start-up: the stored record in both forms,
// folders, read marks, accounts, the bulk-mailing lock and the exported slots.
class tst_GVMailItemsUnit : public QObject
{
    Q_OBJECT
public slots:
    // Connected by name through SLOT() strings in slotsRefusedWhenMissing, so a changed name or
    // parameter list shows up only at run time, as a refused connection.
    void onSent(int id) { sent << id; }
    void onError(int id) { errors << id; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void idsZeroOrLessNeedNoRow();
    void draftFollowsStoredForm();
    void readFlagFolderAndAccount();
    void moveCopyErase();
    void missingRowsAreReported_data();
    void missingRowsAreReported();
    void templateOfBulkMailingCannotBeDeleted();
    void accountByAddress();
    void slotsRefusedWhenMissing();
    void textFormRoundTrip();
    void rawFormRoundTrip();
    void storedFormsReadAsWritten_data();
    void storedFormsReadAsWritten();
    void textFormCarriesAttachmentFiles();
    void currentMailFollowsSelection();
    void listShowsOwnMessagesOfEveryFolder();
    void noLoggedUserLoadsNoAccounts();
    void failureBoxEndsWithOneFullStop_data();
    void failureBoxEndsWithOneFullStop();
    void accountSavedInItsWindowTakesEffect();

private:
    GVMailItemsUnit* unit() const;
    // A negative user stands for the logged user; any other value is stored as given.
    int store(int folder, int draft, const QString& subject, int user = -1);
    static int scalar(const QString& sql);
    static QVariant value(const QString& sql);

    GVAppWindow* m_app = nullptr;
    // Filled by GVUnitTestHost::start. Tests derive other users from it by adding an offset, such
    // as m_user + 50.
    int m_user = 0;
    // Accounts the stored rows name (the database refuses a row naming none that exists); another
    // user's, so that the logged user's mailer loads none of them.
    int m_account = -1;
    int m_otherAccount = -1;
    // Ids received by the two slots, in order of arrival; cleanup empties both lists.
    QList<int> sent;
    QList<int> errors;
};

// Gives null when no unit has this name or when it is of another class. initTestCase checks that
// once, and the tests then use the result directly.
GVMailItemsUnit* tst_GVMailItemsUnit::unit() const
{
    return qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

// Writes one message with an empty raw text and a plain body. The addresses, date and time are
// fixed here, and moveCopyErase compares a copied row with the same values, so a change must be
// made in both places.
int tst_GVMailItemsUnit::store(int folder, int draft, const QString& subject, int user)
{
    return GVMailer::insertMail(m_account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"), subject,
                                QByteArray(), QStringLiteral("Treść"), draft != 0, QStringLiteral("cc@przyklad.pl"),
                                QString(), QDate(2026, 6, 1), QTime(10, 30), QString(), QStringLiteral("UTF-8"),
                                folder, user < 0 ? m_user : user, 0, 0, 0);
}

// Returns the first column of the first row as a number, or -999 when the query fails or finds
// nothing, which no count or id can equal. An SQL NULL comes back as 0, so a test that must tell
// the two apart reads the value itself.
int tst_GVMailItemsUnit::scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return -999;
    return q.value(0).toInt();
}

// Like scalar(), but keeps the type. A failed query or a missing row gives an invalid QVariant,
// whose toByteArray() is empty, so an emptiness check means something only for a row known to
// exist.
QVariant tst_GVMailItemsUnit::value(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

void tst_GVMailItemsUnit::initTestCase()
{
    QString error;
    // Start-up hands back the application, the id of the logged user and, on failure, the reason,
    // which becomes the message of the check below. A failure here keeps Qt Test from running the
    // tests.
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(unit());
    for (const char* name : {"MAIL_DIR", "MAIL_ACCOUNT", "ATTACHEMENT", "STATUS"})
        QVERIFY2(GVAppWindow::getUnit(QString::fromLatin1(name)), name);
}

void tst_GVMailItemsUnit::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVMailItemsUnit::init()
{
    QSqlQuery q;
    // Walks over pointers to the two members, so each round stores its new id straight into one of
    // them. Both rows have the same address and differ only by id.
    for (int* account : {&m_account, &m_otherAccount}) {
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) VALUES (?, ?) RETURNING ID")));
        q.addBindValue(m_user + 1000);
        q.addBindValue(QStringLiteral("archiwum@przyklad.pl"));
        // RETURNING delivers the new id as a result row, so next() has to succeed as well as
        // exec() before the value can be read.
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        *account = q.value(0).toInt();
    }
}

void tst_GVMailItemsUnit::cleanup()
{
    // Windows are closed first, while the rows they show still exist.
    if (GVUnit* u = unit(); u && u->findWindow())
        u->findWindow()->close();
    // A send pass still under way writes outbox rows on its own connection: the rows go after it.
    QTRY_VERIFY2_WITH_TIMEOUT(!unit()->mailer()->isSending(), "the send pass did not end", 60000);
    // The outcome is kept and checked only in the last line: a failed QVERIFY returns at once and
    // would leave answers, history and lists behind for the next test.
    QString error;
    const bool emptied = GVTestDatabase::emptyTables({QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_BULK"),
                                                      QStringLiteral("GV_MAIL_ATTACHEMENT"), QStringLiteral("GV_MAIL_ACCOUNT")},
                                                     &error);
    // Has to follow the emptying of the tables: accountSavedInItsWindowTakesEffect expects the
    // mailer of the unit to begin without accounts.
    unit()->updateServers();
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    sent.clear();
    errors.clear();
    // Carries out pending deleteLater() calls now, so that objects released during this test do
    // not live on into the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(emptied, qPrintable(error));
}

void tst_GVMailItemsUnit::idsZeroOrLessNeedNoRow()
{
    // A real message lies beside the bad ids, so a setter that wrote to the wrong row would be
    // noticed.
    const int id = store(1, 0, QStringLiteral("a"));
    // For 0 and -1 the getters give fixed answers: a draft, unread, folder 0, account 0. The
    // setters must change nothing.
    for (int bad : {0, -1}) {
        QVERIFY(unit()->checkDraft(bad));
        QCOMPARE(unit()->getIsRead(bad), false);
        QCOMPARE(unit()->getMailFolder(bad), 0);
        QCOMPARE(unit()->getMailAccount(bad), 0);
        unit()->setIsRead(bad, true);
        unit()->setMailFolder(bad, 4);
        unit()->setMailAccount(bad, 9);
    }
    // The count stays 1 only if status 0, folder 1 and the account are all as stored; a write of
    // folder 4 or account 9 to this row would make it 0.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_STATUS=0 AND ID_GV_MAIL_DIR=1 "
                                   "AND ID_GV_MAIL_ACCOUNT=%1 AND ID=%2").arg(m_account).arg(id)),
             1);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVMailItemsUnit::draftFollowsStoredForm()
{
    const int draft = store(5, 1, QStringLiteral("szkic"));
    const int received = store(1, 0, QStringLiteral("odebrana"));
    // Checked first because checkDraft also answers true for ids of zero or less, so a failed
    // insert could otherwise pass as a draft.
    QVERIFY(draft > 0 && received > 0);
    QVERIFY(unit()->checkDraft(draft));
    QVERIFY(!unit()->checkDraft(received));
    QCOMPARE(scalar(QStringLiteral("SELECT DRAFT FROM GV_MAIL_ITEMS WHERE ID=%1").arg(received)), 0);
}

void tst_GVMailItemsUnit::readFlagFolderAndAccount()
{
    const int id = store(1, 0, QStringLiteral("a"));
    QCOMPARE(unit()->getIsRead(id), false);
    unit()->setIsRead(id, true);
    QCOMPARE(unit()->getIsRead(id), true);
    // The read mark is stored as ID_GV_STATUS 1. Reading it by SQL as well shows that the setter
    // reached the table and does not merely agree with the getter.
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_STATUS FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), 1);
    unit()->setIsRead(id, false);
    QCOMPARE(unit()->getIsRead(id), false);
    QCOMPARE(unit()->getMailFolder(id), 1);
    unit()->setMailFolder(id, 5);
    QCOMPARE(unit()->getMailFolder(id), 5);
    QCOMPARE(unit()->getMailAccount(id), m_account);
    // The new value must be the id of an existing account, which is why init creates a second one.
    unit()->setMailAccount(id, m_otherAccount);
    QCOMPARE(unit()->getMailAccount(id), m_otherAccount);
}

void tst_GVMailItemsUnit::moveCopyErase()
{
    const int a = store(1, 0, QStringLiteral("pierwsza"));
    const int b = store(1, 1, QStringLiteral("druga"));
    // Gives the first message values that differ from those of a fresh row, so the copy below
    // shows which columns are carried over and which are not.
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID2=77, ID_GV_STATUS=1, HEADER='X-A: 1' WHERE ID=%1").arg(a)));

    // Ids of zero or less among the valid ones are passed over without a box, and the rest of the
    // list is still handled: both messages arrive in folder 4.
    unit()->moveMailsToFolder({0, a, -1, b}, 4);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=4")), 2);

    // Two rows become three, and the original stays in folder 4, so folder 6 identifies the copy.
    unit()->copyMailsToFolder({-1, a, 0}, 6);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 3);
    const int copy = scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=6"));
    // The copy takes a new id, higher than that of the last stored message.
    QVERIFY(copy > b);
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT SUBJECT, ID_GV_STATUS, DRAFT, ID2, SENDER, RCPT, CC, MAIL_DATE, MAIL_TIME, "
                                  "ID_GV_MAIL_ACCOUNT, ID_GV_USERS, HEADER FROM GV_MAIL_ITEMS WHERE ID=%1")
                       .arg(copy)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("pierwsza"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 0);
    // ID2 is the one column read here that is not copied: the original holds 77, the copy NULL.
    // Status and header do come along.
    QVERIFY(q.value(3).isNull());
    QCOMPARE(q.value(4).toString(), QStringLiteral("ewa@przyklad.pl"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("jan@przyklad.pl"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("cc@przyklad.pl"));
    QCOMPARE(q.value(7).toDate(), QDate(2026, 6, 1));
    QCOMPARE(q.value(8).toTime(), QTime(10, 30));
    QCOMPARE(q.value(9).toInt(), m_account);
    QCOMPARE(q.value(10).toInt(), m_user);
    QCOMPARE(q.value(11).toByteArray(), QByteArray("X-A: 1"));
    // The copy of a raw message carries the same compressed text.
    QCOMPARE(value(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID=%1").arg(copy)),
             value(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID=%1").arg(a)));

    // Of the three rows the original and its copy go; only the second message, which is not in the
    // list, remains.
    unit()->eraseMails({0, a, -1, copy});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS")), b);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVMailItemsUnit::missingRowsAreReported_data()
{
    // Selects the call in the test: 0 moves, 1 copies, 2 erases. The same number also chooses the
    // query and the expected row counts there.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::newRow("move") << 0 << QStringLiteral("Wystąpił błąd podczas przenoszenia.");
    QTest::newRow("copy") << 1 << QStringLiteral("Wystąpił błąd podczas kopiowania.");
    QTest::newRow("erase") << 2 << QStringLiteral("Wystąpił błąd podczas kasowania.");
}

void tst_GVMailItemsUnit::missingRowsAreReported()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    const int kept = store(1, 0, QStringLiteral("zostaje"));
    const int first = store(1, 0, QStringLiteral("pierwsza"));
    // The missing id stands in the middle on purpose: the message before it shows what was
    // committed when the box appears, the one after it shows that the list goes on. The offset of
    // 1000 lies far above the two ids just stored.
    const QList<int> ids{first, kept + 1000, kept};
    // No box while what the list wrote before it waits for its commit: another program already
    // sees the first message done when the box comes.
    const QString done = operation == 0 ? QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND "
                                                         "ID_GV_MAIL_DIR = 5")
                         : operation == 1 ? QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 5 "
                                                           "AND SUBJECT = 'pierwsza' AND ID <> %1")
                                          : QStringLiteral("SELECT 1 - COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1");
    // Each of the three queries gives 1 once the first message is done. For erasing it is 1 - 0 =
    // 1 when the row is gone and 1 - 1 = 0 while it is still there.
    bool toldBeforeCommit = false;
    // Runs at the moment a box would be shown. It looks through a connection of its own, which
    // sees only committed rows.
    GVMessageBox::setResponder([&](const GVMessageBox::Record&) {
        GVOtherProgram other;
        QSqlQuery q(other.db());
        // Once true, the flag stays true, so a later box cannot hide an early one. An open
        // transaction, a failing query or a result other than 1 each count as told too early.
        toldBeforeCommit = toldBeforeCommit || GVAppWindow::isTransactionActive() || !q.exec(done.arg(first)) || !q.next()
                        || q.value(0).toInt() != 1;
        return -1;
    });
    {
        // The responder refers to local variables of this test, so it must be gone before they
        // are. The guard removes it at the end of this block, ahead of any check that may return.
        const auto noResponder = qScopeGuard([] { GVMessageBox::setResponder(nullptr); });
        if (operation == 0)
            unit()->moveMailsToFolder(ids, 5);
        else if (operation == 1)
            unit()->copyMailsToFolder(ids, 5);
        else
            unit()->eraseMails(ids);
    }
    QVERIFY(!toldBeforeCommit);
    // One warning for the missing row; the list goes on with the next id.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, text);
    // Moving puts both existing messages into folder 5 and copying puts two copies there; erasing
    // leaves nothing in it.
    const int expectedIn5 = operation == 2 ? 0 : 2;
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=5")), expectedIn5);
    if (operation == 2)
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
}

void tst_GVMailItemsUnit::templateOfBulkMailingCannotBeDeleted()
{
    const int id = store(6, 1, QStringLiteral("szablon"));
    const int other = store(6, 1, QStringLiteral("inny"));
    // A message may be deleted until a row of GV_MAIL_BULK names it, and again once that row is
    // gone. The second template, which no mailing names, stays deletable throughout.
    QVERIFY(unit()->canDelete(id));
    QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('Promocja', %1)").arg(id)));
    QVERIFY(!unit()->canDelete(id));
    QVERIFY(unit()->canDelete(other));
    QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM GV_MAIL_BULK")));
    QVERIFY(unit()->canDelete(id));
}

void tst_GVMailItemsUnit::accountByAddress()
{
    QSqlQuery q;
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) VALUES (?, ?)")));
    q.addBindValue(m_user);
    q.addBindValue(QStringLiteral("o'brien@przyklad.pl"));
    QVERIFY(q.exec());
    // The newest row has the highest id, above the two accounts added by init.
    const int id = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT"));
    // The apostrophe must reach the query as part of the value. The lookup also depends on the
    // user: the same address under m_user + 1 gives -1.
    QCOMPARE(unit()->getAccount(QStringLiteral("o'brien@przyklad.pl"), m_user), id);
    QCOMPARE(unit()->getAccount(QStringLiteral("o'brien@przyklad.pl"), m_user + 1), -1);
    // Pasted into the SQL text, this address would turn the condition into one that is true for
    // every row; -1 shows it is compared as plain text.
    QCOMPARE(unit()->getAccount(QStringLiteral("' OR ''='"), m_user), -1);
}

void tst_GVMailItemsUnit::slotsRefusedWhenMissing()
{
    QVERIFY(!unit()->setSendSlots(this, SLOT(noSuchSlot(int)), SLOT(onError(int))));
    QVERIFY(!unit()->setDistributeSlots(this, SLOT(onSent(int)), SLOT(noSuchSlot(int))));
    // The first connection failed, so the second was not made; the second failed after the first.
    emit unit()->userMailError(5);
    // This signal arrives although setDistributeSlots returned false: a refusal does not undo the
    // connection already made.
    emit unit()->distributeUserMailSent(6);
    QCOMPARE(errors, QList<int>());
    QCOMPARE(sent, QList<int>{6});
    QVERIFY(unit()->setSendSlots(this, SLOT(onSent(int)), SLOT(onError(int))));
    emit unit()->userMailError(8);
    // Just one entry: the 5 emitted before the connection was made never arrived, and the signal
    // is connected once.
    QCOMPARE(errors, QList<int>{8});
    // The unit outlives this test, so a connection left in place would go on filling the lists
    // during later ones.
    QObject::disconnect(unit(), nullptr, this, nullptr);
}

void tst_GVMailItemsUnit::textFormRoundTrip()
{
    const QString body = QStringLiteral("Zażółć gęślą jaźń\nŁódź, 1 czerwca\n");
    // GEN_ID with a step of 0 reads the Firebird generator without advancing it. The insert must
    // then draw exactly one value: if 41 was read here, the new id is 42.
    const int before = scalar(QStringLiteral("SELECT GEN_ID(GV_MAIL_ITEMS_gen, 0) FROM RDB$DATABASE"));
    const int id = GVMailer::insertMail(m_otherAccount, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                        QStringLiteral("Żółty temat"), QByteArray(), body, true, QString(),
                                        QStringLiteral("ukryty@przyklad.pl"), QDate(2026, 6, 2), QTime(8, 5),
                                        QString(), QStringLiteral("ISO-8859-2"), 5, m_user, 0, 0, 0);
    QCOMPARE(id, before + 1);
    // The body is stored as UTF-8 even though the message names ISO-8859-2 as its encoding.
    QCOMPARE(QString::fromUtf8(value(QStringLiteral("SELECT BODY FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)).toByteArray()),
             body);
    QVERIFY(value(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)).toByteArray().isEmpty());
    // The caller owns the message that createMail returns, and gets null when there is no such
    // row.
    std::unique_ptr<GVMail> mail(unit()->mailer()->createMail(id));
    QVERIFY(mail);
    QCOMPARE(mail->subject(), QStringLiteral("Żółty temat"));
    // Compared without surrounding white space, so the final line break is not part of what must
    // survive.
    QCOMPARE(mail->body().trimmed(), body.trimmed());
    QCOMPARE(mail->bcc(), QStringLiteral("ukryty@przyklad.pl"));
    QCOMPARE(mail->encoding().toUpper(), QStringLiteral("ISO-8859-2"));
    QVERIFY(!unit()->mailer()->createMail(id + 100));
}

void tst_GVMailItemsUnit::rawFormRoundTrip()
{
    GVMail source(QStringLiteral("Ewa <ewa@przyklad.pl>"), QStringLiteral("jan@przyklad.pl"),
                  QStringLiteral("Oferta — październik"), QStringLiteral("Dzień dobry,\nzałączam ofertę.\n"), 1,
                  QStringLiteral("cc@przyklad.pl"), QString());
    const int id = unit()->mailer()->saveMail(&source, 3, m_otherAccount);
    QVERIFY(id > 0);
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT MAIL_DATA, DRAFT, ID_GV_STATUS, ID_GV_PRIORITY, ID_GV_ATTACHEMENT, "
                                  "ID_GV_MAIL_DIR, ID_GV_MAIL_ACCOUNT, SUBJECT, BODY, ID_GV_USERS FROM GV_MAIL_ITEMS WHERE ID=%1")
                       .arg(id)));
    QVERIFY(q.next());
    // MAIL_DATA holds the complete text of the message in the format of qCompress, so unpacking it
    // must give sendData() back byte for byte.
    QCOMPARE(qUncompress(q.value(0).toByteArray()), source.sendData());
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 0);
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toInt(), 0);
    QCOMPARE(q.value(5).toInt(), 3);
    QCOMPARE(q.value(6).toInt(), m_otherAccount);
    QCOMPARE(q.value(7).toString(), QStringLiteral("Oferta — październik"));
    // In the raw form the text lives in MAIL_DATA alone and BODY stays empty, the reverse of
    // textFormRoundTrip.
    QVERIFY(q.value(8).toByteArray().isEmpty());
    QCOMPARE(q.value(9).toInt(), m_user);
    // The raw text wins over whatever the columns say.
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SUBJECT='inny' WHERE ID=%1").arg(id)));
    std::unique_ptr<GVMail> back(unit()->mailer()->createMail(id));
    QVERIFY(back);
    QCOMPARE(back->subject(), QStringLiteral("Oferta — październik"));
    QCOMPARE(back->sendData(), source.sendData());
}

void tst_GVMailItemsUnit::storedFormsReadAsWritten_data()
{
    // MAIL_DATA as rows of every kind hold it, and whether the message's text comes back from it.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("inTransaction");    // written in the open transaction of the application
    const QByteArray small = "From: jan@przyklad.pl\r\nSubject: Kr\xc3\xb3tka\r\n\r\nTre\xc5\x9b\xc4\x87.\r\n";
    // A file's bytes, base64: some megabytes even compressed.
    const QByteArray large = "From: jan@przyklad.pl\r\nSubject: Plik\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                             + GVTestFile::base64Lines(GVTestFile::randomBytes(3 * 1024 * 1024, 3));
    // qCompress puts the unpacked length in front of the data as four bytes, highest first. This
    // replaces them: for 16 the shifts by 24, 16, 8 and 0 give the bytes 0, 0, 0 and 16.
    const auto withLength = [](QByteArray packed, quint32 length) {
        for (int i = 0; i < 4; ++i)
            packed[i] = char(length >> (24 - 8 * i));
        return packed;
    };
    QTest::newRow("fastest level") << small << qCompress(small, 1) << true << false;
    QTest::newRow("default level, large") << large << qCompress(large) << true << false;
    QTest::newRow("best level, large") << large << qCompress(large, 9) << true << false;
    // The header claims 16 bytes for a text of more than four million characters, as base64 turns
    // 3 MiB into 4 MiB before line breaks. The whole text must still come back, so the length
    // cannot be taken as a limit.
    QTest::newRow("length short of the text") << large << withLength(qCompress(large), 16) << true << false;
    QTest::newRow("length zero") << small << withLength(qCompress(small), 0) << true << false;
    // The row is not committed when it is read, so it can be found only from within the
    // transaction that wrote it.
    QTest::newRow("in the open transaction") << large << qCompress(large, 1) << true << true;
    // The header is intact but the packed data stops early. The expected result is no message at
    // all, not the part that could be unpacked.
    QTest::newRow("cut short") << large << qCompress(large).left(200000) << false << false;
    QTest::newRow("not compressed") << small << small << false << false;
}

void tst_GVMailItemsUnit::storedFormsReadAsWritten()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    QFETCH(bool, readable);
    QFETCH(bool, inTransaction);
    // Opened before the row is stored, so that both the insert and the update below are
    // uncommitted when the message is loaded.
    if (inTransaction)
        GVAppWindow::startTransaction();
    const int id = store(1, 0, QStringLiteral("zapisana"));
    QVERIFY(id > 0);
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE GV_MAIL_ITEMS SET MAIL_DATA = ? WHERE ID = ?"));
    q.addBindValue(stored);
    q.addBindValue(id);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    std::unique_ptr<GVMail> mail(unit()->mailer()->loadMailFromData(id));
    // The message is already in memory, so the rollback can come before the comparisons, which
    // return on failure and would leave the transaction open.
    if (inTransaction)
        GVAppWindow::rollbackTransaction();
    QCOMPARE(bool(mail), readable);
    if (mail)
        QVERIFY(mail->sendData() == text);
}

void tst_GVMailItemsUnit::textFormCarriesAttachmentFiles()
{
    const QString path = GVTestEnv::tempPath() + QStringLiteral("/cennik-2026.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Cennik\n");
    // Closing writes out the buffered bytes, so the file is complete before the message is built
    // from it.
    f.close();
    const int id = store(5, 1, QStringLiteral("z załącznikiem"));
    QSqlQuery q;
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (?, ?)")));
    q.addBindValue(id);
    q.addBindValue(path);
    QVERIFY(q.exec());
    // Has to exist before createMail runs, since the signal is sent during that call and a spy
    // records only what comes after it is made.
    QSignalSpy status(unit()->mailer(), &GVMailer::status);
    std::unique_ptr<GVMail> mail(unit()->mailer()->createMail(id));
    QVERIFY(mail);
    // The table row holds only the path; the name of the file must appear in the finished message.
    QVERIFY(mail->sendData().contains("cennik-2026.txt"));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("Zalacznikow : 1"));
}

void tst_GVMailItemsUnit::currentMailFollowsSelection()
{
    GVMailer* mailer = unit()->mailer();
    const int id = store(1, 0, QStringLiteral("bieżąca"));
    mailer->setCurrentMail(id);
    int current = 0;
    QVERIFY(mailer->currentMail(&current));
    QCOMPARE(current, id);
    QCOMPARE(mailer->currentMail()->subject(), QStringLiteral("bieżąca"));
    // A message that is gone leaves no current message, and no crash.
    mailer->setCurrentMail(id + 500);
    // The id is handed out even when no message can be loaded: the pointer is null while current
    // holds id + 500. Callers must therefore test the pointer, not the id.
    QVERIFY(!mailer->currentMail(&current));
    QCOMPARE(current, id + 500);
    mailer->setCurrentMail(-1);
    QVERIFY(!mailer->currentMail());
}

void tst_GVMailItemsUnit::listShowsOwnMessagesOfEveryFolder()
{
    const int inbox = store(1, 0, QStringLiteral("odebrana"));
    const int draft = store(5, 1, QStringLiteral("szkic"));
    // In the same folder as the inbox message but under another user, so the single id expected in
    // the inbox shows that the list is limited to the logged user.
    const int foreign = store(1, 0, QStringLiteral("cudza"), m_user + 50);
    unit()->showFindWindow();
    GVFindWindow* fw = unit()->findWindow();
    QVERIFY(fw);
    GVXDataTable* list = fw->getSelector();
    QVERIFY(list && list->model());
    // Takes the ids from column 0 of the model and sorts them, so that the comparison does not
    // depend on the order of the list.
    auto idsOfList = [list]() {
        QList<int> ids;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            ids << list->model()->index(r, 0).data().toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The list opens on the inbox; the folder pane shows the other folders.
    QCOMPARE(idsOfList(), (QList<int>{inbox}));
    auto* mailList = qobject_cast<GVMailFindWindow*>(fw);
    QVERIFY(mailList);
    mailList->filterSelectorByMailDir(GVMailItemsUnit::Drafts, true);
    QCOMPARE(idsOfList(), (QList<int>{draft}));
    QVERIFY(!idsOfList().contains(foreign));
}

void tst_GVMailItemsUnit::noLoggedUserLoadsNoAccounts()
{
    QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND) "
                                            "VALUES (%1, 'ewa@przyklad.pl', '127.0.0.1:1')").arg(m_user)));
    // The mailer built below finds its accounts while being constructed, so the user has to be
    // changed before that. The stored account belongs to m_user and must not be counted for user
    // 0.
    m_app->setLoggedUserId(0);
    {
        GVMailer mailer;
        QCOMPARE(mailer.accountCount(), 0);
    }
    // Restored for the second half, where the same row now counts, and for later tests, which
    // share this application.
    m_app->setLoggedUserId(m_user);
    GVMailer mailer;
    QCOMPARE(mailer.accountCount(), 1);
}

void tst_GVMailItemsUnit::accountSavedInItsWindowTakesEffect()
{
    GVUnit* accounts = GVAppWindow::getUnit(QStringLiteral("MAIL_ACCOUNT"));
    GVFindWindow* fw = accounts->showFindWindow();
    QVERIFY(fw);
    // Zero although init has added two accounts, because those belong to another user.
    QCOMPARE(unit()->mailer()->accountCount(), 0);
    fw->newObject();
    GVEditWindow* ew = accounts->editWindow();
    QVERIFY(ew);
    const QList<QPair<const char*, const char*>> values{{"MAIL", "ewa@przyklad.pl"},
                                                       {"HOST_NAME_SEND", "127.0.0.1:2525"},
                                                       {"HOST_NAME_RECEIVE", "127.0.0.1:1110"},
                                                       {"USER_NAME_RECEIVE", "ewa"},
                                                       {"PASSWORD_RECEIVE", "Tajne#Haslo7"}};
    for (const auto& v : values) {
        // Input fields are found by object name, made of the table and the column, as in
        // GV_MAIL_ACCOUNT:MAIL.
        auto* edit = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ACCOUNT:") + QLatin1String(v.first));
        QVERIFY2(edit, v.first);
        edit->setFocus();
        edit->insert(QString::fromLatin1(v.second));
    }
    auto* password = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_ACCOUNT:PASSWORD_RECEIVE"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(ew->saveObject());
    // The mailer has the new account at once, under the logged user.
    QCOMPARE(unit()->mailer()->accountCount(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ACCOUNT WHERE ID_GV_USERS=%1 AND PASSWORD_RECEIVE='Tajne#Haslo7'")
                        .arg(m_user)),
             1);
    // Queued before closing, so that a question asked on the way is answered at once; an answer
    // nobody uses is dropped by cleanup.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
    ew->closeNow();
    // The list never shows the password.
    fw->refresh();
    GVXDataTable* list = fw->getSelector();
    QVERIFY(list && list->model());
    // Goes through every cell instead of one known column, so the check still holds when columns
    // are added or reordered.
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        for (int c = 0; c < list->model()->columnCount(); ++c)
            QVERIFY(!list->model()->index(r, c).data().toString().contains(QStringLiteral("Tajne")));
    }
    fw->close();
}

void tst_GVMailItemsUnit::failureBoxEndsWithOneFullStop_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("ending");    // what the box's text ends with
    // Here the box has to add the full stop itself; in the next row the reason brings its own and
    // must not get a second.
    QTest::newRow("reason without a full stop")
        << QStringLiteral("Brak połączenia z serwerem 127.0.0.1:25 (serwer nie działa albo jest nieosiągalny)")
        << QStringLiteral("nieosiągalny).");
    QTest::newRow("reason with its own full stop")
        << QStringLiteral("Serwer 127.0.0.1:25 nie odpowiada: minął czas oczekiwania (60 s).")
        << QStringLiteral("(60 s).");
    // The ellipsis, a single character, counts as an ending too, so nothing is added after it.
    QTest::newRow("reason cut short") << QStringLiteral("Serwer odpowiedział: 554 Odmowa…") << QStringLiteral("Odmowa…");
}

// Every sending and receiving box ends as one sentence, with one full stop.
void tst_GVMailItemsUnit::failureBoxEndsWithOneFullStop()
{
    QFETCH(QString, reason);
    QFETCH(QString, ending);
    // Pairs the opening words of a box with the call that raises it. The methods are called
    // directly, so no mail is sent, and neither -1 nor 12345 belongs to a stored message.
    const struct
    {
        const char* lead;
        std::function<void()> report;
    } boxes[] = {
        {"Wystąpił błąd podczas wysyłania. ", [&] { unit()->onMailSentError(-1, reason); }},
        {"Wystąpił błąd podczas wysyłania. ", [&] { unit()->onDistributeMailSentError(12345, reason); }},
        {"Wystąpił błąd podczas odbierania. ", [&] { unit()->onMailRecvError(-1, reason); }},
    };
    for (const auto& box : boxes) {
        // Cleared in each round, so a size of 1 below means one box for this call alone.
        GVMessageBox::clearHistory();
        box.report();
        QCOMPARE(GVMessageBox::history().size(), 1);
        const QString text = GVMessageBox::last().text;
        // The reason must follow the opening words unchanged and in full, and the text must close
        // with the expected ending and not with two full stops.
        QVERIFY2(text.startsWith(QString::fromUtf8(box.lead) + reason) && text.endsWith(ending)
                     && !text.endsWith(QStringLiteral("..")),
                 qPrintable(text));
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    }
}

// The class with Q_OBJECT is declared in a source file instead of a header, so the code generated
// by moc has to be included here, after the class.
GV_TEST_MAIN(tst_GVMailItemsUnit)
#include "tst_gvmailitemsunit.moc"
