/*
 * Drives GVSmtp, the outgoing mail client, against servers on this machine and compares what it
 * reports with what those servers received. A typical test starts a server, builds GVMail objects
 * it owns itself, hands their pointers to a client and waits in the event loop for sentMail or
 * error. The server's record of envelopes, texts or commands is then checked against the signals.
 * The mail time-out, the trusted certificates and the loopback exemption are process-wide
 * settings, so a test that changes one relies on cleanup() or a scope guard to put it back.
 * Messages must stay alive until their outcome has been told, because the client is given plain
 * pointers.
 */
#include "gvmail.h"
#include "gvmailtesting.h"
#include "gvsettings.h"
#include "gvsmtp.h"
#include "gvtestenv.h"
#include "gvtestscriptedsmtpserver.h"
#include "gvtestsmtpserver.h"
#include "gvtesttlsserver.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <vmime/vmime.hpp>

namespace {

// Counts top-level header fields by parsing the message, so the same word inside the body does not
// count; 0 means the field is absent.
int headerCount(const QByteArray& raw, const char* name)
{
    vmime::message msg;
    msg.parse(vmime::string(raw.constData(), size_t(raw.size())));
    int n = 0;
    // The comparison yields a bool, which adds 1 for a match and 0 otherwise. Header names are
    // case-insensitive, so "BCC" would count as "Bcc" too.
    for (const auto& f : msg.getHeader()->getFieldList())
        n += QString::fromStdString(f->getName()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    return n;
}

// SMTP ends a message at a line holding a single dot, so a client must double a leading dot and
// the server takes the extra one off again. The body has a lone dot, two dots and a dot before
// text to cover these cases. Line ends are CRLF throughout because envelopeAndData() compares the
// bytes, and the Bcc line must stay identical to the one that test cuts out.
const char* rawWithDots =
    "From: Nadawca <nadawca@przyklad.pl>\r\n"
    "To: Jan <jan@przyklad.pl>\r\n"
    "Cc: ewa@przyklad.pl\r\n"
    "Bcc: ukryty@przyklad.pl\r\n"
    "Subject: Kropki\r\n"
    "Date: Mon, 1 Jun 2026 10:00:00 +0200\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "Content-Transfer-Encoding: 7bit\r\n"
    "\r\n"
    "Linia\r\n"
    ".\r\n"
    "..\r\n"
    ".kropka na poczatku\r\n"
    "koniec\r\n";

const QString kSender = QStringLiteral("Nadawca <nadawca@przyklad.pl>");

// Every error() of a client, with whether the client told it as a failure of the session.
struct Failures
{
    // The flag is read inside the handler, while the error is being told, so it belongs to that
    // error and not to a later one. The handler captures this object's address, so the object must
    // not be copied or moved once built.
    explicit Failures(GVSmtp* smtp)
    {
        QObject::connect(smtp, &GVSmtp::error, smtp, [this, smtp](const QString& text) {
            texts << text;
            session << smtp->sessionFailed();
        });
    }
    // The two lists grow together: entry i of texts and entry i of session describe the same
    // error.
    QStringList texts;
    QList<bool> session;
};

// The caller owns the returned message. It has one recipient in each of To, Cc and Bcc, so the
// envelope expected for the default is jan, ewa, ukryty in that order. The body has non-ASCII
// letters and lines made of dots, and no line break at its end.
GVMail* composed(const QString& subject, const QString& to = QStringLiteral("Jan <jan@przyklad.pl>"))
{
    return new GVMail(kSender, to, subject, QStringLiteral("Treść\n.\n..\nkoniec"), 0,
                      QStringLiteral("Ewa <ewa@przyklad.pl>"), QStringLiteral("ukryty@przyklad.pl"));
}

// Sends one composed message and waits for its outcome: the error text, empty when it was sent.
QString outcomeOfOne(GVSmtp& smtp, const QString& subject)
{
    // Both spies exist before send() is called, so an outcome told early is not missed.
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    QSignalSpy errors(&smtp, &GVSmtp::error);
    std::unique_ptr<GVMail> mail(composed(subject));
    smtp.send(mail.get());
    // Ends on whichever signal comes first. A time-out returns a text of its own, so a caller
    // expecting an empty string fails instead of taking silence for success.
    if (!QTest::qWaitFor([&] { return sent.count() + errors.count() > 0; }, 30000))
        return QStringLiteral("(no outcome within 30 s)");
    return errors.isEmpty() ? QString() : errors.first().first().toString();
}
} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row; initTestCase() runs once at
// the start and cleanup() after each test function or row.
class tst_GVSmtp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void envelopeAndData_data();
    void envelopeAndData();
    void outcomesFollowTheSends();
    void rejectedRecipientNamesTheMessage();
    void heldMessageGoesOnlyWhenReleased_data();
    void heldMessageGoesOnlyWhenReleased();
    void sessionCarriesMessagesAsTheServerAllows_data();
    void sessionCarriesMessagesAsTheServerAllows();
    void authentication_data();
    void authentication();
    void loginOnlyInsideTls_data();
    void loginOnlyInsideTls();
    void plainServerAdviceWorksAsTyped_data();
    void plainServerAdviceWorksAsTyped();
    void untrustedCertificateIsRefused_data();
    void untrustedCertificateIsRefused();
    void serverOfferingTlsLaterIsAskedForIt_data();
    void serverOfferingTlsLaterIsAskedForIt();
    void serverFaults_data();
    void serverFaults();
    void closingWhileServerIsSilentDoesNotWait();
    void addressesTheEnvelopeWouldMisreadAreRefused_data();
    void addressesTheEnvelopeWouldMisreadAreRefused();
    void abandoningDuringTheNameLookup_data();
    void abandoningDuringTheNameLookup();
};

// The SMTP test server needs python3-aiosmtpd; without it a test that talks to it is skipped.
#define SKIP_WITHOUT_SERVER()                                                                     \
    if (GVTestSmtpServer::python().isEmpty())                                                     \
    QSKIP("python3-aiosmtpd is not installed")

void tst_GVSmtp::initTestCase()
{
    // Done once here, before a test builds its first message or client.
    GVMail::initMailSystem();
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
}

void tst_GVSmtp::cleanup()
{
    // Some tests set a time-out of 1 or 3600. A failed check returns from the test at once, so the
    // value is put back here, where it happens after a failure as well.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
}

void tst_GVSmtp::envelopeAndData_data()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("composed") << false;
    // The first row builds the message from its parts; the second loads a finished text with
    // setData(), which must then go out unaltered apart from Bcc.
    QTest::newRow("stored text with dot lines") << true;
}

void tst_GVSmtp::envelopeAndData()
{
    QFETCH(bool, raw);
    // QSKIP returns from the function it stands in, which is why this is a macro: in a helper
    // function it would leave only the helper, and the test would go on without a server.
    SKIP_WITHOUT_SERVER();
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));

    std::unique_ptr<GVMail> mail(raw ? new GVMail : composed(QStringLiteral("Oferta ąę")));
    if (raw)
        mail->setData(QByteArray(rawWithDots));
    GVSmtp smtp(server.address());
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    QSignalSpy errors(&smtp, &GVSmtp::error);
    QSignalSpy closed(&smtp, &GVSmtp::disconnected);
    smtp.send(mail.get());
    // Waiting for the sum lets an error end the wait at once instead of running out the 30
    // seconds; the next line then shows its text.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + errors.count(), 1, 30000);
    // The message argument can be evaluated even when the check passes, so first() must not be
    // reached on an empty list.
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QCOMPARE(sent.first().first().value<GVMail*>(), mail.get());
    // The end of the session is told separately from the success of the message, so it needs a
    // wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QCOMPARE(closed.first().first().value<GVSmtp*>(), &smtp);

    const auto got = server.received();
    // Checking the size comes first, because a failed comparison leaves the test before first() is
    // used on an empty list.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().sender, QStringLiteral("nadawca@przyklad.pl"));
    // Envelope addresses are bare, without display names, and come in the order To, Cc, Bcc.
    const QStringList envelope{QStringLiteral("jan@przyklad.pl"), QStringLiteral("ewa@przyklad.pl"),
                               QStringLiteral("ukryty@przyklad.pl")};
    QCOMPARE(got.first().recipients, envelope);
    const QByteArray data = got.first().data;
    QCOMPARE(headerCount(data, "Bcc"), 0);
    // Looks through the whole text, not just the header, so the hidden address may not turn up in
    // another field or in the body either.
    QVERIFY(!data.contains("ukryty@"));
    // Reading the received text back through GVMail compares decoded values, so the transfer
    // encoding chosen for the Polish letters does not matter.
    GVMail arrived;
    arrived.setData(data);
    // SMTP ends the last line of a message with a line break.
    QString body = mail->body();
    if (!body.endsWith(QLatin1Char('\n')))
        body += QLatin1Char('\n');
    QCOMPARE(arrived.body(), body);
    QCOMPARE(arrived.subject(), mail->subject());
    QCOMPARE(arrived.to(), mail->to());
    QCOMPARE(arrived.bcc(), QString());
    if (raw) {
        // A stored message goes out byte for byte, only without its Bcc line.
        QByteArray expected(rawWithDots);
        // Only this one line may differ. Since the rest must match exactly, a dot left doubled or
        // lost on the way would show here.
        expected.replace("Bcc: ukryty@przyklad.pl\r\n", "");
        QCOMPARE(data, expected);
    }
    // The stored form still names the hidden recipient.
    QVERIFY(mail->sendData().contains("ukryty@przyklad.pl"));
}

// Hands over three messages without waiting between them, then checks that both the signals and
// the arrivals keep the order of the sends.
void tst_GVSmtp::outcomesFollowTheSends()
{
    SKIP_WITHOUT_SERVER();
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    GVSmtp smtp(server.address());
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    // The vector may reallocate as it grows, but that moves only the unique_ptrs; the messages
    // stay where they are, so pointers already given to send() remain valid.
    std::vector<std::unique_ptr<GVMail>> mails;
    for (int i = 0; i < 3; ++i) {
        mails.emplace_back(composed(QStringLiteral("Wiadomość %1").arg(i)));
        smtp.send(mails.back().get());
    }
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 3, 30000);
    // sentMail must carry the very pointer that was handed over, since that is how a caller tells
    // which message went out.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sent.at(i).first().value<GVMail*>(), mails.at(size_t(i)).get());
    const auto got = server.received();
    QCOMPARE(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        GVMail m;
        m.setData(got.at(i).data);
        QCOMPARE(m.subject(), QStringLiteral("Wiadomość %1").arg(i));
    }
}

void tst_GVSmtp::rejectedRecipientNamesTheMessage()
{
    SKIP_WITHOUT_SERVER();
    GVTestSmtpServer server;
    // The argument names the recipient this server turns down. Only the first message is addressed
    // to it.
    QVERIFY2(server.start(QStringLiteral("nieznany@przyklad.pl")), qPrintable(server.errorText()));
    GVSmtp smtp(server.address());
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    QSignalSpy errors(&smtp, &GVSmtp::error);
    std::unique_ptr<GVMail> bad(composed(QStringLiteral("Faktura 12/2026"), QStringLiteral("nieznany@przyklad.pl")));
    std::unique_ptr<GVMail> good(composed(QStringLiteral("Następna")));
    smtp.send(bad.get());
    smtp.send(good.get());
    // Two outcomes are expected for two messages: one error and one success.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + errors.count(), 2, 30000);
    QCOMPARE(errors.count(), 1);
    const QString text = errors.first().first().toString();
    QVERIFY2(text.contains(QStringLiteral("Faktura 12/2026")), qPrintable(text));
    // Accepts either the reply code or the server's wording, so the check does not depend on which
    // of them the client quotes.
    QVERIFY2(text.contains(QStringLiteral("550")) || text.contains(QStringLiteral("rejected")), qPrintable(text));
    // The failure does not stop the client: the next message still goes out.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().value<GVMail*>(), good.get());
    QCOMPARE(server.received().size(), 1);
}

void tst_GVSmtp::heldMessageGoesOnlyWhenReleased_data()
{
    QTest::addColumn<bool>("go");
    QTest::newRow("released") << true;
    QTest::newRow("given up") << false;
}

// A held message reaches the server with its text, but the server takes it only once it is
// released; given up, it never arrives and fails. What was handed over meanwhile follows it.
void tst_GVSmtp::heldMessageGoesOnlyWhenReleased()
{
    QFETCH(bool, go);
    SKIP_WITHOUT_SERVER();
    GVTestSmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    GVSmtp smtp(server.address());
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    Failures failures(&smtp);
    std::unique_ptr<GVMail> first(composed(QStringLiteral("Pierwsza")));
    std::unique_ptr<GVMail> held(composed(QStringLiteral("Wstrzymana")));
    std::unique_ptr<GVMail> behind(composed(QStringLiteral("Za nią")));
    smtp.send(first.get());
    smtp.hold(held.get());
    smtp.send(behind.get());
    // Only the first message may finish now. The second is held, and the third must wait behind it
    // although it was handed over with send().
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 30000);
    // Another client's message, accepted meanwhile: the held one had its time to arrive.
    GVSmtp other(server.address());
    // A full delivery by a second client takes long enough to show that the held message is really
    // waiting and not merely slow.
    QCOMPARE(outcomeOfOne(other, QStringLiteral("Inna")), QString());
    QCOMPARE(sent.count(), 1);
    // The two are "Pierwsza" and "Inna"; the held message and the one behind it must not be
    // counted yet.
    QCOMPARE(server.received().size(), 2);
    QVERIFY(failures.texts.isEmpty());
    smtp.release(go);
    // One success came before the release, and two outcomes follow it. Released, that makes 3 sent
    // and 0 failed; given up, 2 sent and 1 failed.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failures.texts.size(), 3, 30000);
    QStringList subjects;
    for (const auto& r : server.received()) {
        GVMail m;
        m.setData(r.data);
        subjects << m.subject();
    }
    if (go) {
        QVERIFY2(failures.texts.isEmpty(), qPrintable(failures.texts.join(QLatin1Char('\n'))));
        QCOMPARE(sent.at(1).first().value<GVMail*>(), held.get());
        QCOMPARE(subjects, (QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Inna"),
                                        QStringLiteral("Wstrzymana"), QStringLiteral("Za nią")}));
    } else {
        QCOMPARE(failures.texts.size(), 1);
        QVERIFY2(failures.texts.first().contains(QStringLiteral("Wstrzymana")), qPrintable(failures.texts.first()));
        // Giving up a message is the caller's decision, so it must not be reported as a failure of
        // the session.
        QCOMPARE(failures.session.first(), false);
        QCOMPARE(subjects, (QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Inna"), QStringLiteral("Za nią")}));
    }
    // Holds in both rows: whatever became of the held message, the one behind it is the last to be
    // sent.
    QCOMPARE(sent.last().first().value<GVMail*>(), behind.get());
}

void tst_GVSmtp::sessionCarriesMessagesAsTheServerAllows_data()
{
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<QString>("refused");   // what the server refuses of the second message
    // Three kinds of outcome, nothing refused, a recipient refused and a text refused, are each
    // run with and without pipelining, which makes six rows.
    QTest::newRow("one command at a time") << false << QString();
    QTest::newRow("pipelined envelope") << true << QString();
    QTest::newRow("one command at a time, a recipient refused") << false << "RCPT";
    QTest::newRow("pipelined envelope, a recipient refused") << true << "RCPT";
    QTest::newRow("one command at a time, a text refused") << false << "DATA";
    QTest::newRow("pipelined envelope, a text refused") << true << "DATA";
}

void tst_GVSmtp::sessionCarriesMessagesAsTheServerAllows()
{
    QFETCH(bool, pipelining);
    QFETCH(QString, refused);
    GVTestScriptedSmtpServer server;
    server.setPipelining(pipelining);
    // The refused command decides which trigger the server gets: a recipient address for RCPT, a
    // header line for DATA. With an empty value neither is set and the server takes all three
    // messages.
    if (refused == QLatin1String("RCPT"))
        server.setRejectedRecipient("nieznany@przyklad.pl");
    else if (refused == QLatin1String("DATA"))
        server.setRejectedHeader("Subject: Spam");
    QVERIFY(server.start());
    GVSmtp smtp(server.address());
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    QSignalSpy errors(&smtp, &GVSmtp::error);
    Failures failures(&smtp);
    std::vector<std::unique_ptr<GVMail>> mails;
    for (int i = 0; i < 3; ++i) {
        const bool bad = !refused.isEmpty() && i == 1;
        mails.emplace_back(composed(bad && refused == QLatin1String("DATA") ? QStringLiteral("Spam")
                                                                             : QStringLiteral("Wiadomość %1").arg(i),
                                    bad && refused == QLatin1String("RCPT") ? QStringLiteral("nieznany@przyklad.pl")
                                                                             : QStringLiteral("Jan <jan@przyklad.pl>")));
        smtp.send(mails.back().get());
    }
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + errors.count(), 3, 30000);
    QCOMPARE(errors.count(), refused.isEmpty() ? 0 : 1);
    if (!refused.isEmpty()) {
        const QString text = errors.first().first().toString();
        // The error must name the message by its subject, which differs between the two kinds of
        // refusal.
        QVERIFY2(text.contains(refused == QLatin1String("DATA") ? QStringLiteral("„Spam”") : QStringLiteral("Wiadomość 1")),
                 qPrintable(text));
        // The text must also say at which command it happened, for example "polecenie RCPT".
        QVERIFY2(text.contains(QStringLiteral("polecenie ") + refused), qPrintable(text));
        // The server refused that message only: the session was fine.
        QCOMPARE(failures.session, QList<bool>{false});
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.last().first().value<GVMail*>(), mails.back().get());
    }
    QCOMPARE(server.unaskedPipelining(), 0);
    // A transaction that ended well leaves nothing to reset: no RSET between messages.
    QCOMPARE(server.commands().count(QStringLiteral("RSET")), 0);
    // One session, or a fresh one after a refusal.
    QCOMPARE(server.sessions(), refused.isEmpty() ? 1 : 2);
    const auto got = server.received();
    // With a refusal, messages 0 and 2 arrive and message 1 does not, so 2 are expected instead of
    // 3.
    QCOMPARE(got.size(), refused.isEmpty() ? 3 : 2);
    for (const auto& r : got) {
        QCOMPARE(r.sender, QByteArray("nadawca@przyklad.pl"));
        QCOMPARE(r.recipients, (QList<QByteArray>{"jan@przyklad.pl", "ewa@przyklad.pl", "ukryty@przyklad.pl"}));
        GVMail arrived;
        arrived.setData(r.data);
        // The text was composed without a line break at its end; the last one here comes from
        // SMTP, which ends a message with a complete line.
        QCOMPARE(arrived.body(), QStringLiteral("Treść\n.\n..\nkoniec\n"));
        QCOMPARE(headerCount(r.data, "Bcc"), 0);
    }
}

void tst_GVSmtp::authentication_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // Both passwords contain "#", which would start the fragment part of a URL unless it is
    // percent-encoded.
    QTest::newRow("right password") << "Tajne#Haslo1" << true;
    QTest::newRow("wrong password") << "ZleHaslo#77" << false;
}

void tst_GVSmtp::authentication()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    SKIP_WITHOUT_SERVER();
    GVTestSmtpServer server;
    QVERIFY2(server.start(QString(), QStringLiteral("jan:Tajne#Haslo1")), qPrintable(server.errorText()));
    // The encoded password is put in first and itself contains "%23". The second arg() fills the
    // lowest-numbered marker, and 2 is lower than 23, so the port still lands in "%2". A test
    // password with "/" or "+" would encode to "%2F" or "%2B" and take the port as well, so it
    // would need another way to build the address.
    GVSmtp smtp(QStringLiteral("smtp://jan:%1@127.0.0.1:%2")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(password)))
                    .arg(server.port()));
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    QSignalSpy errors(&smtp, &GVSmtp::error);
    // Status texts are recorded too, because the password must not appear in progress messages any
    // more than in errors.
    QSignalSpy status(&smtp, &GVSmtp::status);
    Failures failures(&smtp);
    std::unique_ptr<GVMail> mail(composed(QStringLiteral("Z logowaniem")));
    smtp.send(mail.get());
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + errors.count(), 1, 30000);
    QCOMPARE(sent.count(), accepted ? 1 : 0);
    // A refused login fails the session, not just the message.
    QCOMPARE(failures.session, accepted ? QList<bool>() : QList<bool>{true});
    QCOMPARE(server.received().size(), accepted ? 1 : 0);
    if (accepted)
        QVERIFY(server.received().first().authenticated);
    else
        QVERIFY2(errors.first().first().toString().contains(QStringLiteral("nie przyjął logowania")),
                 qPrintable(errors.first().first().toString()));
    QStringList texts;
    // A spy is a list of argument lists, so adding the two joins their records; the first argument
    // of each is the text.
    for (const auto& args : status + errors)
        texts << args.first().toString();
    for (const QString& t : texts)
        QVERIFY2(!t.contains(password), qPrintable(t));
}

void tst_GVSmtp::loginOnlyInsideTls_data()
{
    using T = GVTestScriptedSmtpServer::StartTls;
    QTest::addColumn<int>("startTls");
    QTest::addColumn<QString>("scheme");      // as typed before the server's name
    QTest::addColumn<bool>("remote");         // the server counts as not on this machine
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("secured");        // the message went inside TLS
    QTest::addColumn<QString>("reason");      // part of the error, when not sent
    const QString refused = QStringLiteral("nie nawiązał połączenia szyfrowanego (odmówił STARTTLS)");
    const QString none = QStringLiteral("nie oferuje połączenia szyfrowanego");
    // Runs the seven server cases twice, giving 14 rows. The login makes the difference: where TLS
    // is missing on a remote server and plain text was not chosen, a message with a login must be
    // refused, while one without a login still goes out unencrypted.
    for (const bool login : {true, false}) {
        const char* with = login ? "login" : "no login";
        // Joins both parts into the row name, for example "no TLS offered, no login", which keeps
        // the 14 names distinct.
        const auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", name, with); };
        row("STARTTLS completed") << int(T::Completed) << QString() << true << login << true << true << QString();
        row("STARTTLS refused with 454") << int(T::Refused454) << QString() << true << login << !login << false
                                          << (login ? refused : QString());
        row("STARTTLS refused with 502") << int(T::Refused502) << QString() << true << login << !login << false
                                          << (login ? refused : QString());
        row("no TLS offered") << int(T::NotOffered) << QString() << true << login << !login << false
                               << (login ? none : QString());
        row("plain text chosen by the account") << int(T::NotOffered) << QStringLiteral("smtp://") << true << login
                                                << true << false << QString();
        row("plain text chosen, STARTTLS refused") << int(T::Refused454) << QStringLiteral("smtp://") << true << login
                                                   << true << false << QString();
        // No scheme is typed here, but the server counts as local, and that alone lets the login
        // through.
        row("loopback server without TLS") << int(T::NotOffered) << QString() << false << login << true << false
                                           << QString();
    }
}

void tst_GVSmtp::loginOnlyInsideTls()
{
    QFETCH(int, startTls);
    QFETCH(QString, scheme);
    QFETCH(bool, remote);
    QFETCH(bool, login);
    QFETCH(bool, sent);
    QFETCH(bool, secured);
    QFETCH(QString, reason);
    const QString password = QStringLiteral("Tajne#Haslo1");
    // The completed STARTTLS rows need the test server's certificate to be trusted; otherwise they
    // would fail on the certificate.
    GVMailTesting::setTrustedCertificates({GVTestTlsServer::certificate()});
    // The server really runs on this machine, so the exemption for loopback addresses is switched
    // off to make it count as remote.
    GVMailTesting::setLoopbackExempt(!remote);
    // A failed check returns early, so the guard restores both settings on that path too, before
    // another test can see them.
    const auto restore = qScopeGuard([] {
        GVMailTesting::setTrustedCertificates({});
        GVMailTesting::setLoopbackExempt(true);
    });
    GVTestScriptedSmtpServer server;
    server.setStartTls(GVTestScriptedSmtpServer::StartTls(startTls));
    server.setAuthOffered(true);
    QVERIFY(server.start());
    const QString credentials =
        login ? QStringLiteral("jan:%1@").arg(QString::fromLatin1(QUrl::toPercentEncoding(password))) : QString();
    GVSmtp smtp(scheme + credentials + server.address());
    const QString error = outcomeOfOne(smtp, QStringLiteral("Z logowaniem lub bez"));
    // An empty error text means the message was sent, so this compares the outcome with the row in
    // both directions.
    QCOMPARE(error.isEmpty(), sent);
    QCOMPARE(server.received().size(), sent ? 1 : 0);
    if (!sent) {
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.contains(server.address()), qPrintable(error));
    }
    // What the server heard: a login only where it may go, the message as the row says, and the
    // password never outside TLS unless the account chose plain text or the server is local.
    const bool clearAllowed = !scheme.isEmpty() || !remote;
    bool authSeen = false;
    bool mailSeen = false;
    bool mailSecured = false;
    const QByteArray plainB64 = (QByteArray("\0jan\0") + password.toUtf8()).toBase64();
    // AUTH LOGIN sends the password by itself in base64, so this form has to be looked for besides
    // the bare text.
    const QByteArray passB64 = password.toUtf8().toBase64();
    for (const auto& line : server.lines()) {
        // Commands may come in either case, so the first four letters are compared in upper case.
        const QByteArray verb = line.text.left(4).toUpper();
        authSeen = authSeen || verb == "AUTH";
        if (verb == "MAIL") {
            mailSeen = true;
            mailSecured = line.encrypted;
        }
        if (!line.encrypted && !clearAllowed) {
            QVERIFY2(!line.text.contains(password.toUtf8()) && !line.text.contains(plainB64)
                         && !line.text.contains(passB64),
                     line.text.constData());
            QVERIFY2(verb != "AUTH", line.text.constData());
        }
    }
    // In a refused row the client must stop before it logs in: neither AUTH nor MAIL may have been
    // heard.
    QCOMPARE(authSeen, login && sent);
    QCOMPARE(mailSeen, sent);
    QCOMPARE(mailSecured, sent && secured);
}

void tst_GVSmtp::plainServerAdviceWorksAsTyped_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv6") << QStringLiteral("::1");
}

// A remote server without TLS refuses a login with advice on choosing it knowingly: the address
// it advises, typed into the account as shown (with the login), reaches the same server.
void tst_GVSmtp::plainServerAdviceWorksAsTyped()
{
    QFETCH(QString, host);
    // Without this the loopback server would be exempt, the login would be accepted, and there
    // would be no advice to test.
    GVMailTesting::setLoopbackExempt(false);
    const auto restore = qScopeGuard([] { GVMailTesting::setLoopbackExempt(true); });
    GVTestScriptedSmtpServer server;
    server.setStartTls(GVTestScriptedSmtpServer::StartTls::NotOffered);
    server.setAuthOffered(true);
    // A machine may have IPv6 switched off; that says nothing about the client, so the row is
    // skipped and does not fail.
    if (!server.start(QHostAddress(host)))
        QSKIP("no loopback address of this family on this machine");
    GVSmtp refused(QStringLiteral("jan:Tajne1@") + server.address());
    const QString error = outcomeOfOne(refused, QStringLiteral("Bez szyfrowania"));
    const QString lead = QStringLiteral("wpisując ");
    const int at = error.indexOf(lead);
    QVERIFY2(at >= 0 && error.endsWith(QLatin1Char('.')), qPrintable(error));
    // The advised address runs from the lead-in words to the full stop that ends the sentence;
    // chopped(1) takes off that full stop.
    const QString advised = error.mid(at + lead.size()).chopped(1);
    QCOMPARE(advised, QStringLiteral("smtp://") + server.address());
    QCOMPARE(server.received().size(), 0);
    const QString typed = advised.left(7) + QStringLiteral("jan:Tajne1@") + advised.mid(7);
    GVSmtp chosen(typed);
    QCOMPARE(outcomeOfOne(chosen, QStringLiteral("Bez szyfrowania, świadomie")), QString());
    QCOMPARE(server.received().size(), 1);
}

void tst_GVSmtp::untrustedCertificateIsRefused_data()
{
    QTest::addColumn<bool>("implicitTls");
    // The two rows reach TLS in different ways: smtps encrypts from the first byte, while STARTTLS
    // upgrades a connection that began in plain text. A certificate that is not trusted must stop
    // both.
    QTest::newRow("smtps") << true;
    QTest::newRow("starttls") << false;
}

void tst_GVSmtp::untrustedCertificateIsRefused()
{
    QFETCH(bool, implicitTls);
    SKIP_WITHOUT_SERVER();
    GVTestSmtpServer server;
    QVERIFY2(server.startUntrusted(implicitTls), qPrintable(server.errorText()));
    GVSmtp smtp((implicitTls ? QStringLiteral("smtps://") : QString())
                + server.address());
    const QString text = outcomeOfOne(smtp, QStringLiteral("Tylko bezpiecznie"));
    QVERIFY2(text.contains(QStringLiteral("zabezpieczyć")), qPrintable(text));
    // An error text alone would not be enough; the message must not have reached the server
    // either.
    QCOMPARE(server.received().size(), 0);
}

void tst_GVSmtp::serverOfferingTlsLaterIsAskedForIt_data()
{
    QTest::addColumn<QString>("credentials");
    QTest::newRow("without login") << QString();
    QTest::newRow("with login") << QStringLiteral("jan:Tajne#Haslo1");
}

// The address of a server that offered no STARTTLS is remembered for a while; a server found
// there since then that offers it (and here requires it) is still secured before anything is
// sent, the password above all.
void tst_GVSmtp::serverOfferingTlsLaterIsAskedForIt()
{
    QFETCH(QString, credentials);
    SKIP_WITHOUT_SERVER();
    // Only the part after the first colon is encoded, so the colon between name and password stays
    // a separator: jan:Tajne#Haslo1 becomes jan:Tajne%23Haslo1@. Without credentials the result is
    // empty and the position is not used.
    const int colon = credentials.indexOf(QLatin1Char(':'));
    const QString login = credentials.isEmpty()
        ? QString()
        : credentials.left(colon) + QLatin1Char(':')
            + QString::fromLatin1(QUrl::toPercentEncoding(credentials.mid(colon + 1))) + QLatin1Char('@');
    // The second server takes the first one's port once it is let go; another program may take
    // it first, which the server says: then the two start again on another port.
    GVTestSmtpServer secured;
    // The loop ends when the second server starts. A start that fails because the port is in use
    // is tried again with a new pair, up to ten attempts; another kind of failure ends the test at
    // once.
    for (int attempt = 1;; ++attempt) {
        int port = 0;
        {
            // The inner block matters: at its end the client goes first and then this server,
            // which frees the port before the second server asks for it.
            GVTestSmtpServer plain;
            QVERIFY2(plain.start(QString(), credentials), qPrintable(plain.errorText()));
            port = plain.port();
            GVSmtp smtp(QStringLiteral("smtp://") + login + plain.address());
            const QString text = outcomeOfOne(smtp, QStringLiteral("Bez szyfrowania"));
            QVERIFY2(text.isEmpty(), qPrintable(text));
        }
        secured.setPort(port);
        if (secured.startUntrusted(false))
            break;
        QVERIFY2(attempt < 10 && secured.errorText().contains(QLatin1String("in use")), qPrintable(secured.errorText()));
    }
    GVSmtp smtp(QStringLiteral("smtp://") + login + secured.address());
    const QString text = outcomeOfOne(smtp, QStringLiteral("Tylko bezpiecznie"));
    // This server's certificate is not trusted, so the TLS error proves that encryption was
    // attempted. A client relying on what it learned from the first server would not have got this
    // far.
    QVERIFY2(text.contains(QStringLiteral("zabezpieczyć")), qPrintable(text));
    QCOMPARE(secured.received().size(), 0);
}

void tst_GVSmtp::serverFaults_data()
{
    // The first column picks how the peer behaves, the second is a part of the error text the user
    // must get.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected");
    QTest::newRow("silent server times out") << "silent" << "nie odpowiada";
    QTest::newRow("nobody listening") << "closed" << "Brak połączenia";
    QTest::newRow("greeting refused") << "refusing" << "nie przyjął połączenia";
}

// Three messages handed over together to a server that cannot take them: each is told, as a
// failure of the session, after one try; the server is not tried once per message.
void tst_GVSmtp::serverFaults()
{
    QFETCH(QString, server);
    QFETCH(QString, expected);
    // Keeps the silent row short: the client has to give up by itself well within the 20-second
    // wait below.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 1);
    // Nobody listens on port 1 of this machine; a port just let go could be another test's by now.
    QTcpServer peer;
    if (server != QLatin1String("closed"))
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server == QLatin1String("closed") ? 1 : peer.serverPort();
    int connections = 0;
    // Counts connections, which is how the test sees whether the server was tried once or once per
    // message. In the silent row the connection is accepted and nothing is written, so the client
    // waits for a greeting that does not come.
    connect(&peer, &QTcpServer::newConnection, &peer, [&] {
        while (QTcpSocket* s = peer.nextPendingConnection()) {
            ++connections;
            if (server == QLatin1String("refusing"))
                s->write("554 5.3.2 Serwer zajety\r\n");
        }
    });
    GVSmtp smtp(QStringLiteral("127.0.0.1:%1").arg(port));
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    QSignalSpy closed(&smtp, &GVSmtp::disconnected);
    Failures failures(&smtp);
    std::vector<std::unique_ptr<GVMail>> mails;
    for (int i = 0; i < 3; ++i) {
        mails.emplace_back(composed(QStringLiteral("Cisza %1").arg(i)));
        smtp.send(mails.back().get());
    }
    QTRY_COMPARE_WITH_TIMEOUT(failures.texts.size(), 3, 20000);
    QCOMPARE(sent.count(), 0);
    // The server could not be used at all, so unlike a refused recipient this counts against the
    // session for each of the three messages.
    QCOMPARE(failures.session, (QList<bool>{true, true, true}));
    for (int i = 0; i < 3; ++i) {
        const QString& text = failures.texts.at(i);
        QVERIFY2(text.contains(QStringLiteral("Cisza %1").arg(i)), qPrintable(text));
        QVERIFY2(text.contains(expected), qPrintable(text));
        // The mail library's own English wording stays out of what the user reads.
        QVERIFY2(!text.contains(QStringLiteral("socket"), Qt::CaseInsensitive), qPrintable(text));
    }
    // One connection for three messages; with nobody listening, peer never accepts one and the
    // count stays 0.
    QCOMPARE(connections, server == QLatin1String("closed") ? 0 : 1);
    // The failed session must be over before the next steps, so that what follows is not counted
    // as part of it.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);

    // A message held behind the failed one, handed over before its failure was known, waits for
    // its turn without trying the server; given up, it fails without a session of its own.
    std::unique_ptr<GVMail> held(composed(QStringLiteral("Wstrzymana")));
    smtp.hold(held.get());
    smtp.release(false);
    QTRY_COMPARE_WITH_TIMEOUT(failures.texts.size(), 4, 20000);
    QVERIFY2(failures.texts.last().contains(QStringLiteral("Wstrzymana")), qPrintable(failures.texts.last()));
    QCOMPARE(failures.session.last(), false);
    // The count is unchanged, so neither holding nor giving up the message opened a connection.
    QCOMPARE(connections, server == QLatin1String("closed") ? 0 : 1);

    // A message handed over after the failure was told tries the server again.
    std::unique_ptr<GVMail> later(composed(QStringLiteral("Później")));
    smtp.send(later.get());
    QTRY_COMPARE_WITH_TIMEOUT(failures.texts.size(), 5, 20000);
    // The second connection shows that an earlier failure does not keep the client from trying
    // again.
    QCOMPARE(connections, server == QLatin1String("closed") ? 0 : 2);
}

void tst_GVSmtp::closingWhileServerIsSilentDoesNotWait()
{
    // With the long default time-out, only the stop request can end the blocked session.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 3600);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Created with new because deleting it at a chosen moment is the step under test.
    auto* smtp = new GVSmtp(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    QSignalSpy status(smtp, &GVSmtp::status);
    QSignalSpy sent(smtp, &GVSmtp::sentMail);
    std::unique_ptr<GVMail> mail(composed(QStringLiteral("Cisza")));
    smtp->send(mail.get());
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 10000);
    // Once the connection is pending, the client has reached a server that sends no greeting, so
    // the delete below meets a session that is waiting.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
    delete smtp;
    // Lets signals that were still queued be delivered, so a late sentMail would be counted by the
    // next check.
    QCoreApplication::processEvents();
    QCOMPARE(sent.count(), 0);
}

void tst_GVSmtp::addressesTheEnvelopeWouldMisreadAreRefused_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("bad");
    // The last column is the whole entry as typed, because the error must quote that and not just
    // the part that could be read as an address. The fault sits in To, Cc and Bcc in turn.
    QTest::newRow("recipients without a comma") << "jan@x.pl zly4@x.pl" << "" << "" << "jan@x.pl zly4@x.pl";
    QTest::newRow("copy without a comma") << "jan@x.pl" << "ewa@x.pl zly4@x.pl" << "" << "ewa@x.pl zly4@x.pl";
    QTest::newRow("hidden copy after the brackets") << "jan@x.pl" << "" << "Ewa <ewa@x.pl> zly4@x.pl"
                                                    << "Ewa <ewa@x.pl> zly4@x.pl";
}

// A list the envelope would read as fewer addresses than typed never reaches the server; the
// message is refused naming the address, and the client goes on with the next one.
void tst_GVSmtp::addressesTheEnvelopeWouldMisreadAreRefused()
{
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(QString, bad);
    GVTestScriptedSmtpServer server;
    QVERIFY(server.start());
    GVSmtp smtp(server.address());
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    Failures failures(&smtp);
    GVMail wrong(kSender, to, QStringLiteral("Zły adres"), QStringLiteral("Treść"), 0, cc, bcc);
    std::unique_ptr<GVMail> good(composed(QStringLiteral("Dobry adres")));
    smtp.send(&wrong);
    smtp.send(good.get());
    // One failure and one success are expected; the order of the two is left open.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failures.texts.size(), 2, 30000);
    QCOMPARE(failures.texts.size(), 1);
    QVERIFY2(failures.texts.first().contains(bad), qPrintable(failures.texts.first()));
    QVERIFY2(failures.texts.first().contains(QStringLiteral("Zły adres")), qPrintable(failures.texts.first()));
    // The message was at fault and not the connection, so the session must not be reported as
    // failed.
    QCOMPARE(failures.session, QList<bool>{false});
    QCOMPARE(sent.first().first().value<GVMail*>(), good.get());
    const auto got = server.received();
    // A single message on the server, with the good one's recipients, shows that nothing of the
    // wrong one was accepted, not even for the part of its list that could be read.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().recipients, (QList<QByteArray>{"jan@przyklad.pl", "ewa@przyklad.pl", "ukryty@przyklad.pl"}));
}

void tst_GVSmtp::abandoningDuringTheNameLookup_data()
{
    QTest::addColumn<QString>("host");
    // The rows differ in how much lookup work there is: none for a numeric address, a local answer
    // for localhost, and a real query for a name under .invalid, a domain reserved so that it does
    // not resolve.
    QTest::newRow("numeric address") << "127.0.0.1:1";
    QTest::newRow("local name") << "localhost:1";
    QTest::newRow("name for the resolver") << "gvcrm-nieistniejacy-serwer.invalid:25";
}

// Clients deleted while their sessions look the server up, again and again, several at a time:
// nothing of a lookup may outlive the session that asked for it (the sanitizer build tells), and
// a name is still looked up right afterwards.
void tst_GVSmtp::abandoningDuringTheNameLookup()
{
    QFETCH(QString, host);
    // With a long time-out, sessions do not end through it, so deleting the client is what has to
    // stop them.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 3600);
    // One message serves all 150 clients of a row (25 rounds of 6). It is declared outside the
    // loop so that it outlives them.
    std::unique_ptr<GVMail> mail(composed(QStringLiteral("Porzucona")));
    for (int round = 0; round < 25; ++round) {
        std::vector<std::unique_ptr<GVSmtp>> clients;
        for (int i = 0; i < 6; ++i) {
            clients.emplace_back(std::make_unique<GVSmtp>(host));
            clients.back()->send(mail.get());
        }
        // From at once to well into the lookup.
        QTest::qWait(round % 6);
        clients.clear();
    }

    GVTestScriptedSmtpServer server;
    QVERIFY(server.start());
    // Uses the name localhost and not the number, so that this session has to go through a lookup
    // as well.
    GVSmtp smtp(QStringLiteral("localhost:%1").arg(server.port()));
    QSignalSpy sent(&smtp, &GVSmtp::sentMail);
    Failures failures(&smtp);
    std::unique_ptr<GVMail> last(composed(QStringLiteral("Po porzuconych")));
    smtp.send(last.get());
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failures.texts.size(), 1, 30000);
    // value(0) gives an empty string for an empty list, which matters because the message can be
    // evaluated even when the check passes.
    QVERIFY2(failures.texts.isEmpty(), qPrintable(failures.texts.value(0)));
    QCOMPARE(server.received().size(), 1);
}

// The generated moc code is included below because the Q_OBJECT class is defined in this source
// and not in a header; it has to come after the class definition.
GV_TEST_MAIN(tst_GVSmtp)
#include "tst_gvsmtp.moc"
