#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmailparts.h"
#include "gvmaileditwindow.h"
#include "gvmailtesting.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestdeepmessage.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvtestpop3server.h"
#include "gvtestscriptedsmtpserver.h"
#include "gvtestsmtpserver.h"
#include "gvotherprogram.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "gvxfindcombobox.h"
#include "ledgerhost.h"

#include <QComboBox>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>

// Sending, receiving and distributing through the mail unit against real servers on 127.0.0.1:
// what the servers got, what the database holds afterwards and which results the callers heard.
class tst_GVMailer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void distributionIdsAndOneSessionPerAddress();
    void distributionRefusedByServer();
    void distributionWithoutAccountOrMessageReportsError_data();
    void distributionWithoutAccountOrMessageReportsError();
    void templateReadOnceWhileDistributing_data();
    void templateReadOnceWhileDistributing();
    void writtenMessageSentAndMovedToSent();
    void outboxDrainsOnceDespiteRepeatedSend();
    void outboxDrainsWithOneTransactionPerMessage();
    void progressToldMessageByMessage();
    void messageWrittenAsPassEndsGoesToo();
    void unfiledCopyHoldsOnlyItsMessage();
    void sentCopyOutlivesRolledBackSave();
    void sentMessagesTakeTheirAttachmentRows();
    void markHeldAtExitIsWrittenAsTheProgramEnds();
    void endWhileServerAnswersSendsNothingTwice_data();
    void endWhileServerAnswersSendsNothingTwice();
    void sentMarkOfEarlierRoundBecomesSentCopy_data();
    void sentMarkOfEarlierRoundBecomesSentCopy();
    void twoProgramsSendEachMessageOnce();
    void claimOfProgramGoneIsTakenAgain();
    void failingServerEndsPassWithOneWarning_data();
    void failingServerEndsPassWithOneWarning();
    void sessionBrokenMidPassEndsItWithOneWarning_data();
    void sessionBrokenMidPassEndsItWithOneWarning();
    void missingAttachmentKeepsMessage_data();
    void missingAttachmentKeepsMessage();
    void refusedRecipientStaysInOutbox_data();
    void refusedRecipientStaysInOutbox();
    void userWithoutAccountKeepsOutbox();
    void messageWithoutAccountRefusedOnce_data();
    void messageWithoutAccountRefusedOnce();
    void distributionOfTemplateWithoutAccount_data();
    void distributionOfTemplateWithoutAccount();
    void accountDeletedWhileDistributingSendsNoMore_data();
    void accountDeletedWhileDistributingSendsNoMore();
    void badStoredAddressNeverSent_data();
    void badStoredAddressNeverSent();
    void receivedMessagesLandInInbox();
    void hostileMessagesStoredWhole();
    void largeMessagesAmongSmallStoredOnce();
    void deepMessagesReceivedWhole();
    void failedStoreKeepsMessageOnServer_data();
    void failedStoreKeepsMessageOnServer();
    void receivedMailOutlivesRolledBackSave();

private:
    GVMailItemsUnit* unit() const;
    int addAccount(int smtpPort, int pop3Port = 1, const QString& password = QString());
    int outboxMessage(int account, const QString& rcpt, const QString& subject, const QString& cc = QString());
    static bool attachFile(int mailId, const QString& path);
    static int scalar(const QString& sql);
    static QStringList column(const QString& sql);
    static bool waitFor(const std::function<bool()>& done, int ms = 30000);
    // A send pass that fails: it ends with one warning (failed spies mailSentError).
    void passWithOneWarning(QSignalSpy& failed);

    GVAppWindow* m_app = nullptr;
    int m_user = 0;
};

GVMailItemsUnit* tst_GVMailer::unit() const
{
    return qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
}

int tst_GVMailer::scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return -999;
    return q.value(0).toInt();
}

QStringList tst_GVMailer::column(const QString& sql)
{
    QStringList out;
    QSqlQuery q;
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool tst_GVMailer::waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void tst_GVMailer::passWithOneWarning(QSignalSpy& failed)
{
    const qsizetype before = failed.size();
    unit()->onSend();
    QVERIFY(waitFor([&] { return failed.size() > before && !unit()->mailer()->isSending(); }));
    // A little more time for a second warning that would come late.
    QTest::qWait(300);
    QCOMPARE(failed.size(), before + 1);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY(GVMessageBox::last().text.startsWith(QStringLiteral("Wystąpił błąd podczas wysyłania. ")));
}

int tst_GVMailer::addAccount(int smtpPort, int pop3Port, const QString& password)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                             "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) "
                             "VALUES (?, 'ewa@przyklad.pl', ?, ?, 'ewa', ?, 1)"));
    q.addBindValue(m_user);
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(smtpPort));
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(pop3Port));
    q.addBindValue(password);
    if (!q.exec())
        return -1;
    const int id = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT"));
    unit()->updateServers();
    return id;
}

int tst_GVMailer::outboxMessage(int account, const QString& rcpt, const QString& subject, const QString& cc)
{
    return GVMailer::insertMail(account, QStringLiteral("ewa@przyklad.pl"), rcpt, subject, QByteArray(),
                                QStringLiteral("Treść: ") + subject, true, cc, QString(), QDate::currentDate(),
                                QTime::currentTime(), QString(), QString(), GVMailItemsUnit::Outbox, m_user, 0, 0, 0);
}

bool tst_GVMailer::attachFile(int mailId, const QString& path)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (?, ?)"));
    q.addBindValue(mailId);
    q.addBindValue(path);
    return q.exec();
}

void tst_GVMailer::initTestCase()
{
    // The database work of the mail threads stays on their own connections.
    GVTestEnv::failOnForeignConnections();
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(unit());
}

void tst_GVMailer::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVMailer::init()
{
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
}

void tst_GVMailer::cleanup()
{
    // A send pass still under way writes outbox rows on its own connection: the rows go after it.
    QTRY_VERIFY2_WITH_TIMEOUT(!unit()->mailer()->isSending(), "the send pass did not end", 60000);
    QString error;
    const bool emptied = GVTestDatabase::emptyTables({QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_ATTACHEMENT"),
                                                      QStringLiteral("GV_MAIL_ACCOUNT"), QStringLiteral("GV_MAIL_SENDER")},
                                                     &error);
    unit()->updateServers();
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(emptied, qPrintable(error));
}

// First in the run: the process's first distribution has transaction id 0.
void tst_GVMailer::distributionIdsAndOneSessionPerAddress()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int mail = GVMailer::insertMail(account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("szablon@przyklad.pl"),
                                          QStringLiteral("Promocja"), QByteArray(), QStringLiteral("Rabat 10%"), true,
                                          QStringLiteral("kopia@przyklad.pl"), QString(), QDate::currentDate(),
                                          QTime::currentTime(), QString(), QString(), GVMailItemsUnit::Templates,
                                          m_user, 0, 0, 0);
    QVERIFY(mail > 0);
    QSignalSpy sent(unit(), &GVMailItemsUnit::distributeUserMailSent);
    QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
    const int rows = scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS"));
    QCOMPARE(unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail), 0);
    QCOMPARE(unit()->distributeMail(QStringLiteral("jan@przyklad.pl"), mail), 1);
    QCOMPARE(unit()->distributeMail(QStringLiteral("nikt@przyklad.pl"), -5), 2);
    QVERIFY(waitFor([&] { return sent.size() + failed.size() >= 3; }));
    QList<int> sentIds;
    for (const auto& args : sent)
        sentIds << args.first().toInt();
    std::sort(sentIds.begin(), sentIds.end());
    QCOMPARE(sentIds, (QList<int>{0, 1}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toInt(), 2);

    const QList<GVTestSmtpServer::Received> got = server.received();
    QCOMPARE(got.size(), 2);
    for (const auto& r : got) {
        QCOMPARE(r.recipients.size(), 2);
        QVERIFY(r.recipients.contains(QStringLiteral("kopia@przyklad.pl")));
        QVERIFY(!r.data.contains("szablon@przyklad.pl"));
    }
    QVERIFY(got[0].recipients.contains(QStringLiteral("anna@przyklad.pl"))
            != got[1].recipients.contains(QStringLiteral("anna@przyklad.pl")));
    // Nothing stored by a distribution.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), rows);
}

void tst_GVMailer::distributionRefusedByServer()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(QStringLiteral("nieznany@przyklad.pl")), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int mail = outboxMessage(account, QStringLiteral("szablon@przyklad.pl"), QStringLiteral("Promocja"));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=6 WHERE ID=%1").arg(mail)));
    QSignalSpy sent(unit(), &GVMailItemsUnit::distributeUserMailSent);
    QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
    const int refused = unit()->distributeMail(QStringLiteral("nieznany@przyklad.pl"), mail);
    const int accepted = unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail);
    QVERIFY(waitFor([&] { return sent.size() + failed.size() >= 2; }));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toInt(), refused);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().first().toInt(), accepted);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY(GVMessageBox::last().text.contains(QStringLiteral("nieznany@przyklad.pl")));
    QCOMPARE(server.received().size(), 1);
}

void tst_GVMailer::distributionWithoutAccountOrMessageReportsError_data()
{
    QTest::addColumn<bool>("withMessage");
    QTest::newRow("account not loaded") << true;
    QTest::newRow("no such message") << false;
}

void tst_GVMailer::distributionWithoutAccountOrMessageReportsError()
{
    QFETCH(bool, withMessage);
    // An account this program has not loaded: another user's.
    const int foreign = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) "
                                                              "VALUES (%1, 'obcy@przyklad.pl')")
                                                   .arg(m_user + 1000));
    QVERIFY(foreign > 0);
    const int mail = withMessage ? outboxMessage(foreign, QStringLiteral("x@przyklad.pl"), QStringLiteral("t")) : 987654;
    if (withMessage) {
        QVERIFY(mail > 0);
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=6 WHERE ID=%1").arg(mail)));
    }
    QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
    const int id = unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail);
    // Reported later, once the caller holds the id.
    QCOMPARE(failed.size(), 0);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toInt(), id);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY(GVMessageBox::last().text.startsWith(QStringLiteral("Wystąpił błąd podczas wysyłania. ")));
    QCOMPARE(unit()->distributionError(id), withMessage ? QStringLiteral("Skonfiguruj konto pocztowe")
                                                        : QStringLiteral("Brak wiadomości do wysłania"));
    QVERIFY(!unit()->distributionAccountGone(id));
}

void tst_GVMailer::templateReadOnceWhileDistributing_data()
{
    QTest::addColumn<bool>("savedAgain");   // the change is saved through the program
    QTest::newRow("changed outside the program") << false;
    QTest::newRow("saved again in the program") << true;
}

// A mailing reads its template once, not once per address: while distributions of it are in
// flight, later ones send what the first one read, unless the program saved the message again.
void tst_GVMailer::templateReadOnceWhileDistributing()
{
    QFETCH(bool, savedAgain);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int mail = GVMailer::insertMail(account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("szablon@przyklad.pl"),
                                          QStringLiteral("Promocja"), QByteArray(), QStringLiteral("Rabat 10%"), true,
                                          QString(), QString(), QDate::currentDate(), QTime::currentTime(), QString(),
                                          QString(), GVMailItemsUnit::Templates, m_user, 0, 0, 0);
    QVERIFY(mail > 0);
    QSignalSpy sent(unit(), &GVMailItemsUnit::distributeUserMailSent);
    QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
    unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail);
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SUBJECT = 'Wyprzedaz' WHERE ID = %1").arg(mail)));
    if (savedAgain)
        GVAppWindow::changeData(QStringLiteral("GV_MAIL_ITEMS"));
    unit()->distributeMail(QStringLiteral("jan@przyklad.pl"), mail);
    QVERIFY(waitFor([&] { return sent.size() + failed.size() >= 2; }));
    // Nothing in flight any more: the next one reads the stored message again.
    unit()->distributeMail(QStringLiteral("ola@przyklad.pl"), mail);
    QVERIFY(waitFor([&] { return sent.size() + failed.size() >= 3; }));
    QCOMPARE(failed.size(), 0);

    QHash<QString, QByteArray> byRecipient;
    for (const GVTestSmtpServer::Received& r : server.received())
        byRecipient.insert(r.recipients.value(0), r.data);
    QCOMPARE(byRecipient.size(), 3);
    QVERIFY(byRecipient.value(QStringLiteral("anna@przyklad.pl")).contains("Subject: Promocja"));
    QVERIFY(byRecipient.value(QStringLiteral("jan@przyklad.pl"))
                .contains(savedAgain ? "Subject: Wyprzedaz" : "Subject: Promocja"));
    QVERIFY(byRecipient.value(QStringLiteral("ola@przyklad.pl")).contains("Subject: Wyprzedaz"));
    // Every copy is a message of its own.
    QSet<QByteArray> ids;
    for (const QByteArray& message : std::as_const(byRecipient)) {
        const QByteArray data = message.toLower();
        const int at = data.indexOf("message-id:");
        QVERIFY(at >= 0);
        ids.insert(data.mid(at, data.indexOf('\n', at) - at));
    }
    QCOMPARE(ids.size(), 3);
}

void tst_GVMailer::writtenMessageSentAndMovedToSent()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QSignalSpy sent(unit(), &GVMailItemsUnit::userMailSent);
    QSignalSpy status(unit()->mailer(), &GVMailer::status);
    const int id = unit()->sendMail(account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("jan@przyklad.pl"),
                                    QStringLiteral("Spotkanie w środę"), QStringLiteral("Zapraszam o 10:00.\n"),
                                    QString(), QStringLiteral("szef@przyklad.pl"));
    QVERIFY(id > 0);
    QVERIFY(sent.wait(30000));
    QCOMPARE(sent.first().first().toInt(), id);
    const QList<GVTestSmtpServer::Received> got = server.received();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().recipients, (QStringList{QStringLiteral("jan@przyklad.pl"), QStringLiteral("szef@przyklad.pl")}));
    QVERIFY(!got.first().data.contains("szef@przyklad.pl"));
    QVERIFY(waitFor([&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)) == 0; }));
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3 AND DRAFT=0 AND ID_GV_MAIL_ACCOUNT=%1")
                        .arg(account)),
             QStringList{QStringLiteral("Spotkanie w środę")});
    bool announced = false;
    for (const auto& args : status)
        announced |= args.at(0).toString() == QStringLiteral("Wyslano mail do : jan@przyklad.pl") && args.at(1).toBool();
    QVERIFY(announced);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVMailer::outboxDrainsOnceDespiteRepeatedSend()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QList<int> ids;
    for (const char* subject : {"Pierwsza", "Druga", "Trzecia"})
        ids << outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QString::fromLatin1(subject));
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    unit()->onSend();
    unit()->onSend();
    QVERIFY(unit()->mailer()->isSending());
    unit()->onSend();
    QVERIFY(waitFor([&] { return sent.size() >= 3 && !unit()->mailer()->isSending(); }));
    // A little more time for a duplicate that would come late.
    unit()->onSend();
    QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
    QList<int> sentIds;
    for (const auto& args : sent)
        sentIds << args.first().toInt();
    QCOMPARE(sentIds, ids);
    QStringList subjects;
    for (const auto& r : server.received()) {
        std::unique_ptr<GVMail> m(new GVMail(nullptr));
        m->setData(r.data);
        subjects << m->subject();
    }
    QCOMPARE(subjects, (QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Trzecia")}));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 3);
}

// Each message of the outbox costs one transaction, the one that files its sent copy (a
// durable commit each): the next message is read in that same transaction, not in its own.
void tst_GVMailer::outboxDrainsWithOneTransactionPerMessage()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int count = 12;
    for (int i = 0; i < count; ++i)
        outboxMessage(account, QStringLiteral("k%1@przyklad.pl").arg(i), QStringLiteral("Oferta %1").arg(i));
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    const int before = scalar(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE"));
    unit()->onSend();
    QVERIFY(waitFor([&] { return sent.size() >= count && !unit()->mailer()->isSending(); }));
    const int transactions = scalar(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")) - before;
    // One per message, and a few for the pass's first and last looks at the outbox and for this test.
    QVERIFY2(transactions <= count + 6, qPrintable(QString::number(transactions)));
    QCOMPARE(server.received().size(), count);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), count);
}

// What the status line and the callers hear of each message of a pass, in order: its files, the
// library's line as it goes, that it was sent, and only then anything of the message after it.
void tst_GVMailer::progressToldMessageByMessage()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cennik.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("cena 10 zł\n");
    f.close();
    const QStringList subjects{QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Trzecia"),
                               QStringLiteral("Czwarta")};
    QList<int> ids;
    for (const QString& subject : subjects)
        ids << outboxMessage(account, QStringLiteral("jan@przyklad.pl"), subject);
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (?, ?)"));
    q.addBindValue(ids.at(2));
    q.addBindValue(file);
    QVERIFY(q.exec());
    QStringList told;
    const auto c1 = connect(unit()->mailer(), &GVMailer::status, this, [&told](const QString& text, bool) {
        if (text.startsWith(QStringLiteral("Zalacznikow")) || text.startsWith(QStringLiteral("Wysyłanie wiadomości"))
            || text.startsWith(QStringLiteral("Wyslano mail do")))
            told << text;
    });
    const auto c2 = connect(unit()->mailer(), &GVMailer::mailSent, this, [&told](int id) {
        // Heard before its copy is filed: the message is still in the outbox.
        told << QStringLiteral("mailSent %1 in folder %2")
                    .arg(id)
                    .arg(scalar(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)));
    });
    auto disconnectAll = qScopeGuard([&] {
        disconnect(c1);
        disconnect(c2);
    });
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    unit()->onSend();
    QVERIFY(waitFor([&] { return sent.size() >= subjects.size() && !unit()->mailer()->isSending(); }));
    QStringList expected;
    for (int i = 0; i < subjects.size(); ++i)
        expected << QStringLiteral("Zalacznikow : %1").arg(i == 2 ? 1 : 0)
                 << QStringLiteral("Wysyłanie wiadomości „%1” do jan@przyklad.pl").arg(subjects.at(i))
                 << QStringLiteral("Wyslano mail do : jan@przyklad.pl")
                 << QStringLiteral("mailSent %1 in folder 2").arg(ids.at(i));
    QCOMPARE(told, expected);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), subjects.size());
    QVERIFY(GVMessageBox::history().isEmpty());
}

// A message put into the outbox and sent for while the pass in flight has looked there for the
// last time (its last message filed, its end not yet heard here) goes with a pass of its own.
void tst_GVMailer::messageWrittenAsPassEndsGoesToo()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int first = outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Pierwsza"));
    bool filed = false;
    bool sendingWhenFiled = false;
    int second = 0;
    const auto c = connect(unit()->mailer(), &GVMailer::mailSent, this, [&](int id) {
        if (id != first)
            return;
        // Heard before the copy is handed to the outbox to be filed: posted now, this runs ahead
        // of the outbox's answer, so the pass's end cannot be heard while it waits.
        QMetaObject::invokeMethod(
            this,
            [&] {
                QDeadlineTimer deadline(30000);
                while (scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1").arg(first)) != 0
                       && !deadline.hasExpired()) {
                }
                filed = !deadline.hasExpired();
                sendingWhenFiled = unit()->mailer()->isSending();
                second = unit()->sendMail(account, QStringLiteral("ewa@przyklad.pl"),
                                          QStringLiteral("anna@przyklad.pl"), QStringLiteral("Druga"),
                                          QStringLiteral("Treść"), QString(), QString());
            },
            Qt::QueuedConnection);
    });
    auto disconnectIt = qScopeGuard([&] { disconnect(c); });
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    unit()->onSend();
    QVERIFY(waitFor([&] { return second != 0 || (sent.size() >= 1 && !unit()->mailer()->isSending()); }));
    QVERIFY(filed);
    QVERIFY(sendingWhenFiled);
    QVERIFY(second > 0);
    QVERIFY(waitFor([&] { return sent.size() == 2 && !unit()->mailer()->isSending(); }));
    QCOMPARE(sent.at(1).first().toInt(), second);
    QCOMPARE(server.received().size(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
}

// The copy of one message cannot be filed: that message stays in the outbox and is not sent
// again, the messages behind it go out once each and are filed.
void tst_GVMailer::unfiledCopyHoldsOnlyItsMessage()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("CREATE EXCEPTION TST_UNFILED 'refused'")));
    QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER TST_UNFILED FOR GV_MAIL_ITEMS BEFORE INSERT AS BEGIN "
                                   "IF (NEW.ID_GV_MAIL_DIR = 3 AND NEW.SUBJECT = 'Druga') THEN EXCEPTION TST_UNFILED; "
                                   "END")),
             qPrintable(q.lastError().text()));
    const auto dropTrigger = [] {
        QSqlQuery d;
        d.exec(QStringLiteral("DROP TRIGGER TST_UNFILED"));
        d.exec(QStringLiteral("DROP EXCEPTION TST_UNFILED"));
    };
    auto drop = qScopeGuard(dropTrigger);
    for (const char* subject : {"Pierwsza", "Druga", "Trzecia", "Czwarta"})
        outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QString::fromLatin1(subject));
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    unit()->onSend();
    QVERIFY(waitFor([&] { return sent.size() >= 4 && !unit()->mailer()->isSending(); }));
    QCOMPARE(server.received().size(), 4);
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")),
             QStringList{QStringLiteral("Druga")});
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3 ORDER BY ID")),
             (QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Trzecia"), QStringLiteral("Czwarta")}));
    QCOMPARE(GVMessageBox::history().size(), 1);
    // Held in the database, not in this mailer's memory: a program started afresh does not send
    // it again; its pass moves the message as stored to the sent folder, where it stands for the
    // copy that could not be filed.
    drop.dismiss();
    dropTrigger();
    {
        GVMailer fresh;
        fresh.sendAll();
        QVERIFY(waitFor([&] { return !fresh.isSending(); }));
    }
    QCOMPARE(server.received().size(), 4);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3 ORDER BY ID")),
             (QStringList{QStringLiteral("Druga"), QStringLiteral("Pierwsza"), QStringLiteral("Trzecia"),
                          QStringLiteral("Czwarta")}));
    // In the sent folder it is a sent copy like the others: the text that went out, in raw form,
    // opened in the viewer.
    const int moved = scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3 AND SUBJECT='Druga'"));
    QCOMPARE(column(QStringLiteral("SELECT DRAFT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")),
             (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    QVERIFY(!unit()->checkDraft(moved));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1 AND BODY IS NULL").arg(moved)), 1);
    std::unique_ptr<GVMail> copy(unit()->mailer()->createMail(moved));
    QVERIFY(copy);
    GVMail wire(nullptr);
    wire.setData(server.received().at(1).data);
    QCOMPARE(wire.subject(), QStringLiteral("Druga"));
    QCOMPARE(copy->subject(), QStringLiteral("Druga"));
    QCOMPARE(copy->body().trimmed(), QStringLiteral("Treść: Druga"));
    QCOMPARE(copy->date(), wire.date());
    unit()->showEditWindow(nullptr, moved);
    GVEditWindow* viewer = unit()->editWindow();
    QVERIFY(viewer);
    QCOMPARE(viewer->metaObject()->className(), "GVMailEditWindowRo");
    QVERIFY(!viewer->getAction(QStringLiteral("saveAct")));
    viewer->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    unit()->onSend();
    QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
    QCOMPARE(server.received().size(), 4);
    QCOMPARE(GVMessageBox::history().size(), 1);
}

// The sent copy is filed in a transaction of the mailer's own: a user's save open meanwhile
// and rolled back takes nothing of it (the message would go again, or be lost from the outbox).
void tst_GVMailer::sentCopyOutlivesRolledBackSave()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int id = outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("W trakcie zapisu"));
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    GVAppWindow::startTransaction();
    unit()->onSend();
    const bool done = waitFor([&] { return sent.size() == 1 && !unit()->mailer()->isSending(); });
    GVAppWindow::rollbackTransaction();
    QVERIFY(done);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID=%1").arg(id)), 0);
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")),
             QStringList{QStringLiteral("W trakcie zapisu")});
    QCOMPARE(server.received().size(), 1);
}

// Sent messages with files: the copies in the sent folder carry the files whole, and the rows
// that named them for the outbox go with the outbox rows; another message's rows and rows
// without a message stay.
void tst_GVMailer::sentMessagesTakeTheirAttachmentRows()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QTemporaryDir dir;
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 3; ++i) {
        const QString subject = QStringLiteral("Cennik %1").arg(i);
        const QString path = dir.filePath(QStringLiteral("cennik %1.txt").arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        files.insert(subject, QByteArray("pozycja;cena\n") + QByteArray::number(i) + ";10 zł\n");
        f.write(files.value(subject));
        f.close();
        QVERIFY(attachFile(outboxMessage(account, QStringLiteral("jan@przyklad.pl"), subject), path));
    }
    const int draft = outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Szkic"));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR = 5 WHERE ID = %1").arg(draft)));
    QVERIFY(attachFile(draft, dir.filePath(QStringLiteral("szkic.txt"))));
    QVERIFY(attachFile(-1, dir.filePath(QStringLiteral("bez wiadomości.txt"))));
    QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
    unit()->onSend();
    QVERIFY(waitFor([&] { return sent.size() >= 3 && !unit()->mailer()->isSending(); }));
    QCOMPARE(server.received().size(), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT A WHERE NOT EXISTS "
                                   "(SELECT 1 FROM GV_MAIL_ITEMS M WHERE M.ID = A.ID_GV_MAIL_ITEMS)")),
             1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = %1").arg(draft)),
             1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = -1")), 1);
    QSqlQuery copies;
    QVERIFY(copies.exec(QStringLiteral("SELECT SUBJECT, MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 3")));
    int checked = 0;
    while (copies.next()) {
        const GVMailParts parts(qUncompress(copies.value(1).toByteArray()));
        const QList<int> attached = parts.attachments();
        QCOMPARE(attached.size(), 1);
        QCOMPARE(parts.content(attached.first()), files.value(copies.value(0).toString()));
        ++checked;
    }
    QCOMPARE(checked, 3);
    QVERIFY(GVMessageBox::history().isEmpty());
}

// The database refused both the sent copy and the mark of a message its server took, then takes
// writes again before the program ends: the program marks it as it ends (the copy, the text that
// went out), and no pass after it sends it again.
void tst_GVMailer::markHeldAtExitIsWrittenAsTheProgramEnds()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("CREATE EXCEPTION TST_FULL 'brak miejsca'")));
    const QStringList refusals{
        QStringLiteral("CREATE TRIGGER TST_NO_COPY FOR GV_MAIL_ITEMS BEFORE INSERT AS BEGIN "
                       "IF (NEW.ID_GV_MAIL_DIR = 3) THEN EXCEPTION TST_FULL; END"),
        QStringLiteral("CREATE TRIGGER TST_NO_MARK FOR GV_MAIL_ITEMS BEFORE UPDATE AS BEGIN "
                       "IF (NEW.SEND_CLAIM = -1) THEN EXCEPTION TST_FULL; END")};
    for (const QString& sql : refusals)
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    const auto endRefusals = [] {
        QSqlQuery d;
        d.exec(QStringLiteral("DROP TRIGGER TST_NO_COPY"));
        d.exec(QStringLiteral("DROP TRIGGER TST_NO_MARK"));
        d.exec(QStringLiteral("DROP EXCEPTION TST_FULL"));
    };
    auto mend = qScopeGuard(endRefusals);
    const int id = outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Raz"));
    {
        GVMailer program;
        QSignalSpy sent(&program, &GVMailer::mailSent);
        program.sendAll();
        QVERIFY(waitFor([&] { return sent.size() == 1 && !program.isSending(); }));
        QCoreApplication::processEvents();
        QCOMPARE(GVMessageBox::history().size(), 1);
        QVERIFY(GVMessageBox::last().text.startsWith(QStringLiteral("Nie udało się zapisać wiadomości")));
        mend.dismiss();
        endRefusals();
    }
    // Marked as the program ended: its copy, the text that went out, in place of the message.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND ID_GV_MAIL_DIR = 2 AND "
                                   "SEND_CLAIM = -1 AND DRAFT = 0 AND BODY IS NULL")
                        .arg(id)),
             1);
    QCOMPARE(server.received().size(), 1);
    GVMail wire(nullptr);
    wire.setData(server.received().first().data);
    std::unique_ptr<GVMail> copy(unit()->mailer()->createMail(id));
    QVERIFY(copy);
    QCOMPARE(copy->date(), wire.date());
    QCOMPARE(copy->subject(), QStringLiteral("Raz"));
    unit()->onSend();
    QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
    QCOMPARE(server.received().size(), 1);
    QCOMPARE(column(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 3")),
             QStringList{QString::number(id)});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_SENDER")), 0);
    QCOMPARE(GVMessageBox::history().size(), 1);
}

namespace {
// The server whose held answer goes once the ending program says it waits for it.
GVTestScriptedSmtpServer* answeringServer = nullptr;
int waitingTold = 0;
QtMessageHandler previousHandler = nullptr;

void releaseOnWaiting(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (answeringServer && text.contains(QLatin1String("waiting for its answer"))) {
        ++waitingTold;
        GVTestScriptedSmtpServer* server = answeringServer;
        QMetaObject::invokeMethod(server, [server] { server->releaseAnswer(); }, Qt::QueuedConnection);
    }
    previousHandler(type, context, text);
}
} // namespace

void tst_GVMailer::endWhileServerAnswersSendsNothingTwice_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("held"); // another program holds a change of the message claimed next
    QTest::newRow("the server takes it") << QByteArray("250 2.0.0 OK queued") << false;
    QTest::newRow("the server refuses it") << QByteArray("554 5.7.1 Message refused") << false;
    QTest::newRow("the server takes it, the next message held") << QByteArray("250 2.0.0 OK queued") << true;
}

// The program ends while a server slow to answer has the whole text of a pass's second message
// (its final dot came, its answer is held): the end waits for the server's answer and files the
// message it took, or leaves the one it refused in the outbox; what never reached the server
// stays there too, and nothing stays claimed. The next pass sends the rest: each message reaches
// the server once. The server runs on a thread of its own, as the ending program waits. Where
// another program holds a change of the message the pass claimed next, not committed, the end
// waits for it no longer than the limit: that message stays claimed by the program gone, and the
// next pass sends it too.
void tst_GVMailer::endWhileServerAnswersSendsNothingTwice()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, held);
    const bool taken = answer.startsWith("250");
    QThread serverThread;
    auto* server = new GVTestScriptedSmtpServer;
    server->holdAnswer(2, answer);
    server->moveToThread(&serverThread);
    connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();
    auto stopServer = qScopeGuard([&serverThread] {
        serverThread.quit();
        serverThread.wait();
    });
    int port = 0;
    QMetaObject::invokeMethod(
        server, [server, &port] { port = server->start() ? server->port() : 0; }, Qt::BlockingQueuedConnection);
    QVERIFY(port > 0);
    int textsEnded = 0;
    connect(server, &GVTestScriptedSmtpServer::textEnded, this, [&textsEnded](int text) { textsEnded = text; });
    const auto receivedSubjects = [server] {
        QStringList subjects;
        QMetaObject::invokeMethod(
            server,
            [server, &subjects] {
                for (const auto& r : server->received()) {
                    GVMail m(nullptr);
                    m.setData(r.data);
                    subjects << m.subject();
                }
            },
            Qt::BlockingQueuedConnection);
        return subjects;
    };
    const int account = addAccount(port);
    const QStringList subjects{QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Trzecia"),
                               QStringLiteral("Czwarta")};
    for (const QString& subject : subjects)
        QVERIFY(outboxMessage(account, QStringLiteral("jan@przyklad.pl"), subject) > 0);

    waitingTold = 0;
    {
        answeringServer = server;
        previousHandler = qInstallMessageHandler(releaseOnWaiting);
        const auto restoreHandler = qScopeGuard([] {
            qInstallMessageHandler(previousHandler);
            answeringServer = nullptr;
        });
        GVWaitLimit::setSeconds(2);
        const auto restoreLimit = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
        auto program = std::make_unique<GVMailer>();
        program->sendAll();
        QVERIFY(waitFor([&] { return textsEnded >= 2; }));
        std::unique_ptr<GVTestHeldChange> other;
        if (held) {
            // Once the pass has claimed the third message ahead (its committed claim is the word).
            const QString third = QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE SUBJECT = '%1' AND "
                                                 "SEND_CLAIM > 0").arg(subjects.at(2));
            QVERIFY(waitFor([&] { return scalar(third) == 1; }));
            other = std::make_unique<GVTestHeldChange>(QStringList{
                QStringLiteral("UPDATE GV_MAIL_ITEMS SET RCPT = RCPT WHERE SUBJECT = '%1'").arg(subjects.at(2))});
            other->commit = false;
            other->requireRows = true;
            other->start();
            QVERIFY(other->ran.tryAcquire(1, 60000));
            QVERIFY2(other->ok, qPrintable(other->error));
        }
        // On the server's word, before this thread hears anything more of the pass: the program ends.
        QElapsedTimer ending;
        ending.start();
        program.reset();
        const qint64 took = ending.elapsed();
        if (other) {
            // The other program holds its change until told, long after the limit; the margin is
            // for a busy machine.
            QVERIFY2(took < 2000 + 8000, qPrintable(QString::number(took)));
            other->end.release();
            QVERIFY(other->wait(60000));
        }
    }
    const QStringList sent = taken ? subjects.mid(0, 2) : subjects.mid(0, 1);
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 3 ORDER BY ID")), sent);
    QStringList givenBack = subjects.mid(sent.size());
    if (held)
        givenBack.removeOne(subjects.at(2));
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 AND SEND_CLAIM IS NULL "
                                   "ORDER BY ID")),
             givenBack);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_SENDER")), 0);
    QCOMPARE(receivedSubjects(), sent);

    unit()->onSend();
    QVERIFY(waitFor([&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2")) == 0
               && !unit()->mailer()->isSending();
    }));
    QStringList got = receivedSubjects();
    QCOMPARE(got.size(), subjects.size());
    std::sort(got.begin(), got.end());
    QStringList expected = subjects;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(got, expected);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // The answer came as the program waited for it, not before.
    QCOMPARE(waitingTold, 1);
}

void tst_GVMailer::sentMarkOfEarlierRoundBecomesSentCopy_data()
{
    QTest::addColumn<bool>("fileKept");
    QTest::newRow("its file is there") << true;
    QTest::newRow("its file is gone") << false;
}

// A message marked sent as an earlier version marked it (the message kept as written, in text
// form): the next pass moves it to the sent folder as a sent copy that opens in the viewer, made
// from the message when it can be, else kept in text form with the files that are left.
void tst_GVMailer::sentMarkOfEarlierRoundBecomesSentCopy()
{
    QFETCH(bool, fileKept);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("umowa.txt"));
    if (fileKept) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("umowa\n");
    }
    const int id = outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Umowa"));
    QVERIFY(attachFile(id, path));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = -1 WHERE ID = %1").arg(id)));
    unit()->onSend();
    QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
    QCOMPARE(server.received().size(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND ID_GV_MAIL_DIR = 3 AND "
                                   "DRAFT = 0 AND SEND_CLAIM IS NULL")
                        .arg(id)),
             1);
    // Raw form where it could be built again; else its text as written.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %1 AND MAIL_DATA IS NOT NULL")
                        .arg(id)),
             fileKept ? 1 : 0);
    QVERIFY(!unit()->checkDraft(id));
    unit()->mailer()->setCurrentMail(id);
    unit()->showEditWindow(nullptr, id);
    GVEditWindow* viewer = unit()->editWindow();
    QVERIFY(viewer);
    QCOMPARE(viewer->metaObject()->className(), "GVMailEditWindowRo");
    QVERIFY(!viewer->getAction(QStringLiteral("saveAct")));
    GVMail* shown = unit()->mailer()->currentMail(nullptr);
    QVERIFY(shown);
    QCOMPARE(shown->body().trimmed(), QStringLiteral("Treść: Umowa"));
    viewer->closeNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(GVMessageBox::history().isEmpty());
}

// Two programs of one user draining one outbox (each mailer has a connection of its own): every
// message goes once, and neither program warns of anything.
void tst_GVMailer::twoProgramsSendEachMessageOnce()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int count = 40;
    for (int i = 0; i < count; ++i)
        outboxMessage(account, QStringLiteral("k%1@przyklad.pl").arg(i), QStringLiteral("Oferta %1").arg(i));
    GVMailer other;
    QSignalSpy sentHere(unit()->mailer(), &GVMailer::mailSent);
    QSignalSpy sentThere(&other, &GVMailer::mailSent);
    QSignalSpy failedHere(unit()->mailer(), &GVMailer::mailSentError);
    QSignalSpy failedThere(&other, &GVMailer::mailSentError);
    unit()->onSend();
    other.sendAll();
    QVERIFY(waitFor([&] {
        return sentHere.size() + sentThere.size() >= count && !unit()->mailer()->isSending() && !other.isSending();
    }, 60000));
    QCOMPARE(sentHere.size() + sentThere.size(), count);
    QCOMPARE(failedHere.size() + failedThere.size(), 0);
    QStringList subjects;
    for (const auto& r : server.received()) {
        std::unique_ptr<GVMail> m(new GVMail(nullptr));
        m->setData(r.data);
        subjects << m->subject();
    }
    QCOMPARE(subjects.size(), count);
    QCOMPARE(QSet<QString>(subjects.cbegin(), subjects.cend()).size(), count);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), count);
    QVERIFY(GVMessageBox::history().isEmpty());
}

// A message claimed by a program is passed over while that program's pass holds its row of
// GV_MAIL_SENDER, and taken again once the row is let go, as the server lets it go when the
// program's connection ends (a program that died while sending loses nothing).
void tst_GVMailer::claimOfProgramGoneIsTakenAgain()
{
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int claimed = outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Zajęta"));
    outboxMessage(account, QStringLiteral("anna@przyklad.pl"), QStringLiteral("Wolna"));
    const QString name = QStringLiteral("tst-other-program");
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QSqlDatabase::defaultConnection, name);
        QVERIFY(db.open());
        const qint64 token = scalar(QStringLiteral("SELECT GEN_ID(GV_MAIL_SENDER_gen, 1) FROM RDB$DATABASE"));
        QVERIFY(db.transaction());
        QSqlQuery hold(db);
        QVERIFY2(hold.exec(QStringLiteral("INSERT INTO GV_MAIL_SENDER (ID) VALUES (%1)").arg(token)),
                 qPrintable(hold.lastError().text()));
        QSqlQuery claim;
        QVERIFY(claim.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = %1 WHERE ID = %2").arg(token).arg(claimed)));
        QSignalSpy sent(unit()->mailer(), &GVMailer::mailSent);
        unit()->onSend();
        QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")),
                 QStringList{QStringLiteral("Zajęta")});
        QVERIFY(GVMessageBox::history().isEmpty());
        hold.finish();
        db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    unit()->onSend();
    QVERIFY(waitFor([&] { return server.received().size() == 2 && !unit()->mailer()->isSending(); }));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVMailer::failingServerEndsPassWithOneWarning_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("greeting refused") << "greeting";
    QTest::newRow("login refused") << "login";
    QTest::newRow("server silent") << "silent";
}

// Three messages in the outbox and a server that cannot be reached, greets with a refusal,
// refuses the login or never answers: one warning, and the pass ends (no time-out per message).
void tst_GVMailer::failingServerEndsPassWithOneWarning()
{
    QFETCH(QString, failure);
    GVTestSmtpServer real;
    QTcpServer peer;
    int connections = 0;
    QList<QTcpSocket*> sockets;
    QString host;
    if (failure == QLatin1String("login")) {
        QVERIFY2(real.start(QString(), QStringLiteral("ewa:DobreHaslo1")), qPrintable(real.errorText()));
        host = QStringLiteral("ewa:ZleHaslo2@127.0.0.1:%1").arg(real.port());
    } else if (failure == QLatin1String("refused")) {
        // A port nobody listens on: below 1024, so no other test's server takes it meanwhile, as
        // it could a port just let go.
        host = QStringLiteral("127.0.0.1:1");
    } else {
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        host = QStringLiteral("127.0.0.1:%1").arg(peer.serverPort());
        connect(&peer, &QTcpServer::newConnection, &peer, [&] {
            while (QTcpSocket* s = peer.nextPendingConnection()) {
                ++connections;
                sockets << s;
                if (failure == QLatin1String("greeting"))
                    s->write("554 5.3.2 Nie obslugujemy poczty\r\n");
            }
        });
    }
    if (failure == QLatin1String("silent"))
        GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 2);
    auto timeout = qScopeGuard([] { GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20); });
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE) "
                             "VALUES (?, 'ewa@przyklad.pl', ?, '127.0.0.1:1')"));
    q.addBindValue(m_user);
    q.addBindValue(host);
    QVERIFY(q.exec());
    const int account = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT"));
    unit()->updateServers();
    for (const char* subject : {"Pierwsza", "Druga", "Trzecia"})
        outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QString::fromLatin1(subject));
    QSignalSpy failed(unit()->mailer(), &GVMailer::mailSentError);
    passWithOneWarning(failed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 3);
    if (failure == QLatin1String("greeting") || failure == QLatin1String("silent"))
        QCOMPARE(connections, 1);
    QCOMPARE(real.received().size(), 0);
    // Nothing held back: the next pass tries again.
    unit()->onSend();
    QVERIFY(waitFor([&] { return failed.size() >= 2 && !unit()->mailer()->isSending(); }));
    QCOMPARE(failed.size(), 2);
    qDeleteAll(sockets);
}

void tst_GVMailer::sessionBrokenMidPassEndsItWithOneWarning_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("at the next message's envelope") << false;
    QTest::newRow("at the end of the next message's text") << true;
}

// A server that takes the first message and then drops the connection, either while the next
// message's envelope arrives (that message was waiting at the server for its turn) or at the end
// of its text: one warning, the pass ends, nothing after the first was taken, and the next pass
// sends the rest, each once.
void tst_GVMailer::sessionBrokenMidPassEndsItWithOneWarning()
{
    QFETCH(bool, atEnd);
    struct Session
    {
        QByteArray buffer;
        bool text = false;
        int messages = 0;
    };
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    int connections = 0;
    QStringList taken;
    QHash<QTcpSocket*, Session> sessions;
    connect(&peer, &QTcpServer::newConnection, &peer, [&] {
        while (QTcpSocket* s = peer.nextPendingConnection()) {
            const bool breaking = ++connections == 1;
            sessions.insert(s, Session());
            s->write("220 test\r\n");
            connect(s, &QTcpSocket::readyRead, s, [&, s, breaking] {
                Session& st = sessions[s];
                st.buffer += s->readAll();
                for (;;) {
                    if (st.text) {
                        const qsizetype end = st.buffer.indexOf("\r\n.\r\n");
                        if (end < 0)
                            return;
                        const QByteArray text = st.buffer.left(end);
                        st.buffer.remove(0, end + 5);
                        st.text = false;
                        if (breaking && atEnd && ++st.messages == 2) {
                            s->abort();
                            return;
                        }
                        const qsizetype at = text.indexOf("Subject: ");
                        taken << QString::fromUtf8(text.mid(at + 9, text.indexOf("\r\n", at) - at - 9));
                        s->write("250 OK\r\n");
                        continue;
                    }
                    const qsizetype eol = st.buffer.indexOf("\r\n");
                    if (eol < 0)
                        return;
                    const QByteArray verb = st.buffer.left(4).toUpper();
                    st.buffer.remove(0, eol + 2);
                    if (verb == "MAIL" && breaking && !atEnd && taken.size() == 1) {
                        s->abort();
                        return;
                    }
                    if (verb == "DATA") {
                        st.text = true;
                        s->write("354 go ahead\r\n");
                    } else if (verb == "QUIT") {
                        s->write("221 bye\r\n");
                        s->disconnectFromHost();
                        return;
                    } else {
                        s->write("250 OK\r\n");
                    }
                }
            });
        }
    });
    const int account = addAccount(peer.serverPort());
    const QStringList subjects{QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Trzecia")};
    for (const QString& subject : subjects)
        QVERIFY(outboxMessage(account, QStringLiteral("jan@przyklad.pl"), subject) > 0);
    QSignalSpy failed(unit()->mailer(), &GVMailer::mailSentError);
    passWithOneWarning(failed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(taken, QStringList{QStringLiteral("Pierwsza")});
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")),
             QStringList{QStringLiteral("Pierwsza")});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 2);
    unit()->onSend();
    QVERIFY(waitFor([&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")) == 0
               && !unit()->mailer()->isSending();
    }));
    QCOMPARE(taken, subjects);
    QCOMPARE(failed.size(), 1);
    qDeleteAll(sessions.keys());
}

void tst_GVMailer::missingAttachmentKeepsMessage_data()
{
    QTest::addColumn<bool>("distribution");
    QTest::newRow("outbox") << false;
    QTest::newRow("distribution") << true;
}

// A file attached to a message and deleted before sending: the message does not go without it;
// the user reads which file is missing, and the messages behind it still go.
void tst_GVMailer::missingAttachmentKeepsMessage()
{
    QFETCH(bool, distribution);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("cennik 2026.pdf"));
    const int mail = outboxMessage(account, distribution ? QString() : QStringLiteral("jan@przyklad.pl"),
                                   QStringLiteral("Z cennikiem"));
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (?, ?)"));
    q.addBindValue(mail);
    q.addBindValue(gone);
    QVERIFY(q.exec());
    QString reason;
    if (distribution) {
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=6 WHERE ID=%1").arg(mail)));
        QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
        const int id = unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail);
        QVERIFY(failed.wait(10000));
        reason = unit()->distributionError(id);
    } else {
        outboxMessage(account, QStringLiteral("anna@przyklad.pl"), QStringLiteral("Bez załącznika"));
        QSignalSpy failed(unit()->mailer(), &GVMailer::mailSentError);
        unit()->onSend();
        QVERIFY(waitFor([&] { return server.received().size() == 1 && !unit()->mailer()->isSending(); }));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toInt(), mail);
        reason = failed.first().at(1).toString();
        QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")),
                 QStringList{QStringLiteral("Z cennikiem")});
        QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")),
                 QStringList{QStringLiteral("Bez załącznika")});
    }
    QVERIFY2(reason.contains(QStringLiteral("załącznika")) && reason.contains(gone), qPrintable(reason));
    for (const auto& r : server.received())
        QVERIFY(!r.data.contains("Z cennikiem"));
}

void tst_GVMailer::refusedRecipientStaysInOutbox_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("first of the outbox") << 0 << 1;
    // Refused while the message before it was being filed: it waited at the server then.
    QTest::newRow("between others") << 1 << 2;
    QTest::newRow("last of the outbox") << 2 << 0;
}

// A message whose recipient the server refuses stays in the outbox with its reason; the others
// go, whatever its place in the pass.
void tst_GVMailer::refusedRecipientStaysInOutbox()
{
    QFETCH(int, before);
    QFETCH(int, after);
    GVTestSmtpServer server;
    QVERIFY2(server.start(QStringLiteral("nieznany@przyklad.pl")), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    for (int i = 0; i < before; ++i)
        QVERIFY(outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Wcześniej %1").arg(i)) > 0);
    QSignalSpy failed(unit(), &GVMailItemsUnit::userMailError);
    QSignalSpy failedIds(unit()->mailer(), &GVMailer::mailSentError);
    const int id = unit()->sendMail(account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("nieznany@przyklad.pl"),
                                    QStringLiteral("Nie dojdzie"), QStringLiteral("x"), QString(), QString());
    QVERIFY(id > 0);
    // Waiting behind the refused one.
    for (int i = 0; i < after; ++i)
        QVERIFY(outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Później %1").arg(i)) > id);
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().first().toInt(), id);
    QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
    QCOMPARE(failedIds.size(), 1);
    QCOMPARE(failedIds.first().first().toInt(), id);
    QVERIFY(!failedIds.first().at(1).toString().isEmpty());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QVERIFY(GVMessageBox::last().text.startsWith(QStringLiteral("Wystąpił błąd podczas wysyłania. ")));
    // The others went all the same, each once; the refused one waits in the outbox, and the
    // pass tried it only once.
    QCOMPARE(server.received().size(), before + after);
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")),
             QStringList{QStringLiteral("Nie dojdzie")});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), before + after);
    // The next pass tries it again, once.
    unit()->onSend();
    QVERIFY(waitFor([&] { return failedIds.size() == 2 && !unit()->mailer()->isSending(); }));
    QCOMPARE(server.received().size(), before + after);
}

void tst_GVMailer::userWithoutAccountKeepsOutbox()
{
    QSignalSpy status(unit()->mailer(), &GVMailer::status);
    unit()->updateServers();
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("Aktywnych kont uzytkownika : 0"));
    const int foreign = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) "
                                                              "VALUES (%1, 'obcy@przyklad.pl')")
                                                   .arg(m_user + 1000));
    const int id = outboxMessage(foreign, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Bez konta"));
    QVERIFY(id > 0);
    unit()->onSend();
    unit()->onReceive();
    QVERIFY(waitFor([&] { return !unit()->mailer()->isSending(); }));
    // The account is none of the user's: the message is refused, and the box names it.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY2(GVMessageBox::last().text.startsWith(
                 QStringLiteral("Wystąpił błąd podczas wysyłania. Wiadomość „Bez konta” do jan@przyklad.pl ")),
             qPrintable(GVMessageBox::last().text));
    QVERIFY(!unit()->mailer()->isSending());
    QCOMPARE(unit()->getMailFolder(id), 2);
}

void tst_GVMailer::messageWithoutAccountRefusedOnce_data()
{
    QTest::addColumn<QString>("how");       // how the message came to name no account of the user
    QTest::addColumn<QString>("reason");
    // A message can name a deleted account only as an older database's row, whose reference the
    // database does not check (the account list and the database refuse to delete an account a
    // checked row names, and refuse a row naming a deleted account).
    const QString deleted = QStringLiteral("jej konto pocztowe zostało usunięte");
    QTest::newRow("older row, account deleted here and unloaded") << "here" << deleted;
    QTest::newRow("older row, account deleted by another program") << "other" << deleted;
    QTest::newRow("another user's account") << "foreign"
                                            << QStringLiteral("jej konto pocztowe należy do innego użytkownika");
    QTest::newRow("none, an older database's row") << "none"
                                                   << QStringLiteral("nie wybrano w niej konta pocztowego");
}

// An outbox message that names no account of its user is refused once, by one box naming it, and
// stays in the outbox; the messages before and after it go. Later passes, of this program or of
// another (as after a restart), pass over it without a word, until the user opens it, chooses an
// account and sends it again.
void tst_GVMailer::messageWithoutAccountRefusedOnce()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    int gone = -1;
    if (how == QLatin1String("here") || how == QLatin1String("other")) {
        // Loaded in this program, as the user's second account.
        gone = addAccount(server.port());
        QCOMPARE(unit()->mailer()->accountCount(), 2);
    } else if (how == QLatin1String("foreign")) {
        gone = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND) "
                                                     "VALUES (%1, 'obcy@przyklad.pl', '127.0.0.1:%2')")
                                          .arg(m_user + 1000)
                                          .arg(server.port()));
    }
    outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Przed"));
    const int bad = outboxMessage(gone, QStringLiteral("anna@przyklad.pl"), QStringLiteral("Bez konta"),
                                  QStringLiteral("ola@przyklad.pl"));
    QVERIFY(bad > 0);
    outboxMessage(account, QStringLiteral("piotr@przyklad.pl"), QStringLiteral("Po"));
    if (how == QLatin1String("none")) {
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = NULL WHERE ID=%1").arg(bad)));
    } else if (how == QLatin1String("here") || how == QLatin1String("other")) {
        QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"),
                                                 QStringLiteral("ID = %1").arg(bad)));
    }
    if (how == QLatin1String("here")) {
        // Deleted by this program, which no longer has its clients loaded.
        QSqlQuery del;
        QVERIFY2(del.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID=%1").arg(gone)),
                 qPrintable(del.lastError().text()));
        unit()->updateServers();
        QCOMPARE(unit()->mailer()->accountCount(), 1);
    } else if (how == QLatin1String("other")) {
        // Gone from the database; this program still has its clients loaded.
        GVOtherProgram other;
        QSqlQuery del(other.db());
        QVERIFY2(del.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID=%1").arg(gone)),
                 qPrintable(del.lastError().text()));
    }
    auto subjects = [&server] {
        QStringList out;
        for (const GVTestSmtpServer::Received& r : server.received()) {
            GVMail m(nullptr);
            m.setData(r.data);
            out << m.subject();
        }
        return out;
    };
    QSignalSpy failed(unit()->mailer(), &GVMailer::mailSentError);
    unit()->onSend();
    QVERIFY(waitFor([&] { return server.received().size() == 2 && !unit()->mailer()->isSending(); }));
    QCOMPARE(subjects(), (QStringList{QStringLiteral("Przed"), QStringLiteral("Po")}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toInt(), bad);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Wystąpił błąd podczas wysyłania. Wiadomość „Bez konta” do anna@przyklad.pl, "
                            "ola@przyklad.pl nie zostanie wysłana: %1. Pozostaje w folderze „Do wysłania” i nie "
                            "będzie wysyłana, dopóki nie wybierzesz w niej konta pocztowego w polu „Od:” i nie "
                            "wyślesz jej ponownie.")
                 .arg(reason));
    QCOMPARE(column(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")),
             QStringList{QString::number(bad)});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=3")), 2);

    // The next "Wyślij / Odbierz": the new message goes, the refused one is not told again.
    GVMessageBox::clearHistory();
    outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Później"));
    unit()->onSend();
    QVERIFY(waitFor([&] { return server.received().size() == 3 && !unit()->mailer()->isSending(); }));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // Nor by another program on the same outbox, or this one started again.
    {
        GVMailer other;
        QSignalSpy otherFailed(&other, &GVMailer::mailSentError);
        outboxMessage(account, QStringLiteral("jan@przyklad.pl"), QStringLiteral("Z innego programu"));
        other.sendAll();
        QVERIFY(waitFor([&] { return server.received().size() == 4 && !other.isSending(); }));
        QCOMPARE(otherFailed.size(), 0);
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    }
    QCOMPARE(unit()->getMailFolder(bad), 2);

    // Opened, it shows no account; with one chosen and "Wyślij" it goes.
    unit()->showEditWindow(nullptr, bad);
    auto* ew = qobject_cast<GVMailEditWindow*>(unit()->editWindow());
    QVERIFY(ew);
    QCOMPARE(ew->currentId(), bad);
    QVERIFY(ew->getAccountWidget()->getId() <= 0);
    QCOMPARE(ew->getAccountWidget()->getCbox()->currentText(), QString());
    ew->setAccount(account);
    ew->onSendPressed();
    QVERIFY(waitFor([&] { return server.received().size() == 5 && !unit()->mailer()->isSending(); }));
    QCOMPARE(subjects().last(), QStringLiteral("Bez konta"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=2")), 0);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    GVUnitTestHost::closeWindows(m_app);
}

void tst_GVMailer::distributionOfTemplateWithoutAccount_data()
{
    QTest::addColumn<bool>("byOtherProgram");   // else deleted by this program, which unloads it
    // The template is an older database's row, whose reference the database does not check: the
    // only way a template can name a deleted account.
    QTest::newRow("older row, account deleted here and unloaded") << false;
    QTest::newRow("older row, account deleted by another program") << true;
}

// A mailing whose template's account is gone sends nothing: every address gets its failure with
// the reason, told as the account being gone, and the bulk mailing hears of each.
void tst_GVMailer::distributionOfTemplateWithoutAccount()
{
    QFETCH(bool, byOtherProgram);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int mail = outboxMessage(account, QString(), QStringLiteral("Promocja"));
    QVERIFY(mail > 0);
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=6 WHERE ID=%1").arg(mail)));
    QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"),
                                             QStringLiteral("ID = %1").arg(mail)));
    if (byOtherProgram) {
        GVOtherProgram other;
        QSqlQuery del(other.db());
        QVERIFY2(del.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID=%1").arg(account)),
                 qPrintable(del.lastError().text()));
        QCOMPARE(unit()->mailer()->accountCount(), 1);
    } else {
        QSqlQuery del;
        QVERIFY2(del.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID=%1").arg(account)),
                 qPrintable(del.lastError().text()));
        unit()->updateServers();
        QCOMPARE(unit()->mailer()->accountCount(), 0);
    }
    QObject reporter;
    QSignalSpy sent(unit(), &GVMailItemsUnit::distributeUserMailSent);
    QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
    const QList<int> ids{unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail, &reporter),
                         unit()->distributeMail(QStringLiteral("jan@przyklad.pl"), mail, &reporter)};
    QVERIFY(waitFor([&] { return sent.size() + failed.size() >= 2; }));
    QCOMPARE(sent.size(), 0);
    QCOMPARE((QList<int>{failed.at(0).first().toInt(), failed.at(1).first().toInt()}), ids);
    for (const int id : ids) {
        QCOMPARE(unit()->distributionError(id), QStringLiteral("Konto pocztowe wiadomości zostało usunięte"));
        QVERIFY(unit()->distributionAccountGone(id));
    }
    QCOMPARE(server.received().size(), 0);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

void tst_GVMailer::accountDeletedWhileDistributingSendsNoMore_data()
{
    QTest::addColumn<bool>("moved");    // the template moved to another account, else an older row
    QTest::addColumn<bool>("held");     // the next address waits at its client from before the delete
    QTest::newRow("template moved off the account, next address") << true << false;
    QTest::newRow("older row naming the account, next address") << false << false;
    QTest::newRow("template moved off the account, held address") << true << true;
    QTest::newRow("older row naming the account, held address") << false << true;
}

// Another program deletes the account of a template while a distribution of it is in flight: the
// template is held read for all of them and this program still has the account's client loaded.
// The message on its way goes; every address after it fails as the account being gone, reaches
// no server, and nothing is stored naming the account.
void tst_GVMailer::accountDeletedWhileDistributingSendsNoMore()
{
    QFETCH(bool, moved);
    QFETCH(bool, held);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    const int kept = addAccount(server.port());
    const int mail = GVMailer::insertMail(account, QStringLiteral("ewa@przyklad.pl"), QString(), QStringLiteral("Promocja"),
                                          QByteArray(), QStringLiteral("Rabat 10%"), true, QString(), QString(),
                                          QDate::currentDate(), QTime::currentTime(), QString(), QString(),
                                          GVMailItemsUnit::Templates, m_user, 0, 0, 0);
    QVERIFY(mail > 0);
    // The database's reference checks would refuse the delete while the template names the account.
    if (!moved)
        QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"),
                                                 QStringLiteral("ID = %1").arg(mail)));
    const int rows = scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS"));
    QObject reporter;
    QSignalSpy sent(unit(), &GVMailItemsUnit::distributeUserMailSent);
    QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
    const int first = unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail, &reporter);
    const int waiting = held ? unit()->holdDistribution(QStringLiteral("jan@przyklad.pl"), mail, &reporter) : -1;
    {
        GVOtherProgram other;
        QSqlDatabase& db = other.db();
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        if (moved)
            QVERIFY2(q.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = %1 WHERE ID = %2")
                                .arg(kept)
                                .arg(mail)),
                     qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = %1").arg(account)),
                 qPrintable(q.lastError().text()));
        QVERIFY2(db.commit(), qPrintable(db.lastError().text()));
    }
    QCOMPARE(unit()->mailer()->accountCount(), 2);
    const int next = unit()->distributeMail(QStringLiteral("ola@przyklad.pl"), mail, &reporter);
    // Each distribution is answered once: the held one only after it is let go.
    QVERIFY(waitFor([&] { return sent.size() + failed.size() == 2; }));
    QList<int> gone{next};
    if (held) {
        // Let go once the ones before it are answered, as a mailing does.
        unit()->releaseDistribution(waiting, true);
        QVERIFY(waitFor([&] { return sent.size() + failed.size() == 3; }));
        gone.prepend(waiting);
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().first().toInt(), first);
    QList<int> failedIds;
    for (const auto& args : failed)
        failedIds << args.first().toInt();
    std::sort(failedIds.begin(), failedIds.end());
    QCOMPARE(failedIds, gone);
    for (const int id : std::as_const(gone)) {
        QCOMPARE(unit()->distributionError(id), QStringLiteral("Konto pocztowe wiadomości zostało usunięte"));
        QVERIFY(unit()->distributionAccountGone(id));
    }
    QCOMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().recipients, QStringList{QStringLiteral("anna@przyklad.pl")});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), rows);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

void tst_GVMailer::badStoredAddressNeverSent_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("distribution");   // else the outbox, through sendMail
    const QString longLocal = QString(1000, QLatin1Char('a')) + QStringLiteral("@przyklad.pl");
    const QList<std::pair<const char*, QString>> bad{
        {"smuggled command", QStringLiteral("<jan@x.pl> MAIL FROM:<x@y>")},
        {"quoted statement", QStringLiteral("\"; DROP\"@x.pl")},
        {"line break", QStringLiteral("jan@x.pl\r\nzly@x.pl")},
        {"1000-character local part", longLocal},
        {"two addresses", QStringLiteral("jan@x.pl, inny@x.pl")},
    };
    for (const auto& b : bad) {
        QTest::newRow(qPrintable(QStringLiteral("distribution, ") + QLatin1String(b.first))) << b.second << true;
        if (QByteArray(b.first) != "two addresses")
            QTest::newRow(qPrintable(QStringLiteral("outbox, ") + QLatin1String(b.first))) << b.second << false;
    }
}

// Stored addresses are checked as the editor checks typed ones: a bad one is a failure naming
// it, never a message to someone else; the good message behind it still goes.
void tst_GVMailer::badStoredAddressNeverSent()
{
    QFETCH(QString, address);
    QFETCH(bool, distribution);
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const int account = addAccount(server.port());
    if (distribution) {
        const int mail = outboxMessage(account, QString(), QStringLiteral("Promocja"));
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=6 WHERE ID=%1").arg(mail)));
        QSignalSpy sent(unit(), &GVMailItemsUnit::distributeUserMailSent);
        QSignalSpy failed(unit(), &GVMailItemsUnit::distributeUserMailError);
        const int bad = unit()->distributeMail(address, mail);
        const int good = unit()->distributeMail(QStringLiteral("anna@przyklad.pl"), mail);
        QVERIFY(waitFor([&] { return sent.size() + failed.size() >= 2; }));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toInt(), bad);
        QCOMPARE(sent.first().first().toInt(), good);
    } else {
        QSignalSpy failed(unit()->mailer(), &GVMailer::mailSentError);
        QSignalSpy sent(unit(), &GVMailItemsUnit::userMailSent);
        const int bad = outboxMessage(account, address, QStringLiteral("Zły"));
        QVERIFY(bad > 0);
        const int good = unit()->sendMail(account, QStringLiteral("ewa@przyklad.pl"), QStringLiteral("anna@przyklad.pl"),
                                          QStringLiteral("Dobry"), QStringLiteral("x"), QString(), QString());
        QVERIFY(waitFor([&] { return failed.size() + sent.size() >= 2 && !unit()->mailer()->isSending(); }));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toInt(), bad);
        QCOMPARE(sent.first().first().toInt(), good);
        QCOMPARE(unit()->getMailFolder(bad), 2);
    }
    const QList<GVTestSmtpServer::Received> got = server.received();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().recipients, QStringList{QStringLiteral("anna@przyklad.pl")});
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY2(GVMessageBox::last().text.startsWith(QStringLiteral("Wystąpił błąd podczas wysyłania. Błędny adres: ")),
             qPrintable(GVMessageBox::last().text));
}

namespace {

QByteArray message(const QByteArray& from, const QByteArray& subject, const QByteArray& date, const QByteArray& body)
{
    return "From: " + from + "\nTo: ewa@przyklad.pl\nSubject: " + subject + "\nDate: " + date
        + "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n" + body;
}

QByteArray withAttachment(const QByteArray& fileName, const QByteArray& content)
{
    return "From: Biuro <biuro@budmax.pl>\nTo: ewa@przyklad.pl\nSubject: Faktura\n"
           "Date: Tue, 2 Jun 2026 11:30:00 +0200\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"GRANICA\"\n\n"
           "--GRANICA\nContent-Type: text/plain; charset=UTF-8\n\nW załączeniu faktura.\n"
           "--GRANICA\nContent-Type: application/octet-stream; name=\"" + fileName + "\"\n"
           "Content-Disposition: attachment; filename=\"" + fileName + "\"\nContent-Transfer-Encoding: base64\n\n"
        + content.toBase64() + "\n--GRANICA--\n";
}

} // namespace

void tst_GVMailer::receivedMessagesLandInInbox()
{
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server pop3;
    QVERIFY(pop3.addMessage(message("Jan Kowalczyk <jan@elektroserw.pl>", "=?UTF-8?Q?Zam=C3=B3wienie?=",
                                    "Mon, 1 Jun 2026 09:15:00 +0200", "Proszę o potwierdzenie.\n")));
    QVERIFY(pop3.addMessage(withAttachment("faktura-05.pdf", QByteArray(3000, 'x'))));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(pop3.errorText()));
    const int account = addAccount(1, pop3.port(), QStringLiteral("Pocztowe#Haslo9"));
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    QSignalSpy status(unit()->mailer(), &GVMailer::status);
    unit()->onReceive();
    QVERIFY(gui.wait(30000));
    QVERIFY(GVMessageBox::history().isEmpty());
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT SENDER, SUBJECT, MAIL_DATE, MAIL_TIME, ID_GV_STATUS, DRAFT, ID_GV_MAIL_ACCOUNT, "
                                  "MAIL_DATA, ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS ORDER BY ID")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toString().contains(QStringLiteral("jan@elektroserw.pl")));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Zamówienie"));
    QCOMPARE(q.value(2).toDate(), QDate(2026, 6, 1));
    QCOMPARE(q.value(3).toTime().minute(), 15);
    QCOMPARE(q.value(4).toInt(), 0);
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(q.value(6).toInt(), account);
    QCOMPARE(q.value(8).toInt(), 1);
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("Faktura"));
    QCOMPARE(q.value(2).toDate(), QDate(2026, 6, 2));
    const QByteArray raw = qUncompress(q.value(7).toByteArray());
    QVERIFY(raw.contains("faktura-05.pdf"));
    QVERIFY(raw.contains(QByteArray(3000, 'x').toBase64().left(60)));
    QVERIFY(!q.next());
    // The POP3 password never reaches a status text.
    for (const auto& args : status)
        QVERIFY(!args.first().toString().contains(QStringLiteral("Haslo9")));
    // Nothing new on the second round.
    gui.clear();
    unit()->onReceive();
    QVERIFY(gui.wait(30000));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 2);
}

void tst_GVMailer::hostileMessagesStoredWhole()
{
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server pop3;
    const QList<QByteArray> messages{
        message("a@przyklad.pl", "=?UTF-8?Q?Temat=0D=0ABcc:_ofiara@przyklad.pl?=", "Mon, 1 Jun 2026 09:00:00 +0200",
                "wstrzyknięcie\n"),
        "From: b@przyklad.pl\nSubject: HTML\nMIME-Version: 1.0\nContent-Type: text/html\n\n"
        "<html><body><script>alert(1)</script><img src=\"file:///etc/passwd\"></body></html>\n",
        withAttachment("duzy.bin", QByteArray(10 * 1024 * 1024, 'z')),
        "From: c@przyklad.pl\nSubject: zepsuty\nContent-Type: multipart/mixed; boundary=\"BRAK\"\n\n"
        "--BRAK\nContent-Type: text/plain\n\nbez końca",
        message("d@przyklad.pl", QByteArray(3000, 'T'), "nie data", "długi temat\n"),
    };
    for (const QByteArray& m : messages)
        QVERIFY(pop3.addMessage(m));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(pop3.errorText()));
    addAccount(1, pop3.port(), QStringLiteral("Pocztowe#Haslo9"));
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    unit()->onReceive();
    QVERIFY(gui.wait(60000));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1")), messages.size());
    // List copies hold no line breaks that could reach another message's headers.
    for (const QString& s : column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS")))
        QVERIFY2(!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')), qPrintable(s));
    QCOMPARE(scalar(QStringLiteral("SELECT CHAR_LENGTH(SUBJECT) FROM GV_MAIL_ITEMS WHERE SENDER LIKE 'd@%'")), 1024);
    // Every stored message builds again from its raw text.
    for (const QString& id : column(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS"))) {
        std::unique_ptr<GVMail> m(unit()->mailer()->createMail(id.toInt()));
        QVERIFY(m);
    }
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVMailer::largeMessagesAmongSmallStoredOnce()
{
    // Large messages are freed on the writer's thread once stored, small ones here: each is
    // noted under its own UIDL, and the next round fetches none of them again.
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server pop3;
    const int count = 6;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        QVERIFY(pop3.addMessage(i % 2 ? withAttachment("plik" + n + ".bin", QByteArray(2 * 1024 * 1024, char('a' + i)))
                                      : message("jan@elektroserw.pl", "Numer " + n, "Mon, 1 Jun 2026 09:15:00 +0200",
                                                "Tre\xc5\x9b\xc4\x87 " + n + "\n")));
    }
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(pop3.errorText()));
    const int account = addAccount(1, pop3.port(), QStringLiteral("Pocztowe#Haslo9"));
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    unit()->onReceive();
    QVERIFY(gui.wait(60000));
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1")), count);
    const QString noted = QStringLiteral("SELECT COUNT(DISTINCT UIDL) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1")
                              .arg(account);
    QCOMPARE(scalar(noted), count);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %1").arg(account)),
             count);
    gui.clear();
    unit()->onReceive();
    QVERIFY(gui.wait(60000));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), count);
    QCOMPARE(scalar(noted), count);
}

void tst_GVMailer::deepMessagesReceivedWhole()
{
    // Messages nested a hundred to three thousand levels deep, below and above a megabyte: each
    // stored as the server sent it, read in one pass over its bytes, its text shown.
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server pop3;
    QList<QByteArray> sent;
    for (int depth : {100, 1000, 3000}) {
        for (qsizetype size : {qsizetype(900 * 1024), qsizetype(2200 * 1024)})
            sent << GVTestDeepMessage::make(depth, size);
    }
    quint64 total = 0;
    for (const QByteArray& m : std::as_const(sent)) {
        QVERIFY(pop3.addMessage(m));
        total += quint64(m.size());
    }
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(pop3.errorText()));
    addAccount(1, pop3.port(), QStringLiteral("Pocztowe#Haslo9"));
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    const quint64 before = GVMailTesting::bytesRead();
    unit()->onReceive();
    QVERIFY(gui.wait(120000));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    const quint64 read = GVMailTesting::bytesRead() - before;
    // Each message read once by the one-pass reader, on the client's parsing thread.
    QVERIFY2(read >= total && read <= 2 * total, qPrintable(QStringLiteral("%1 of %2").arg(read).arg(total)));
    QSet<QByteArray> digests;
    for (const QByteArray& m : std::as_const(sent))
        digests << QCryptographicHash::hash(m, QCryptographicHash::Sha1);
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT ID, MAIL_DATA, SUBJECT FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1")));
    int stored = 0;
    while (q.next()) {
        ++stored;
        const QByteArray digest = QCryptographicHash::hash(qUncompress(q.value(1).toByteArray()), QCryptographicHash::Sha1);
        QVERIFY(digests.remove(digest));
        QCOMPARE(q.value(2).toString(), QStringLiteral("Zagnieżdżona"));
        std::unique_ptr<GVMail> m(unit()->mailer()->createMail(q.value(0).toInt()));
        QVERIFY(m);
        QCOMPARE(m->body(), QString::fromUtf8(GVTestDeepMessage::text));
    }
    QCOMPARE(stored, int(sent.size()));
}

namespace {

bool execAll(const QStringList& statements)
{
    for (const QString& sql : statements) {
        QSqlQuery q;
        if (!q.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

// Takes the message id generator away (with the triggers that use it) and gives back the
// statements that restore both.
QStringList dropIdGenerator()
{
    QStringList restore;
    QStringList drop;
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT TRIM(T.RDB$TRIGGER_NAME), TRIM(T.RDB$RELATION_NAME), T.RDB$TRIGGER_SEQUENCE, "
                          "T.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS T JOIN RDB$DEPENDENCIES D "
                          "ON D.RDB$DEPENDENT_NAME = T.RDB$TRIGGER_NAME "
                          "WHERE D.RDB$DEPENDED_ON_NAME = 'GV_MAIL_ITEMS_GEN' AND T.RDB$TRIGGER_TYPE = 1"));
    while (q.next()) {
        drop << QStringLiteral("DROP TRIGGER ") + q.value(0).toString();
        restore << QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION %3 ")
                           .arg(q.value(0).toString(), q.value(1).toString())
                           .arg(q.value(2).toInt())
                       + q.value(3).toString();
    }
    QSqlQuery max;
    max.exec(QStringLiteral("SELECT GEN_ID(GV_MAIL_ITEMS_GEN, 0) FROM RDB$DATABASE"));
    const qlonglong next = max.next() ? max.value(0).toLongLong() + 100 : 100000;
    drop << QStringLiteral("DROP SEQUENCE GV_MAIL_ITEMS_GEN");
    restore.prepend(QStringLiteral("ALTER SEQUENCE GV_MAIL_ITEMS_GEN RESTART WITH %1").arg(next));
    restore.prepend(QStringLiteral("CREATE SEQUENCE GV_MAIL_ITEMS_GEN"));
    return execAll(drop) ? restore : QStringList();
}

} // namespace

void tst_GVMailer::failedStoreKeepsMessageOnServer_data()
{
    QTest::addColumn<bool>("noNewId");
    QTest::newRow("row refused by the database") << false;
    QTest::newRow("no new id from the database") << true;
}

void tst_GVMailer::failedStoreKeepsMessageOnServer()
{
    // A message the database could not take is reported, stays on the server and comes with
    // the next round; nothing ends the program and nothing is stored twice.
    QFETCH(bool, noNewId);
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server pop3;
    QVERIFY(pop3.addMessage(message("Jan Kowalczyk <jan@elektroserw.pl>", "Zamówienie 7", "Mon, 1 Jun 2026 09:15:00 +0200",
                                    "Proszę o potwierdzenie.\n")));
    QVERIFY(pop3.addMessage(message("Anna Nowak <anna@przyklad.pl>", "Reklamacja", "Mon, 1 Jun 2026 09:20:00 +0200",
                                    "Towar uszkodzony.\n")));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(pop3.errorText()));
    addAccount(1, pop3.port(), QStringLiteral("Pocztowe#Haslo9"));

    QStringList mend;
    if (noNewId) {
        mend = dropIdGenerator();
        QVERIFY(!mend.isEmpty());
    } else {
        QVERIFY(execAll({QStringLiteral("CREATE EXCEPTION GV_TEST_REFUSED 'odmowa zapisu'"),
                         QStringLiteral("CREATE TRIGGER GV_TEST_REFUSE FOR GV_MAIL_ITEMS ACTIVE BEFORE INSERT "
                                        "POSITION 20 AS BEGIN EXCEPTION GV_TEST_REFUSED; END")}));
        mend = QStringList{QStringLiteral("DROP TRIGGER GV_TEST_REFUSE"), QStringLiteral("DROP EXCEPTION GV_TEST_REFUSED")};
    }
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    unit()->onReceive();
    const bool ended = gui.wait(30000);
    const bool mended = execAll(mend);
    QVERIFY(ended);
    QVERIFY(mended);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 0);
    // One warning in Polish for the round, without the database's own wording.
    QCOMPARE(GVMessageBox::history().size(), 1);
    const QString text = GVMessageBox::last().text;
    QVERIFY2(text.contains(QStringLiteral("Nie udało się zapisać")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("pozostają na serwerze")), qPrintable(text));
    for (const char* raw : {"GV_", "exception", "SQL", "odmowa"})
        QVERIFY2(!text.contains(QLatin1String(raw), Qt::CaseInsensitive), qPrintable(text));

    GVMessageBox::clearHistory();
    gui.clear();
    unit()->onReceive();
    QVERIFY(gui.wait(30000));
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS ORDER BY SUBJECT")),
             (QStringList{QStringLiteral("Reklamacja"), QStringLiteral("Zamówienie 7")}));
    gui.clear();
    unit()->onReceive();
    QVERIFY(gui.wait(30000));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 2);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVMailer::receivedMailOutlivesRolledBackSave()
{
    // Mail received while a save of the user's holds the application transaction is stored on
    // its own: the save's rollback does not take the messages with it (they already count as
    // received, so they would never come again).
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server pop3;
    QVERIFY(pop3.addMessage(message("Jan Kowalczyk <jan@elektroserw.pl>", "Zamówienie 9", "Mon, 1 Jun 2026 09:15:00 +0200",
                                    "Proszę o potwierdzenie.\n")));
    QVERIFY2(pop3.start(QStringLiteral("ewa"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(pop3.errorText()));
    addAccount(1, pop3.port(), QStringLiteral("Pocztowe#Haslo9"));
    QSignalSpy gui(unit()->mailer(), &GVMailer::updateGui);
    GVAppWindow::startTransaction();
    unit()->onReceive();
    const bool ended = gui.wait(30000);
    GVAppWindow::rollbackTransaction();
    QVERIFY(ended);
    QCOMPARE(column(QStringLiteral("SELECT SUBJECT FROM GV_MAIL_ITEMS")), QStringList{QStringLiteral("Zamówienie 9")});
    gui.clear();
    unit()->onReceive();
    QVERIFY(gui.wait(30000));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")), 1);
    QVERIFY(GVMessageBox::history().isEmpty());
}

GV_TEST_MAIN(tst_GVMailer)
#include "tst_gvmailer.moc"
