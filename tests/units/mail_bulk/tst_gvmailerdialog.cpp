/*
 * Drives the mailing dialog through its own fields and buttons and compares three records: what
 * the test server received, what the database holds and which message boxes were shown.
 * initTestCase() sets up the application, the server and one shared account; init() writes a new
 * template for each test, and cleanup() frees the dialog opened last. Sending is asynchronous with
 * up to two messages in flight per dialog, so tests wait for done() or a condition before they
 * read results. The shared account must point back at m_server when a test that redirected it
 * ends.
 */
#include "gvappwindow.h"
#include "gvmail_itemsunit.h"
#include "gvmailbulkunit.h"
#include "gvmailerdialog.h"
#include "gvmessagebox.h"
#include "gvotherprogram.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"
#include "gvxcustomforeigncombo.h"
#include "gvxfind.h"
#include "gvxmailingtable.h"
#include "gvxtextedit.h"
#include "gvxtexteditex.h"
#include "mailbulkfixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

#include <functional>
#include <QSqlDatabase>

using namespace MailBulkFixture;

// The mailing dialog against a real SMTP server on 127.0.0.1: what reaches the server, what is
// stored for the mailing and its recipients, and how results, refusals, a second mailing of the
// same message and closing the dialog mid-way are handled.
class tst_GVMailerDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mailingToThreeContractors();
    void rowShownSentOnlyOnceCommitted();
    void refusalRecordedAndSecondMailingSkipsReached();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void allUncheckedStoresMailingOnly();
    void closingMidFlightKeepsResults();
    void freedWhileSendingGivesUpItsHeldMessage();
    void twoDialogsKeepToTheirOwnResults();
    void unlinkedRepresentativeRefusesContactOnly();
    void failuresToldOneBoxAtATime_data();
    void failuresToldOneBoxAtATime();
    void accountDeletedMidMailingSendsNoMore_data();
    void accountDeletedMidMailingSendsNoMore();
    void contactsOfDeletedContractorToldOnce();
    void templateDeletedBeforeSendingToldAfterRollback();

private:
    GVMailBulkUnit* bulkUnit() const;
    GVMailItemsUnit* mailUnit() const;
    // Three contractors: one address without "@", one contractor with two representatives.
    QList<int> threeContractors();
    // Three contractors with two good addresses each.
    QList<int> sixAddresses();
    // Runs statements in one transaction of another program's connection, committed; why not.
    static QString asAnotherProgram(const QStringList& statements);
    GVMailerDialog* openDialog(const QList<int>& contractors, int campaign = -1);
    static void choose(GVMailerDialog* dialog, int mailId, const QString& name);
    static QPushButton* button(GVMailerDialog* dialog, const char* name);
    void useServer(GVTestSmtpServer& server);
    static int count(const QString& sql, const QVariantList& values = {});
    // Sends the mailing; once an address is first recorded as reached, meanwhile(its row) runs,
    // as another program would: "ok", or why not, is returned once the mailing has told its end.
    // The texts of the boxes shown go to texts.
    QString sendWhile(GVMailerDialog* dialog, const std::function<QString(int)>& meanwhile, QStringList* texts);

    GVAppWindow* m_app = nullptr;
    GVTestSmtpServer m_server;
    // The sending account shared by the tests, -1 until initTestCase() has stored it. Tests may
    // redirect it but must not delete it.
    int m_account = -1;
    // The template message of the current test, written anew by init().
    int m_mail = -1;
    // The dialog opened last. A dialog may delete itself after its window closes; the guarded
    // pointer then turns null and cleanup() leaves it alone.
    QPointer<GVMailerDialog> m_dialog;
    int m_serial = 0;
};

GVMailBulkUnit* tst_GVMailerDialog::bulkUnit() const
{
    return qobject_cast<GVMailBulkUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_BULK")));
}

GVMailItemsUnit* tst_GVMailerDialog::mailUnit() const
{
    return qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

// Reads a single integer, which may also be an id or a flag. A failed query or a missing row gives
// 0, so ids read this way are checked to be above 0.
int tst_GVMailerDialog::count(const QString& sql, const QVariantList& values)
{
    return scalar(sql, values).toInt();
}

// Points the shared account at the given server. A failed check in here leaves only this helper;
// the calling test goes on, although it is marked as failed.
void tst_GVMailerDialog::useServer(GVTestSmtpServer& server)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND = ? WHERE ID = ?"));
    q.addBindValue(server.address());
    q.addBindValue(m_account);
    QVERIFY(q.exec());
    // The unit is told after the row has changed, so that it can take up the new host.
    mailUnit()->updateServers();
}

// Gives five rows in the dialog: one for Alfa, three for Beta (its own address and two
// representatives) and one for Gamma. The ids come back in that order, so index 1 is the
// contractor with representatives.
QList<int> tst_GVMailerDialog::threeContractors()
{
    const QString tag = QString::number(++m_serial);
    const int a = contractor(QStringLiteral("Alfa ") + tag);
    email(a, QStringLiteral("alfa%1@x.pl").arg(tag));
    // Has no "@", so the table must leave it out.
    email(a, QStringLiteral("alfa%1.x.pl").arg(tag));
    const int b = contractor(QStringLiteral("Beta ") + tag);
    email(b, QStringLiteral("beta%1@x.pl").arg(tag));
    representative(b, QStringLiteral("Jan"), QStringLiteral("Nowak"), QStringLiteral("jan%1@beta.pl").arg(tag));
    representative(b, QStringLiteral("Ewa"), QStringLiteral("Lis"), QStringLiteral("ewa%1@beta.pl").arg(tag));
    const int c = contractor(QStringLiteral("Gamma ") + tag);
    email(c, QStringLiteral("gamma%1@x.pl").arg(tag));
    return {a, b, c};
}

QList<int> tst_GVMailerDialog::sixAddresses()
{
    const QString tag = QString::number(++m_serial);
    QList<int> out;
    for (const QString& name : {QStringLiteral("Kappa"), QStringLiteral("Lambda"), QStringLiteral("Omega")}) {
        const int c = contractor(name + QLatin1Char(' ') + tag);
        email(c, QStringLiteral("%1%2a@x.pl").arg(name.toLower(), tag));
        email(c, QStringLiteral("%1%2b@x.pl").arg(name.toLower(), tag));
        out << c;
    }
    return out;
}

// Returns an empty string once everything is committed, otherwise the reason. The first statement
// that fails rolls back those before it, so a caller never has half a change to reckon with.
QString tst_GVMailerDialog::asAnotherProgram(const QStringList& statements)
{
    GVOtherProgram other;
    QSqlDatabase& db = other.db();
    if (!db.isOpen() || !db.transaction())
        return QStringLiteral("no connection: ") + db.lastError().text();
    QSqlQuery q(db);
    for (const QString& sql : statements) {
        if (!q.exec(sql)) {
            const QString error = sql + QStringLiteral(": ") + q.lastError().text();
            db.rollback();
            return error;
        }
    }
    // A commit can fail as well; its error is returned, so an empty result means the other
    // connection's work is really stored.
    return db.commit() ? QString() : db.lastError().text();
}

// Returns what meanwhile returned, or a sentence of its own when the mailing does not end in time.
// An empty result means that no address was reached.
QString tst_GVMailerDialog::sendWhile(GVMailerDialog* dialog, const std::function<QString(int)>& meanwhile,
                                      QStringList* texts)
{
    GVXMailingTable* table = dialog->mailingTable();
    QString said;
    // Runs directly inside the table's signal, so meanwhile() finishes before the code that set
    // the cell goes on. An answer that is not empty keeps it from running again; one that is empty
    // would let it run for the next row too, so callbacks return "ok" on success.
    connect(table, &QTableWidget::itemChanged, this, [&](QTableWidgetItem* item) {
        if (said.isEmpty() && item->column() == GVXMailingTable::SentCol && item->text() == QStringLiteral("Wyslane"))
            said = meanwhile(item->row());
    });
    // The connected function holds references to locals of this method, so it has to be cut off on
    // every way out.
    auto disconnectTable = qScopeGuard([&] { disconnect(table, nullptr, this, nullptr); });
    // Created before the click, so that an early signal is not missed.
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    if (!done.wait(30000))
        return QStringLiteral("the mailing did not end");
    // The closing box may come after done(), so it is awaited separately, by its caption.
    if (!QTest::qWaitFor([] { return GVMessageBox::last().caption == QStringLiteral("Wysyłka seryjna"); }, 30000))
        return QStringLiteral("the mailing told no end");
    // Lets queued work run before the history is copied, so that a box too many would be caught in
    // texts.
    QCoreApplication::processEvents();
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        *texts << r.text;
    return said;
}

GVMailerDialog* tst_GVMailerDialog::openDialog(const QList<int>& contractors, int campaign)
{
    // Only the newest dialog is remembered. A test that opens a second one while the first lives
    // must keep and free the first itself.
    m_dialog = bulkUnit()->showMailingDialog(contractors, GVMailBulkUnit::CalledByContractor, campaign);
    return m_dialog;
}

// Fills in the message and the name. A mailId of 0 or less leaves the message unchosen. Choosing a
// message is also what marks the addresses it reached earlier, so tests read those marks only
// after this call.
void tst_GVMailerDialog::choose(GVMailerDialog* dialog, int mailId, const QString& name)
{
    if (mailId > 0) {
        auto* chooser = dialog->dialog()->findChild<GVXFind*>(QStringLiteral("GV_MAIL_BULK:ID_GV_MAIL_ITEMS"));
        chooser->fillCombos(mailId);
    }
    dialog->dialog()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_BULK:NAME"))->setText(name);
}

// Null when the dialog has no button of that name. "pushButton1" is the one that starts sending.
QPushButton* tst_GVMailerDialog::button(GVMailerDialog* dialog, const char* name)
{
    return dialog->dialog()->findChild<QPushButton*>(QString::fromLatin1(name));
}

void tst_GVMailerDialog::initTestCase()
{
    // The database work of the mail threads stays on their own connections.
    GVTestEnv::failOnForeignConnections();
    // Skipping in initTestCase() skips all the tests of the class, as they need the server.
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
    QString error;
    QVERIFY2(startApplication(&m_app, &error), qPrintable(error));
    QVERIFY(bulkUnit());
    QVERIFY(mailUnit());
    // Started before the account is stored, because the account's row carries the server's
    // address.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    m_account = account(QStringLiteral("biuro@firma.pl"), m_server.address());
    QVERIFY(m_account > 0);
    // The unit was loaded before this account existed, so it has to be told of it.
    mailUnit()->updateServers();
}

void tst_GVMailerDialog::init()
{
    // A new message for each run means that no address counts as reached earlier. The subject
    // carries the test's name, by which a received message can be recognised.
    m_mail = templateMail(m_account, QStringLiteral("biuro@firma.pl"),
                          QStringLiteral("Oferta %1").arg(QTest::currentTestFunction()), QStringLiteral("Dzień dobry"));
    QVERIFY(m_mail > 0);
    GVMessageBox::clearHistory();
}

void tst_GVMailerDialog::cleanup()
{
    // Null when the test freed the dialog or the dialog freed itself.
    if (m_dialog)
        delete m_dialog.data();
    // Deferred deletions are run now, so that they do not fall into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_GVMailerDialog::mailingToThreeContractors()
{
    const QList<int> contractors = threeContractors();
    // The server is shared by the tests, so only messages after this count belong to the mailing
    // here.
    const int before = m_server.received().size();
    // The campaign number is passed on to the contacts and is how they are found again below.
    GVMailerDialog* dialog = openDialog(contractors, 77);
    GVXMailingTable* table = dialog->mailingTable();
    QCOMPARE(table->numRows(), 5);
    choose(dialog, m_mail, QStringLiteral("Wiosna"));
    dialog->dialog()->findChild<QCheckBox*>(QStringLiteral("contact"))->click();
    auto* type = dialog->dialog()->findChild<GVXCustomForeignCombo*>(QStringLiteral("type"));
    auto* kind = dialog->dialog()->findChild<GVXCustomForeignCombo*>(QStringLiteral("kind"));
    type->setValue(2);
    kind->setValue(3);
    // The apostrophes would break a statement that pasted the note into its text, so they show
    // that it is stored as typed.
    dialog->dialog()->findChild<GVXTextEditEx*>(QStringLiteral("note"))->getTextEdit()->setPlainText(
        QStringLiteral("Oferta 'wiosenna'"));

    // Never more than two distributions in flight; the third starts only on a result, once that
    // result is recorded: then two are in flight again.
    int most = 0;
    // Sampled at each result, successful or not, which is when a place becomes free and the next
    // message may start.
    auto watch = [&](int) { most = qMax(most, dialog->inFlight()); };
    connect(mailUnit(), &GVMailItemsUnit::distributeUserMailSent, this, watch);
    connect(mailUnit(), &GVMailItemsUnit::distributeUserMailError, this, watch);
    int afterRecord = 0;
    // The count is read through a queued call, after the code that set the cell has run on. Read
    // directly in the signal, it could miss the message that is started once the result is
    // recorded.
    const QMetaObject::Connection recorded = connect(table, &QTableWidget::itemChanged, table, [&](QTableWidgetItem* item) {
        if (item->column() == GVXMailingTable::SentCol && item->text() == QStringLiteral("Wyslane"))
            QMetaObject::invokeMethod(
                table, [&] { afterRecord = qMax(afterRecord, dialog->inFlight()); }, Qt::QueuedConnection);
    });
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    // A box at this point would mean that the mailing was refused; its text is then given as the
    // reason.
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // The first two messages start within the click itself, before any event is processed.
    QCOMPARE(dialog->inFlight(), 2);
    // Row 2 is the third recipient. Its state is still empty, as it has to wait for a free place.
    QCOMPARE(table->text(2, GVXMailingTable::SentCol), QString());
    // Stored before the first result: the mailing and its five recipients, none sent yet.
    const int mailing = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = 'Wiosna'"));
    QVERIFY(mailing > 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 0 "
                                  "AND ID_GV_TO_SEND = 1"), {mailing}), 5);
    QVERIFY(done.wait(30000));
    // The connected functions refer to locals of this test, while the mail unit lives on, so they
    // are cut off here.
    disconnect(mailUnit(), nullptr, this, nullptr);
    disconnect(recorded);
    // Runs the queued samples that are still waiting, before afterRecord is read.
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
    QVERIFY(most <= 2);
    // Five addresses with two in flight leave three to start, so the count must come back to 2
    // after a result.
    QCOMPARE(afterRecord, 2);
    // A finished mailing cannot be sent again from the same dialog.
    QVERIFY(!button(dialog, "pushButton1")->isEnabled());

    QStringList expected;
    for (int row = 0; row < 5; ++row) {
        expected << table->text(row, GVXMailingTable::AddressCol);
        QVERIFY(table->isSent(row));
        QVERIFY(!table->isToSend(row));
        QCOMPARE(table->text(row, GVXMailingTable::SentCol), QStringLiteral("Wyslane"));
    }
    QStringList got;
    const QList<GVTestSmtpServer::Received> received = m_server.received().mid(before);
    for (const GVTestSmtpServer::Received& r : received) {
        // Each address gets a message of its own, so no recipient is named in another's.
        QCOMPARE(r.recipients.size(), 1);
        got << r.recipients.first();
        QVERIFY(r.data.contains("Oferta mailingToThreeContractors"));
    }
    // The order of arrival is not fixed, so both lists are sorted before they are compared.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);

    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_MAIL_ITEMS FROM GV_MAIL_BULK WHERE ID = ?"), {mailing}).toInt(), m_mail);
    QVERIFY(scalar(QStringLiteral("SELECT M_DATE FROM GV_MAIL_BULK WHERE ID = ?"), {mailing}).toDate().isValid());
    QSqlQuery rows;
    // Ordering by id makes the stored rows line up with the table's rows, since recipients are
    // stored from the top row down; the item id compared first confirms it.
    rows.prepare(QStringLiteral("SELECT ID, ADDRESS, ID_GV_SENT, ID_GV_TO_SEND, ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE, "
                                "ID_GV_EMAIL, ID_GV_REPRESENTATIVE_EMAIL FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? "
                                "ORDER BY ID"));
    rows.addBindValue(mailing);
    QVERIFY(rows.exec());
    for (int row = 0; row < 5; ++row) {
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), table->itemId(row));
        QCOMPARE(rows.value(1).toString(), table->text(row, GVXMailingTable::AddressCol));
        QCOMPARE(rows.value(2).toInt(), 1);
        QCOMPARE(rows.value(3).toInt(), 0);
        QCOMPARE(rows.value(4).toInt(), table->contractorId(row));
        QCOMPARE(rows.value(5).toInt(), table->representativeId(row));
        QCOMPARE(rows.value(6).toInt(), table->text(row, GVXMailingTable::EmailIdCol).toInt());
        QCOMPARE(rows.value(7).toInt(), table->text(row, GVXMailingTable::RepresentativeEmailIdCol).toInt());
    }
    // There must be no sixth row: the address without "@" is not stored either.
    QVERIFY(!rows.next());

    // One contact per send, with the note unchanged.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_CAMPAIGN = 77 AND ID_GV_CONTACT_TYPE = 2 "
                                  "AND ID_GV_CONTACT_KIND = 3 AND NOTE = ? AND ID_GV_USERS = ?"),
                 {QStringLiteral("Oferta 'wiosenna'"), GVAppWindow::getLoggedUserId()}),
             5);
    // Index 1 is Beta, which has three addresses. Two contacts name a representative; the one for
    // its own address carries -2 and is not counted.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_CAMPAIGN = 77 AND ID_GV_CONTRACTOR = ? "
                                  "AND ID_GV_REPRESENTATIVE <> -2"), {contractors.at(1)}),
             2);
    // Polled because the closing box may come after done().
    QTRY_COMPARE(GVMessageBox::last().caption, QStringLiteral("Wysyłka seryjna"));
}

// A row shows "Wyslane" only once every other connection reads it as sent: a later mailing of
// the same message, maybe by another user, skips it by that record alone.
void tst_GVMailerDialog::rowShownSentOnlyOnceCommitted()
{
    const QString observer = QStringLiteral("observer");
    // The connection may be removed only when no QSqlDatabase or query uses it any more. The guard
    // therefore sits outside the block that holds them and runs after that block has ended.
    auto drop = qScopeGuard([&] { QSqlDatabase::removeDatabase(observer); });
    {
        // A second connection sees only what the first has committed, so it sees the record just
        // as another user would.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(QSqlDatabase::defaultConnection, observer);
        QVERIFY2(other.open(), qPrintable(other.lastError().text()));
        GVMailerDialog* dialog = openDialog(threeContractors());
        choose(dialog, m_mail, QStringLiteral("Zapisane"));
        GVXMailingTable* table = dialog->mailingTable();
        int shown = 0;
        QStringList early;
        // The query runs inside the signal, at the moment the cell turns to "Wyslane". An address
        // goes to early when its row cannot be read or its flag is not yet 1.
        connect(table, &QTableWidget::itemChanged, this, [&](QTableWidgetItem* item) {
            if (item->column() != GVXMailingTable::SentCol || item->text() != QStringLiteral("Wyslane"))
                return;
            ++shown;
            QSqlQuery q(other);
            q.prepare(QStringLiteral("SELECT ID_GV_SENT FROM GV_MAIL_MITEM WHERE ID = ?"));
            q.addBindValue(table->itemId(item->row()));
            if (!q.exec() || !q.next() || q.value(0).toInt() != 1)
                early << table->text(item->row(), GVXMailingTable::AddressCol);
        });
        QSignalSpy done(dialog, &GVMailerDialog::done);
        button(dialog, "pushButton1")->click();
        QVERIFY(done.wait(30000));
        // Shows that the check ran once for each of the five recipients; an empty list of early
        // ones would mean nothing if it had not run.
        QCOMPARE(shown, 5);
        QVERIFY2(early.isEmpty(), qPrintable(early.join(QLatin1String(", "))));
        // The table must go while the connection and the lists used by its signal handler still
        // exist.
        delete m_dialog.data();
        other.close();
    }
}

void tst_GVMailerDialog::refusalRecordedAndSecondMailingSkipsReached()
{
    const QList<int> contractors = threeContractors();
    // m_serial still holds the tag of the contractors just made, so this is the address of Beta's
    // first representative. It has to be read before another set raises the number.
    const QString refused = QStringLiteral("jan%1@beta.pl").arg(m_serial);
    GVTestSmtpServer refusing;
    QVERIFY2(refusing.start(refused), qPrintable(refusing.errorText()));
    useServer(refusing);

    GVMailerDialog* dialog = openDialog(contractors);
    choose(dialog, m_mail, QStringLiteral("Pierwsza"));
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    QVERIFY(done.wait(30000));
    // Five addresses less the refused one.
    QCOMPARE(refusing.received().size(), 4);
    GVXMailingTable* table = dialog->mailingTable();
    for (int row = 0; row < table->numRows(); ++row) {
        const bool isRefused = table->text(row, GVXMailingTable::AddressCol) == refused;
        QCOMPARE(table->isSent(row), !isRefused);
        // The refused address stays ticked and is recorded as still to be sent, which is what lets
        // the next mailing pick it up.
        QCOMPARE(table->isToSend(row), isRefused);
        QCOMPARE(table->text(row, GVXMailingTable::SentCol), isRefused ? QStringLiteral("Błąd") : QStringLiteral("Wyslane"));
    }
    const int first = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = 'Pierwsza'"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 1 "
                                  "AND ID_GV_TO_SEND = 0"), {first}), 4);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 0 "
                                  "AND ID_GV_TO_SEND = 1 AND ADDRESS = ?"), {first, refused}), 1);
    delete m_dialog.data();

    // The same message again, now through a server that takes everything: only the refused one goes.
    useServer(m_server);
    const int before = m_server.received().size();
    dialog = openDialog(contractors);
    choose(dialog, m_mail, QStringLiteral("Druga"));
    table = dialog->mailingTable();
    // The four addresses reached by the first mailing were unticked when the message was chosen.
    QCOMPARE(table->addressesToSend().values(), QStringList{refused});
    for (int row = 0; row < table->numRows(); ++row) {
        const bool earlier = table->text(row, GVXMailingTable::AddressCol) != refused;
        QCOMPARE(table->text(row, GVXMailingTable::SentEarlierCol),
                 earlier ? QStringLiteral("Wyslane wczesniej") : QString());
    }
    QSignalSpy again(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    QVERIFY(again.wait(30000));
    const QList<GVTestSmtpServer::Received> received = m_server.received().mid(before);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().recipients, QStringList{refused});
    const int second = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = 'Druga'"));
    // Only ticked rows are stored as recipients: one here, although the table shows five.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ?"), {second}), 1);

    // A third mailing finds nobody left to send to.
    delete m_dialog.data();
    dialog = openDialog(contractors);
    choose(dialog, m_mail, QStringLiteral("Trzecia"));
    // Four addresses were reached by the first mailing and the fifth by the second, so none is
    // left.
    QVERIFY(dialog->mailingTable()->addressesToSend().isEmpty());
}

void tst_GVMailerDialog::refusedBeforeSending_data()
{
    QTest::addColumn<bool>("withMessage");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no message") << false << QStringLiteral("Nazwa") << QStringLiteral("Wybierz email.");
    QTest::newRow("no name") << true << QString() << QStringLiteral("Podaj nazwę mailingu.");
    // Three spaces count as no name at all.
    QTest::newRow("blank name") << true << QStringLiteral("   ") << QStringLiteral("Podaj nazwę mailingu.");
}

void tst_GVMailerDialog::refusedBeforeSending()
{
    QFETCH(bool, withMessage);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    // Counted beforehand because other tests leave rows behind; equal counts afterwards show that
    // the refusal stored nothing.
    const int mailings = count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_BULK"));
    const int recipients = count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM"));
    GVMailerDialog* dialog = openDialog(threeContractors());
    // With -1 the message stays unchosen and only the name is filled in.
    choose(dialog, withMessage ? m_mail : -1, name);
    button(dialog, "pushButton1")->click();
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, warning);
    QCOMPARE(dialog->inFlight(), 0);
    // The button stays usable, so the user can fill in what is missing and try again.
    QVERIFY(button(dialog, "pushButton1")->isEnabled());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_BULK")), mailings);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM")), recipients);
}

void tst_GVMailerDialog::allUncheckedStoresMailingOnly()
{
    GVMailerDialog* dialog = openDialog(threeContractors());
    choose(dialog, m_mail, QStringLiteral("Pusta"));
    // Unticks all rows before the send button is pressed.
    button(dialog, "unMarkAll")->click();
    QVERIFY(dialog->mailingTable()->addressesToSend().isEmpty());
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    QCOMPARE(dialog->inFlight(), 0);
    const int mailing = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = 'Pusta'"));
    QVERIFY(mailing > 0);
    // The mailing itself is stored, but an unticked row gets no recipient record.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ?"), {mailing}), 0);
    // Told, not left without a word.
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Nie zaznaczono żadnego adresu do wysłania. Nic nie zostało wysłane."));
    QCoreApplication::processEvents();
    // Nothing was sent, so done() must not come; the events are processed first in case it was
    // queued.
    QCOMPARE(done.count(), 0);
    // Check boxes still follow the mark buttons once the table is read-only.
    button(dialog, "markAll")->click();
    // Marking changes only the ticks: five addresses are chosen again, yet nothing starts to send.
    QCOMPARE(dialog->mailingTable()->addressesToSend().size(), 5);
    QCOMPARE(dialog->inFlight(), 0);
}

void tst_GVMailerDialog::closingMidFlightKeepsResults()
{
    const int before = m_server.received().size();
    GVMailerDialog* dialog = openDialog(threeContractors());
    choose(dialog, m_mail, QStringLiteral("Przerwana"));
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    QCOMPARE(dialog->inFlight(), 2);
    // The id is read while the dialog lives, as the results are checked after it has gone.
    const int mailing = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = 'Przerwana'"));
    QPointer<QDialog> window = dialog->dialog();
    window->close();
    // The window goes at once; the object waits for the two results in flight, then goes too.
    QTRY_VERIFY(!window || !window->isVisible());
    // The guarded pointer turns null when the dialog object deletes itself, which is the only sign
    // that it has finished.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 30000);
    // The end is still signalled, once, before the object goes; the spy keeps its count
    // afterwards.
    QCOMPARE(done.count(), 1);
    QVERIFY(window.isNull());
    // Only the two messages already in flight are finished. The other three of the five never
    // start and stay recorded as to be sent.
    QCOMPARE(m_server.received().size() - before, 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 1 "
                                  "AND ID_GV_TO_SEND = 0"), {mailing}), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 0 "
                                  "AND ID_GV_TO_SEND = 1"), {mailing}), 3);
    // A dialog opened afterwards does not stumble over results meant for the closed one.
    GVMailerDialog* next = openDialog(threeContractors());
    QCOMPARE(next->inFlight(), 0);
}

// A dialog freed while it sends: the message it holds at the server, whose result it could no
// longer record, never goes (it stays to be sent), no failure is told of it, and the account's
// client goes on with the next mailing.
void tst_GVMailerDialog::freedWhileSendingGivesUpItsHeldMessage()
{
    const int before = m_server.received().size();
    GVMailerDialog* dialog = openDialog(threeContractors());
    choose(dialog, m_mail, QStringLiteral("Zwolniona"));
    button(dialog, "pushButton1")->click();
    QCOMPARE(dialog->inFlight(), 2);
    // Read before the dialog is gone. The address carries this set's tag, so the next dialog does
    // not send to it.
    const QString first = dialog->mailingTable()->text(0, GVXMailingTable::AddressCol);
    // Unlike closing the window, this frees the object at once, with two messages still in flight.
    delete m_dialog.data();

    GVMailerDialog* next = openDialog(threeContractors());
    choose(next, m_mail, QStringLiteral("Po zwolnionej"));
    QSignalSpy done(next, &GVMailerDialog::done);
    button(next, "pushButton1")->click();
    // The next mailing uses the same account, so it ends only if the given-up message does not
    // block the account's client.
    QVERIFY(done.wait(30000));
    for (int row = 0; row < next->mailingTable()->numRows(); ++row)
        QVERIFY(next->mailingTable()->isSent(row));
    QStringList got;
    for (const GVTestSmtpServer::Received& r : m_server.received().mid(before))
        got << r.recipients;
    // One of the two messages in flight still arrives and the held one does not: 1 + 5 = 6 in all.
    QCOMPARE(got.size(), 1 + next->mailingTable()->numRows());
    // The one that arrived is for the first row, and it came once.
    QCOMPARE(got.count(first), 1);
    // Failures are told under the caption "Uwaga", so a box with that caption would mean that the
    // given-up message was reported.
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY2(r.caption != QStringLiteral("Uwaga"), qPrintable(r.text));
}

void tst_GVMailerDialog::twoDialogsKeepToTheirOwnResults()
{
    // Both dialogs hear every distribution result; each must act on its own transactions only.
    QPointer<GVMailerDialog> first = openDialog(threeContractors());
    choose(first, m_mail, QStringLiteral("Pierwszy z dwóch"));
    QPointer<GVMailerDialog> second = openDialog(threeContractors());
    choose(second, m_mail, QStringLiteral("Drugi z dwóch"));
    int most = 0;
    auto watch = [&](int) {
        // Either pointer may already be null when a result arrives, hence the fallback to 0.
        most = qMax(most, qMax(first ? first->inFlight() : 0, second ? second->inFlight() : 0));
    };
    connect(mailUnit(), &GVMailItemsUnit::distributeUserMailSent, this, watch);
    connect(mailUnit(), &GVMailItemsUnit::distributeUserMailError, this, watch);
    QSignalSpy firstDone(first.data(), &GVMailerDialog::done);
    QSignalSpy secondDone(second.data(), &GVMailerDialog::done);
    button(first, "pushButton1")->click();
    button(second, "pushButton1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(firstDone.count() == 1 && secondDone.count() == 1, 30000);
    disconnect(mailUnit(), nullptr, this, nullptr);
    // The limit of two holds for each dialog on its own; the larger of the two counts is taken,
    // not their sum.
    QCOMPARE(most, 2);
    for (GVMailerDialog* dialog : {first.data(), second.data()}) {
        for (int row = 0; row < dialog->mailingTable()->numRows(); ++row)
            QVERIFY(dialog->mailingTable()->isSent(row));
    }
    // Both names end in "z dwóch", so one pattern counts both mailings: 5 + 5 = 10 recipients
    // reached.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM M JOIN GV_MAIL_BULK B ON B.ID = M.ID_GV_MAIL_BULK "
                                  "WHERE B.NAME LIKE '%z dwóch' AND M.ID_GV_SENT = 1")),
             10);
    // cleanup() frees only the second dialog, the one m_dialog holds.
    delete first.data();
}

void tst_GVMailerDialog::unlinkedRepresentativeRefusesContactOnly()
{
    const QString tag = QString::number(++m_serial);
    const int k = contractor(QStringLiteral("Delta ") + tag);
    const int repr = representative(k, QStringLiteral("Adam"), QStringLiteral("Mały"), QStringLiteral("adam%1@d.pl").arg(tag));
    GVMailerDialog* dialog = openDialog({k}, 5);
    QCOMPARE(dialog->mailingTable()->numRows(), 1);
    QSqlQuery unlink;
    // The link is removed after the table was filled, so the row still names a representative who
    // no longer belongs to the contractor.
    QVERIFY(unlink.exec(QStringLiteral("DELETE FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_REPRESENTATIVE = %1").arg(repr)));
    choose(dialog, m_mail, QStringLiteral("Delta"));
    dialog->dialog()->findChild<QCheckBox*>(QStringLiteral("contact"))->click();
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    QVERIFY(done.wait(30000));
    QVERIFY(dialog->mailingTable()->isSent(0));
    // Searches the whole history, because the closing box may come after the warning and would
    // then be the last one.
    auto warned = []() {
        for (const GVMessageBox::Record& r : GVMessageBox::history())
            if (r.caption == QStringLiteral("Uwaga") && r.text == QStringLiteral("Nie udało się stworzyc kontaktu."))
                return true;
        return false;
    };
    QTRY_VERIFY(warned());
    // The contact is refused, while the message itself counts as sent, as the next check shows.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_REPRESENTATIVE = ?"), {repr}), 0);
    QCOMPARE(count(QStringLiteral("SELECT ID_GV_SENT FROM GV_MAIL_MITEM WHERE ADDRESS = ?"),
                   {QStringLiteral("adam%1@d.pl").arg(tag)}),
             1);
}

void tst_GVMailerDialog::failuresToldOneBoxAtATime_data()
{
    QTest::addColumn<QString>("answer");   // to every question whether the mailing goes on
    QTest::addColumn<QString>("host");     // the account's SMTP server
    // The account is pointed at an address where the server counts as down, so each attempt to
    // send fails.
    QTest::newRow("server down, go on") << QStringLiteral("Kontynuuj") << QStringLiteral("127.0.0.1:1");
    QTest::newRow("server down, stop") << QStringLiteral("Przerwij wysyłkę") << QStringLiteral("127.0.0.1:1");
    // The empty host selects the other kind of failure: the template is changed instead of the
    // account's server.
    QTest::newRow("account not loaded, go on") << QStringLiteral("Kontynuuj") << QString();
}

// The user reads each box for a while, results arriving meanwhile: never a box inside a box,
// and stopping from the box starts nothing more.
void tst_GVMailerDialog::failuresToldOneBoxAtATime()
{
    QFETCH(QString, answer);
    QFETCH(QString, host);
    QSqlQuery q;
    if (host.isEmpty()) {
        // An account of someone else: the template names an account the user has not loaded.
        QVERIFY(q.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = -7 WHERE ID = %1").arg(m_mail)));
    } else {
        q.prepare(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND = ? WHERE ID = ?"));
        q.addBindValue(host);
        q.addBindValue(m_account);
        QVERIFY(q.exec());
        mailUnit()->updateServers();
    }
    // Puts the shared account back on the working server on every way out, also after a failed
    // check.
    auto restore = qScopeGuard([this] { useServer(m_server); });
    int depth = 0;
    int deepest = 0;
    QStringList texts;
    // Answers the boxes in place of a user. qWait() processes events, so results keep arriving
    // while the box counts as open; a second box opened meanwhile would raise depth to 2 and show
    // in deepest.
    GVMessageBox::setResponder([&](const GVMessageBox::Record& box) {
        texts << box.text;
        deepest = qMax(deepest, ++depth);
        QTest::qWait(400);
        --depth;
        // Gives the index of the wanted button if the box has it, else that of the first one. The
        // closing box, which does not ask whether to go on, is answered that way.
        return box.buttons.indexOf(box.buttons.contains(answer) ? answer : box.buttons.value(0));
    });
    // The responder refers to locals of this test, so it is removed when the test ends.
    auto noResponder = qScopeGuard([] { GVMessageBox::setResponder(nullptr); });

    GVMailerDialog* dialog = openDialog(threeContractors());
    choose(dialog, m_mail, QStringLiteral("Awaria"));
    QSignalSpy done(dialog, &GVMailerDialog::done);
    button(dialog, "pushButton1")->click();
    const int mailing = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = 'Awaria'"));
    // done() can arrive while a box is still open, so the test waits until that box has been
    // answered too.
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 && depth == 0, 60000);
    // Gives a late or repeated box time to appear before the boxes are counted.
    QTest::qWait(500);
    QCOMPARE(deepest, 1);
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.first().startsWith(QStringLiteral("Nie udało się wysłać wiadomości:\n")), qPrintable(texts.first()));
    // Every box names the addresses it tells of.
    QVERIFY2(texts.first().contains(QStringLiteral("@")), qPrintable(texts.first()));
    // No recipient may be recorded as reached, whichever answer was given.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 1"),
                   {mailing}), 0);
    if (answer == QLatin1String("Przerwij wysyłkę")) {
        // Only the two started before the first failure was told; the rest never started.
        int failed = 0;
        int stopped = 0;
        for (int row = 0; row < dialog->mailingTable()->numRows(); ++row) {
            const QString state = dialog->mailingTable()->text(row, GVXMailingTable::SentCol);
            // Each comparison adds 1 when it holds and 0 otherwise.
            failed += state == QStringLiteral("Błąd");
            stopped += state == QStringLiteral("Przerwano");
        }
        // Two messages were in flight at the first failure and both fail; the three still waiting
        // are marked as stopped, which makes up the five.
        QCOMPARE(failed, 2);
        QCOMPARE(stopped, 3);
        QCOMPARE(dialog->inFlight(), 0);
    }
    // Failed and stopped addresses alike stay to be sent, so a later mailing can still reach them.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_TO_SEND = 1"),
                   {mailing}), 5);
    // The closing count is of the addresses chosen, also those a stop left unsent.
    QCOMPARE(texts.last(), QStringLiteral("Wysyłka zakończona. Wysłano 0 z 5 wiadomości."));
}

void tst_GVMailerDialog::accountDeletedMidMailingSendsNoMore_data()
{
    QTest::addColumn<bool>("moved");    // the template moved to another account, else an older row
    QTest::newRow("template moved off the account, account deleted") << true;
    QTest::newRow("older row naming the account, account deleted") << false;
}

// Another program deletes the template's account once the first address is reached: it moves the
// template to another account first, or the template is an older database's row whose reference
// the database does not check. The addresses left never reach the server; one box says so, the
// closing count is true, and nothing is stored naming the account.
void tst_GVMailerDialog::accountDeletedMidMailingSendsNoMore()
{
    QFETCH(bool, moved);
    // An account of its own, because it gets deleted here; the shared one is needed by the other
    // tests.
    const int account = MailBulkFixture::account(QStringLiteral("dzial@firma.pl"), m_server.address());
    QVERIFY(account > 0);
    const int mail = templateMail(account, QStringLiteral("dzial@firma.pl"), QTest::currentDataTag(),
                                  QStringLiteral("Dzień dobry"));
    QVERIFY(mail > 0);
    // Done for this one template only. It must come before the mailing, since the account is
    // deleted while the template still names it.
    if (!moved)
        QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"),
                                                 QStringLiteral("ID = %1").arg(mail)));
    mailUnit()->updateServers();
    const int before = m_server.received().size();
    // Different for each data row, so that the contacts counted at the end belong to this run
    // alone.
    const int campaign = moved ? 4242 : 4243;
    GVMailerDialog* dialog = openDialog(sixAddresses(), campaign);
    GVXMailingTable* table = dialog->mailingTable();
    QCOMPARE(table->numRows(), 6);
    choose(dialog, mail, QStringLiteral("Konto usunięte"));
    dialog->dialog()->findChild<QCheckBox*>(QStringLiteral("contact"))->click();
    dialog->dialog()->findChild<GVXCustomForeignCombo*>(QStringLiteral("type"))->setValue(2);
    dialog->dialog()->findChild<GVXCustomForeignCombo*>(QStringLiteral("kind"))->setValue(3);
    // Deleted as soon as the first address is recorded as reached, before anything else goes.
    QStringList texts;
    const QString deleted = sendWhile(dialog, [&](int) {
        QStringList statements;
        // The template is moved before the account is deleted, and both happen in one transaction.
        if (moved)
            statements << QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = %1 WHERE ID = %2").arg(m_account).arg(mail);
        statements << QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(account);
        const QString error = asAnotherProgram(statements);
        return error.isEmpty() ? QStringLiteral("ok") : error;
    }, &texts);
    // Any other text is the reason why the deletion failed or the mailing did not end, and the
    // comparison prints it.
    QCOMPARE(deleted, QStringLiteral("ok"));

    // One message went; the rest were told of once, and the count says so.
    QCOMPARE(m_server.received().size() - before, 1);
    QCOMPARE(texts,
             (QStringList{QStringLiteral("Konto pocztowe, z którego wysyłana jest wiadomość, zostało usunięte. Wysyłka "
                                         "została przerwana: pozostałe wiadomości nie zostały wysłane, a ich adresy "
                                         "pozostają do wysłania."),
                          QStringLiteral("Wysyłka zakończona. Wysłano 1 z 6 wiadomości.")}));
    int sent = 0;
    for (int row = 0; row < table->numRows(); ++row) {
        sent += table->isSent(row);
        // The two flags stay opposite: an address that was not reached remains ticked.
        QCOMPARE(table->isToSend(row), !table->isSent(row));
    }
    QCOMPARE(sent, 1);
    const int mailing = count(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_BULK WHERE NAME = ?"),
                              {QStringLiteral("Konto usunięte")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 1 "
                                  "AND ID_GV_TO_SEND = 0"), {mailing}), 1);
    // One reached and five left make up the six recipients stored at the start.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 0 "
                                  "AND ID_GV_TO_SEND = 1"), {mailing}), 5);
    // A contact for the address reached only; no message row names the account but the template.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_CAMPAIGN = ?"), {campaign}), 1);
    // The template is excluded because in the unmoved case it still names the deleted account.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_ACCOUNT = ? AND ID <> ?"),
                   {account, mail}),
             0);
}

// Another program deletes a contractor while a mailing with contacts reaches its addresses: they
// still get the message (the table holds them), their contacts cannot be recorded, and the closing
// box says so once, in Polish; the count is true and no other box is shown.
void tst_GVMailerDialog::contactsOfDeletedContractorToldOnce()
{
    GVMailerDialog* dialog = openDialog(sixAddresses(), 4343);
    GVXMailingTable* table = dialog->mailingTable();
    QCOMPARE(table->numRows(), 6);
    choose(dialog, m_mail, QStringLiteral("Kontrahent usunięty"));
    dialog->dialog()->findChild<QCheckBox*>(QStringLiteral("contact"))->click();
    dialog->dialog()->findChild<GVXCustomForeignCombo*>(QStringLiteral("type"))->setValue(2);
    dialog->dialog()->findChild<GVXCustomForeignCombo*>(QStringLiteral("kind"))->setValue(3);
    // The contractor of the last row is chosen because sending starts from the top, so its
    // addresses are still waiting when the first one is recorded.
    const int victim = table->contractorId(table->numRows() - 1);
    QStringList victimAddresses;
    for (int row = 0; row < table->numRows(); ++row) {
        if (table->contractorId(row) == victim)
            victimAddresses << table->text(row, GVXMailingTable::AddressCol);
    }
    // Both addresses must be in the list, as the closing text below names them together.
    QCOMPARE(victimAddresses.size(), 2);
    QStringList texts;
    const QString deleted = sendWhile(dialog, [&](int row) {
        // None of its addresses has been reached yet.
        if (table->contractorId(row) == victim)
            return QStringLiteral("its address went first");
        const QString error = asAnotherProgram({QStringLiteral("DELETE FROM GV_CONTRACTOR WHERE ID = %1").arg(victim)});
        return error.isEmpty() ? QStringLiteral("ok") : error;
    }, &texts);
    QCOMPARE(deleted, QStringLiteral("ok"));
    // The whole list of boxes is compared, so a separate box for each missing contact would fail
    // here.
    QCOMPARE(texts, QStringList{QStringLiteral("Wysyłka zakończona. Wysłano 6 z 6 wiadomości.\n\nNie zapisano "
                                               "kontaktu z adresatami: %1 – kontrahent albo przedstawiciel został w "
                                               "międzyczasie usunięty.")
                                    .arg(victimAddresses.join(QLatin1String(", ")))});
    for (int row = 0; row < table->numRows(); ++row)
        QVERIFY(table->isSent(row));
    // Six messages went, two of them to the deleted contractor, which leaves four contacts.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_CAMPAIGN = 4343")), 4);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_CONTRACTOR = ?"), {victim}), 0);
}

// The chosen message deleted by another program before "Wyślij": nothing is stored or sent, the
// user is told in Polish, and no box is shown while the mailing's transaction is open.
void tst_GVMailerDialog::templateDeletedBeforeSendingToldAfterRollback()
{
    const int mail = templateMail(m_account, QStringLiteral("biuro@firma.pl"), QStringLiteral("Do usunięcia"),
                                  QStringLiteral("Dzień dobry"));
    QVERIFY(mail > 0);
    const int mailings = count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_BULK"));
    const int before = m_server.received().size();
    GVMailerDialog* dialog = openDialog(sixAddresses());
    choose(dialog, mail, QStringLiteral("Bez szablonu"));
    // The message is deleted after it was chosen, so the dialog still holds its id when the
    // mailing is to be stored.
    QCOMPARE(asAnotherProgram({QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = %1").arg(mail)}), QString());
    QStringList inTransaction;
    // Runs at the moment a box is shown, so it sees whether a transaction is open just then. Such
    // a box would keep the transaction open for as long as the user reads it. The answer -1 picks
    // no button.
    GVMessageBox::setResponder([&](const GVMessageBox::Record& box) {
        if (GVAppWindow::isTransactionActive())
            inTransaction << box.text;
        return -1;
    });
    auto noResponder = qScopeGuard([] { GVMessageBox::setResponder(nullptr); });
    button(dialog, "pushButton1")->click();
    QVERIFY2(inTransaction.isEmpty(), qPrintable(inTransaction.join(QLatin1Char('\n'))));
    QVERIFY(!GVMessageBox::history().isEmpty());
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie udało się zapisać mailingu. Nic nie zostało wysłane."));
    // Fragments of a raw database error, such as constraint or table names, must not appear in any
    // box.
    for (const GVMessageBox::Record& r : GVMessageBox::history()) {
        for (const char* raw : {"FOREIGN", "violation", "GV_", "REF_"})
            QVERIFY2(!r.text.contains(QLatin1String(raw), Qt::CaseInsensitive), qPrintable(r.text));
    }
    QCOMPARE(dialog->inFlight(), 0);
    // The failed mailing leaves no row behind, and the server has received nothing new.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_BULK")), mailings);
    QCOMPARE(m_server.received().size(), before);
}

GV_TEST_MAIN(tst_GVMailerDialog)
#include "tst_gvmailerdialog.moc"
