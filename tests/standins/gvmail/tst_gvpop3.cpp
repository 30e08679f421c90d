/*
 * Runs GVPop3 against local servers and checks what each receiving round delivers, reports and
 * remembers. Some tests need a real dovecot-pop3d and are skipped without it; the others use a
 * scripted server whose replies can be bent, or a socket that never answers. Nearly every test
 * goes through receive(), which turns one round's signals into a Round, and the pairs collected
 * there are handed to a later client with setReceived() to stand for the next program run. The
 * time-out setting, the trusted certificates and the loopback exemption are shared by the whole
 * process, so a test that changes one puts it back.
 */
#include "gvmail.h"
#include "gvmailtesting.h"
#include "gvpop3.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvtestpop3server.h"
#include "gvtestscriptedpop3server.h"
#include "gvtesttlsserver.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSettings>

#include <QTcpServer>

namespace {

// Builds a message that differs by number in subject, date and body. The number is put into the
// minutes after a fixed 0, so it must stay a single digit: 1 gives 10:01:00. The caller's line
// stands before "koniec", so a reader that stops too early at a line of dots loses the ending.
QByteArray message(int n, const char* bodyLine)
{
    return QStringLiteral("From: Nadawca <nadawca@przyklad.pl>\n"
                          "To: jan@przyklad.pl\n"
                          "Subject: Wiadomość %1\n"
                          "Date: Mon, 1 Jun 2026 10:0%1:00 +0200\n"
                          "MIME-Version: 1.0\n"
                          "Content-Type: text/plain; charset=UTF-8\n"
                          "Content-Transfer-Encoding: 8bit\n"
                          "\n"
                          "Treść %1\n"
                          "%2\n"
                          "koniec\n")
        .arg(n).arg(QLatin1String(bodyLine)).toUtf8();
}

// Collects what one receiving round delivers and frees the messages.
struct Round
{
    // Filled in the order of delivery, so subjects, bodies and received share their indexes.
    QList<QString> subjects;
    QList<QString> bodies;
    QStringList errors;
    QStringList statuses;
    QList<QPair<QString, QString>> received;    // UIDL and digest of each delivered message
    // UIDL and digest of messages the client knew by their text from an earlier record; they are
    // told here and not delivered again.
    QList<QPair<QString, QString>> recognised;
};

// Runs one round to its end in a local event loop. Failures of the round itself, such as a missing
// disconnected signal, are added to errors, so a caller that checks for an empty list catches them
// too.
Round receive(GVPop3& pop3)
{
    Round r;
    // The spy has to exist before the round starts, or a signal sent early would be missed.
    QSignalSpy closed(&pop3, &GVPop3::disconnected);
    auto c1 = QObject::connect(&pop3, &GVPop3::newMail, [&](GVMail* m) {
        r.subjects << m->subject();
        r.bodies << m->body();
        // Both lookups take the message pointer, so they come before the delete below. The handler
        // owns the message and must free it.
        r.received << qMakePair(pop3.uidOf(m), pop3.digestOf(m));
        delete m;
    });
    auto c4 = QObject::connect(&pop3, &GVPop3::recognised, [&](const QString& uid, const QString& digest) {
        r.recognised << qMakePair(uid, digest);
    });
    auto c2 = QObject::connect(&pop3, &GVPop3::error, [&](const QString& t) { r.errors << t; });
    auto c3 = QObject::connect(&pop3, &GVPop3::status, [&](const QString& t) { r.statuses << t; });
    pop3.getAllMails(false);
    // The 30 seconds are longer than the usual 20 second time-out, so a stalled server shows up as
    // the client's own error and not as a missing signal.
    if (!closed.wait(30000))
        r.errors << QStringLiteral("no disconnected signal");
    else if (closed.first().first().value<GVPop3*>() != &pop3)
        r.errors << QStringLiteral("disconnected names another client");
    // The handlers hold references to the local r, and the same client is often used for another
    // round, so none may stay connected after the return.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    QObject::disconnect(c4);
    return r;
}

} // namespace

class tst_GVPop3 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoMessagesThenNothingNew();
    void wrongPasswordIsNeverShown();
    void silentServerTimesOut();
    void roundLeavesTheSettingsFileAlone();
    void timeOutInsideRetrEndsTheRound();
    void largeMessageArrivesWhole_data();
    void largeMessageArrivesWhole();
    void serverWithoutUidlDeliversEachMessageOnce_data();
    void serverWithoutUidlDeliversEachMessageOnce();
    void echoedPasswordIsMasked_data();
    void echoedPasswordIsMasked();
    void nameAppearingLaterIsRecognised();
    void loginOnlyInsideTls_data();
    void loginOnlyInsideTls();
    void garbageQuotedAsShortPrintableExcerpt_data();
    void garbageQuotedAsShortPrintableExcerpt();
};

void tst_GVPop3::initTestCase()
{
    // Qt Test calls this once before the first test function, so the mail system is set up before
    // any message is made.
    GVMail::initMailSystem();
    // The usual time-out in seconds. Tests that shorten it write 20 back.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
}

void tst_GVPop3::twoMessagesThenNothingNew()
{
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server server;
    // A line with a lone dot ends a message in POP3, so the server sends it with a second dot in
    // front. The client must take that dot off again and read on to "koniec".
    QVERIFY(server.addMessage(message(1, ".")));
    QVERIFY(server.addMessage(message(2, "..")));
    QVERIFY2(server.start(QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(server.errorText()));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    Round first;
    {
        GVPop3 pop3(host, QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9"));
        // Asked twice before the round ends: still one round, each message once.
        pop3.getAllMails(false);
        // This calls getAllMails() a second time while the first request is still open.
        first = receive(pop3);
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join(QLatin1Char('\n'))));
        QCOMPARE(first.subjects, (QList<QString>{QStringLiteral("Wiadomość 1"), QStringLiteral("Wiadomość 2")}));
        // The expected text shows the dots exactly as stored: one here and two in the next
        // message, neither doubled nor shortened.
        QCOMPARE(first.bodies.value(0), QStringLiteral("Treść 1\n.\nkoniec\n"));
        QCOMPARE(first.bodies.value(1), QStringLiteral("Treść 2\n..\nkoniec\n"));

        // The same client asks again without any record being set, so what it remembers itself
        // must be enough.
        const Round second = receive(pop3);
        QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors.join(QLatin1Char('\n'))));
        QCOMPARE(second.subjects.size(), 0);
    }
    // A new client for the same account (the next program run) given the receiver's record of
    // what was delivered.
    GVPop3 later(host, QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9"));
    // Must come before the round, since the new client has delivered nothing itself and knows the
    // two messages only from this list.
    later.setReceived(first.received);
    const Round third = receive(later);
    QVERIFY2(third.errors.isEmpty(), qPrintable(third.errors.join(QLatin1Char('\n'))));
    QCOMPARE(third.subjects.size(), 0);
}

void tst_GVPop3::wrongPasswordIsNeverShown()
{
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server server;
    QVERIFY(server.addMessage(message(1, "x")));
    QVERIFY2(server.start(QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(server.errorText()));
    const QString wrong = QStringLiteral("Bledne#Haslo42");
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("jan"), wrong);
    const Round r = receive(pop3);
    QCOMPARE(r.subjects.size(), 0);
    QCOMPARE(r.errors.size(), 1);
    // Looks for the password that was typed and for the one the server expects, in status lines as
    // well as in the error.
    for (const QString& t : r.errors + r.statuses)
        QVERIFY2(!t.contains(wrong) && !t.contains(QStringLiteral("Pocztowe#Haslo9")), qPrintable(t));
    QVERIFY2(r.errors.first().contains(QStringLiteral("127.0.0.1")), qPrintable(r.errors.first()));
}

void tst_GVPop3::silentServerTimesOut()
{
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 1);
    // The system completes the connection for a listening socket even though the test never
    // accepts it. The client therefore connects and then waits in vain for a greeting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("jan"),
                QStringLiteral("x"));
    const Round r = receive(pop3);
    // Put back before the checks, because a failing QCOMPARE returns at once and would leave the
    // later tests with one second.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().contains(QStringLiteral("nie odpowiada")), qPrintable(r.errors.first()));
}

void tst_GVPop3::roundLeavesTheSettingsFileAlone()
{
    // The record of what was received is the receiver's: a round writes nothing to the settings
    // file, and a list the file kept from earlier is only read until the receiver forgets it.
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server server;
    for (int i = 1; i <= 3; ++i)
        QVERIFY(server.addMessage(message(i, "x")));
    QVERIFY2(server.start(QStringLiteral("ola"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(server.errorText()));
    // Opens the settings under the application's names, or GV and gvcrm where these are empty. It
    // has to be the same file the client reads, or the seeded entry below would not be found.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                       QCoreApplication::organizationName().isEmpty() ? QStringLiteral("GV")
                                                                      : QCoreApplication::organizationName(),
                       QCoreApplication::applicationName().isEmpty() ? QStringLiteral("gvcrm")
                                                                     : QCoreApplication::applicationName());
    const QString key = QStringLiteral("/GVCRM/SETTINGS/MAIL:UIDL_")
                        + QString::fromLatin1(QCryptographicHash::hash(
                                                  QStringLiteral("ola@127.0.0.1:%1").arg(server.port()).toUtf8(),
                                                  QCryptographicHash::Sha1)
                                                  .toHex());
    // One old entry that names none of the three messages, so all three are still delivered. The
    // sync puts it on disk before the file is read for comparison.
    settings.setValue(key, QStringList{QStringLiteral("stary")});
    settings.sync();
    const QString file = settings.fileName();
    // Reads the raw bytes from disk, so any write by the round shows, even one that a cached
    // settings object would hide.
    auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("ola"), QStringLiteral("Pocztowe#Haslo9"));
    // The old list is readable before any round has run.
    QCOMPARE(pop3.settingsList(), QStringList{QStringLiteral("stary")});
    const Round first = receive(pop3);
    QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join(QLatin1Char('\n'))));
    QCOMPARE(first.subjects.size(), 3);
    QCOMPARE(contents(), before);
    // What the client delivered itself holds: the next round delivers nothing.
    const Round again = receive(pop3);
    QVERIFY2(again.errors.isEmpty(), qPrintable(again.errors.join(QLatin1Char('\n'))));
    QCOMPARE(again.subjects.size(), 0);
    pop3.forgetSettingsList();
    QVERIFY(pop3.settingsList().isEmpty());
    // Brings in what was changed on disk before the key is looked up.
    settings.sync();
    QVERIFY(!settings.contains(key));
}

void tst_GVPop3::timeOutInsideRetrEndsTheRound()
{
    // The server sends "+OK" and half the message, then stays silent: the round ends with one
    // time-out error well before the time-out could have passed twice, and the client still works.
    const int timeoutSeconds = 2;
    // Short enough to keep the test quick; the setting is read in seconds, as the "(2 s)" expected
    // in the error shows.
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), timeoutSeconds);
    GVTestScriptedPop3Server peer;
    peer.setMessages({message(1, "pierwsza"), message(2, "druga")});
    // The stall comes after login and after the RETR reply has begun, unlike the silent server
    // above, which never sends a greeting.
    peer.setStallInRetr(true);
    QVERIFY(peer.start(QStringLiteral("jan"), QStringLiteral("Haslo#123")));
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(peer.port()), QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    QElapsedTimer clock;
    clock.start();
    const Round cut = receive(pop3);
    // Taken right after the round, so that the checks do not add to it.
    const qint64 elapsed = clock.elapsed();
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    // Half a message must not be delivered as if it were whole.
    QCOMPARE(cut.subjects.size(), 0);
    QCOMPARE(cut.errors.size(), 1);
    QVERIFY2(cut.errors.first().contains(QStringLiteral("nie odpowiada")), qPrintable(cut.errors.first()));
    QVERIFY2(cut.errors.first().contains(QStringLiteral("(%1 s)").arg(timeoutSeconds)), qPrintable(cut.errors.first()));
    // With a time-out of 2 seconds the round must end in under 4000 ms. Waiting again for a QUIT
    // reply or a second message would go past that.
    QVERIFY2(elapsed < 2 * timeoutSeconds * 1000, qPrintable(QString::number(elapsed)));
    // The second message is not asked for once the first has stalled.
    QCOMPARE(peer.count(QStringLiteral("RETR")), 1);

    // The next round, with a server that answers, gets both messages.
    peer.setStallInRetr(false);
    // Uses the same client object, so the cut round must not have marked the first message as
    // received.
    const Round next = receive(pop3);
    QVERIFY2(next.errors.isEmpty(), qPrintable(next.errors.join(QLatin1Char('\n'))));
    QCOMPARE(next.subjects, (QList<QString>{QStringLiteral("Wiadomość 1"), QStringLiteral("Wiadomość 2")}));
}

void tst_GVPop3::largeMessageArrivesWhole_data()
{
    // A large message is compressed and its digest taken while it arrives.
    QTest::addColumn<qsizetype>("size");      // of the text
    // The announced size is only a hint: the rows below set it equal to, above and below the true
    // one.
    QTest::addColumn<qsizetype>("listed");    // the size LIST gives (0: its own)
    const qsizetype mb = 1024 * 1024;
    // 3 * 1048576 + 4321 gives 3150049 bytes. The zero is cast because Qt Test needs the value to
    // have exactly the column's type, and a plain 0 is an int.
    QTest::newRow("whole chunks and a piece") << 3 * mb + 4321 << qsizetype(0);
    QTest::newRow("whole chunks only") << 3 * mb << qsizetype(0);
    QTest::newRow("smaller than the server said") << 3 * mb + 4321 << 9 * mb;
    QTest::newRow("larger than the server said") << 3 * mb + 4321 << 2 * mb + 5;
}

// Builds a message of exactly the wanted size, fetches it and compares the text, the stored form
// and the digest. The split literal "\x85" "czeniu" below matters: a hex escape runs on over hex
// digits, and c is one.
void tst_GVPop3::largeMessageArrivesWhole()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, listed);
    // A text part, then a log whose lines start with dots (stuffed on the way), up to the size.
    QByteArray text = "From: Nadawca <nadawca@przyklad.pl>\r\nTo: jan@przyklad.pl\r\nSubject: Dziennik\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"G\"\r\n\r\n"
                      "--G\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nDziennik w za\xc5\x82\xc4\x85" "czeniu.\r\n"
                      "--G\r\nContent-Type: application/octet-stream\r\n\r\n";
    // These 9 bytes close the multipart message and are kept out of the filling, so that they can
    // be added last.
    const QByteArray end = "\r\n--G--\r\n";
    // A fixed seed gives the same text on each run, so a failure can be repeated.
    quint32 x = 11;
    for (int line = 0; text.size() + end.size() < size; ++line) {
        // Lines start in turn with one dot, two dots and none: ".0 ", "..1 ", "2 ". Both dotted
        // kinds must come back unchanged.
        QByteArray l = line % 3 == 0 ? "." : line % 3 == 1 ? ".." : "";
        l += QByteArray::number(line) + ' ';
        for (int i = 0; i < 60; ++i) {
            // The unsigned product wraps at 32 bits by design. From 11 it becomes 3548745448,
            // whose top byte is 211, and 211 % 26 is 3, the letter d.
            x = x * 1103515245u + 12345u;
            l += char('a' + (x >> 24) % 26);
        }
        text += l + "\r\n";
    }
    // The loop may run past the size in its last line. For 3150049 the text is cut to 3150040
    // bytes and the 9 byte ending makes it exact.
    text.truncate(size - end.size());
    text += end;
    QCOMPARE(text.size(), size);

    GVTestScriptedPop3Server peer;
    peer.setMessages({text});
    peer.setListedSize(listed);
    QVERIFY(peer.start(QStringLiteral("jan"), QStringLiteral("Haslo#123")));
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(peer.port()), QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    QByteArray received;
    QByteArray stored;
    QString digest;
    QString body;
    // Handled here and not through receive(), because the raw and compressed data are needed too
    // and must be copied before the message is deleted.
    QObject::connect(&pop3, &GVPop3::newMail, [&](GVMail* m) {
        received = m->sendData();
        stored = m->compressedData();
        digest = pop3.digestOf(m);
        body = m->body();
        delete m;
    });
    QStringList errors;
    QObject::connect(&pop3, &GVPop3::error, [&](const QString& t) { errors << t; });
    QSignalSpy closed(&pop3, &GVPop3::disconnected);
    pop3.getAllMails(false);
    QVERIFY(closed.wait(30000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // Compared first, so that a lost or doubled piece is reported with its length.
    QCOMPARE(received.size(), text.size());
    QVERIFY(received == text);
    QCOMPARE(body, QStringLiteral("Dziennik w załączeniu."));
    // The stored form is qCompress's, and the digest leaves out the line break before the dot.
    QVERIFY(qUncompress(stored) == text);
    // Of 3150049 bytes the first 3150047 are hashed.
    QCOMPARE(digest, QString::fromLatin1(QCryptographicHash::hash(text.left(text.size() - 2),
                                                                  QCryptographicHash::Sha1).toHex()));
}

void tst_GVPop3::serverWithoutUidlDeliversEachMessageOnce_data()
{
    QTest::addColumn<bool>("top");
    // TOP fetches the start of a message without the whole, so the two rows check that messages
    // are told apart with and without it.
    QTest::newRow("TOP offered") << true;
    QTest::newRow("no TOP either") << false;
}

void tst_GVPop3::serverWithoutUidlDeliversEachMessageOnce()
{
    QFETCH(bool, top);
    GVTestScriptedPop3Server peer;
    peer.setMessages({message(1, "a"), message(2, "b")});
    // With no names from the server, the client has only the messages themselves to tell them
    // apart.
    peer.setUidl(false);
    peer.setTop(top);
    QVERIFY(peer.start(QStringLiteral("jan"), QStringLiteral("Haslo#123")));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    Round first;
    {
        GVPop3 pop3(host, QStringLiteral("jan"), QStringLiteral("Haslo#123"));
        first = receive(pop3);
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join(QLatin1Char('\n'))));
        QCOMPARE(first.subjects, (QList<QString>{QStringLiteral("Wiadomość 1"), QStringLiteral("Wiadomość 2")}));
        // Counted before the second round, so it covers the first one alone: one fetch for each
        // message.
        QCOMPARE(peer.count(QStringLiteral("RETR")), 2);

        const Round second = receive(pop3);
        QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors.join(QLatin1Char('\n'))));
        QCOMPARE(second.subjects.size(), 0);
    }
    // A message added later is the only one the next program run gets.
    peer.setMessages({message(1, "a"), message(2, "b"), message(3, "c")});
    GVPop3 later(host, QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    // The pairs of this record carry digests but no names, so the match rests on the digest.
    later.setReceived(first.received);
    const Round third = receive(later);
    QVERIFY2(third.errors.isEmpty(), qPrintable(third.errors.join(QLatin1Char('\n'))));
    QCOMPARE(third.subjects, (QList<QString>{QStringLiteral("Wiadomość 3")}));
}

void tst_GVPop3::echoedPasswordIsMasked_data()
{
    // Must be the same password as in the test function, since the rows derive their echoes from
    // it.
    const QByteArray password("Tajne#Haslo9");
    QTest::addColumn<QByteArray>("echo");
    QTest::newRow("as sent") << password;
    QTest::newRow("upper case") << password.toUpper();
    QTest::newRow("lower case") << password.toLower();
    // The 12 bytes become 16 characters, in which the plain password can no longer be found by a
    // simple search.
    QTest::newRow("base64") << password.toBase64();
    QTest::newRow("base64 upper case") << password.toBase64().toUpper();
    // A PLAIN login is a zero byte, the user, a zero byte and the password. The first zero is made
    // as a one-byte array, because a string literal starting with it would count as empty.
    QTest::newRow("base64 of a PLAIN login") << (QByteArray(1, '\0') + "jan" + '\0' + password).toBase64();
}

void tst_GVPop3::echoedPasswordIsMasked()
{
    QFETCH(QByteArray, echo);
    const QString password = QStringLiteral("Tajne#Haslo9");
    GVTestScriptedPop3Server peer;
    peer.setMessages({message(1, "a")});
    // The refusal carries the echo in the middle of readable text, so the client has to mask a
    // part of the line.
    peer.setPassRefusal("-ERR [AUTH] Odrzucono PASS " + echo + " dla jan");
    QVERIFY(peer.start(QStringLiteral("jan"), password));
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(peer.port()), QStringLiteral("jan"), password);
    const Round r = receive(pop3);
    QCOMPARE(r.subjects.size(), 0);
    QCOMPARE(r.errors.size(), 1);
    // The error must still say that the login was refused; masking may not swallow the message.
    QVERIFY2(r.errors.first().contains(QStringLiteral("nie przyjął logowania")), qPrintable(r.errors.first()));
    // Ignoring case makes the search stricter: an echo that was only changed in case would be
    // found as well.
    for (const QString& t : r.errors + r.statuses)
        QVERIFY2(!t.contains(QString::fromLatin1(echo), Qt::CaseInsensitive), qPrintable(t));
}

void tst_GVPop3::nameAppearingLaterIsRecognised()
{
    // Messages received while the server named none are the same messages once it names them:
    // recognised by their text once (with their names told), then by their names alone.
    GVTestScriptedPop3Server peer;
    peer.setMessages({message(1, "a"), message(2, "b")});
    peer.setUidl(false);
    QVERIFY(peer.start(QStringLiteral("jan"), QStringLiteral("Haslo#123")));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    GVPop3 unnamed(host, QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    const Round first = receive(unnamed);
    QCOMPARE(first.subjects.size(), 2);
    for (const auto& r : first.received) {
        QVERIFY(r.first.isEmpty());
        // A SHA-1 digest is 20 bytes, so 40 hex digits.
        QCOMPARE(r.second.size(), 40);
    }

    // From here on the same server names its messages. The first two texts are unchanged, so their
    // digests still match the record.
    peer.setUidl(true);
    peer.setMessages({message(1, "a"), message(2, "b"), message(3, "c")});
    GVPop3 named(host, QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    named.setReceived(first.received);
    const Round second = receive(named);
    QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors.join(QLatin1Char('\n'))));
    QCOMPARE(second.subjects, QList<QString>{QStringLiteral("Wiadomość 3")});
    QCOMPARE(second.recognised.size(), 2);
    // The record for the last round is made of message 3 as delivered and messages 1 and 2 as
    // recognised: three pairs, each with its name, and none of the old nameless ones.
    QList<QPair<QString, QString>> record = second.received;
    for (const auto& r : second.recognised) {
        QVERIFY(!r.first.isEmpty());
        // The digest must be one from the first round, stored there with an empty name. This ties
        // each new name to the right kind of entry.
        QVERIFY(first.received.contains(qMakePair(QString(), r.second)));
        record << r;
    }

    // The server's count runs on over all rounds, so it is noted here and must be the same after
    // the last one.
    const int retr = peer.count(QStringLiteral("RETR"));
    GVPop3 later(host, QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    later.setReceived(record);
    const Round third = receive(later);
    QCOMPARE(third.subjects.size(), 0);
    // With the names known, no message has to be fetched just to be recognised.
    QCOMPARE(peer.count(QStringLiteral("RETR")), retr);
}

void tst_GVPop3::garbageQuotedAsShortPrintableExcerpt_data()
{
    QTest::addColumn<QByteArray>("refusal");
    QTest::addColumn<QString>("excerpt");
    // The escape byte inside the text shows as a question mark. The bytes at both ends are left
    // out of the expected excerpt, so their handling is not fixed here.
    QTest::newRow("control bytes") << QByteArray("-ERR \x01\x02zle\x1b[31m haslo\x7f") << QStringLiteral("zle?[31m haslo");
    // Three bad bytes in a row, the last a lead byte with no continuation, give one question mark
    // and not three.
    QTest::newRow("bytes that are no UTF-8") << QByteArray("-ERR b\xff\xfe\xc3(d") << QStringLiteral("b?(d");
    // Only ten of the 5000 letters are required, which leaves the place of the cut to the client
    // within the length limit checked below.
    QTest::newRow("a very long line") << "-ERR " + QByteArray(5000, 'x') << QStringLiteral("xxxxxxxxxx");
}

void tst_GVPop3::garbageQuotedAsShortPrintableExcerpt()
{
    QFETCH(QByteArray, refusal);
    QFETCH(QString, excerpt);
    GVTestScriptedPop3Server peer;
    peer.setMessages({message(1, "a")});
    peer.setPassRefusal(refusal);
    QVERIFY(peer.start(QStringLiteral("jan"), QStringLiteral("Haslo#123")));
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(peer.port()), QStringLiteral("jan"), QStringLiteral("Haslo#123"));
    const Round r = receive(pop3);
    QCOMPARE(r.errors.size(), 1);
    const QString text = r.errors.first();
    QVERIFY2(text.contains(QStringLiteral("nie przyjął logowania")), qPrintable(text));
    QVERIFY2(text.contains(excerpt), qPrintable(text));
    // The limit covers the whole error, the client's own words included.
    QVERIFY2(text.size() < 250, qPrintable(text));
    // The replacement character is checked for by name, since undecodable bytes turn into it when
    // read as UTF-8.
    for (const QChar c : text)
        QVERIFY2(c.isPrint() && c != QChar::ReplacementCharacter, qPrintable(text));
}


void tst_GVPop3::loginOnlyInsideTls_data()
{
    // A POP3 session always logs in.
    using T = GVTestScriptedPop3Server::Stls;
    // Held as an int, so the enum needs no registration with the meta-type system; the test casts
    // it back.
    QTest::addColumn<int>("stls");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("remote");     // the server counts as not on this machine
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<bool>("secured");
    // Compared only in rows where nothing is fetched, so the others leave it empty.
    QTest::addColumn<QString>("reason");
    QTest::newRow("STLS completed") << int(T::Completed) << QString() << true << true << true << QString();
    QTest::newRow("STLS refused") << int(T::Refused) << QString() << true << false << false
                                  << QStringLiteral("nie nawiązał połączenia szyfrowanego (odmówił STLS)");
    QTest::newRow("no TLS offered") << int(T::NotOffered) << QString() << true << false << false
                                    << QStringLiteral("nie oferuje połączenia szyfrowanego");
    // The scheme in the host string is how an account accepts a login without encryption.
    QTest::newRow("plain text chosen by the account") << int(T::NotOffered) << QStringLiteral("pop3://") << true
                                                      << true << false << QString();
    QTest::newRow("plain text chosen, STLS refused") << int(T::Refused) << QStringLiteral("pop3://") << true << true
                                                     << false << QString();
    QTest::newRow("loopback server without TLS") << int(T::NotOffered) << QString() << false << true << false
                                                 << QString();
}

void tst_GVPop3::loginOnlyInsideTls()
{
    QFETCH(int, stls);
    QFETCH(QString, scheme);
    QFETCH(bool, remote);
    QFETCH(bool, fetched);
    QFETCH(bool, secured);
    QFETCH(QString, reason);
    const QString password = QStringLiteral("Haslo#123");
    GVMailTesting::setTrustedCertificates({GVTestTlsServer::certificate()});
    GVMailTesting::setLoopbackExempt(!remote);
    // These settings outlive the test function. The guard puts them back even when a failing check
    // returns early.
    const auto restore = qScopeGuard([] {
        GVMailTesting::setTrustedCertificates({});
        GVMailTesting::setLoopbackExempt(true);
    });
    GVTestScriptedPop3Server peer;
    peer.setMessages({message(1, "a")});
    peer.setStls(GVTestScriptedPop3Server::Stls(stls));
    QVERIFY(peer.start(QStringLiteral("jan"), password));
    GVPop3 pop3(scheme + QStringLiteral("127.0.0.1:%1").arg(peer.port()), QStringLiteral("jan"), password);
    const Round r = receive(pop3);
    QCOMPARE(r.subjects.size(), fetched ? 1 : 0);
    if (fetched) {
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().contains(reason), qPrintable(r.errors.first()));
        QVERIFY2(r.errors.first().contains(QStringLiteral("127.0.0.1:%1").arg(peer.port())), qPrintable(r.errors.first()));
    }
    // Clear text is allowed if the account chose it or the server counts as local. For "STLS
    // refused", with no scheme and remote true, this is false.
    const bool clearAllowed = !scheme.isEmpty() || !remote;
    bool userSeen = false;
    bool retrSecured = false;
    // Goes through what the server itself received, so a password sent too early is caught even
    // when the round ends with the right error.
    for (const auto& line : peer.lines()) {
        const QByteArray verb = line.text.left(4).toUpper();
        userSeen = userSeen || verb == "USER" || verb == "PASS" || verb == "AUTH" || verb == "APOP";
        if (verb == "RETR")
            retrSecured = line.encrypted;
        if (!line.encrypted && !clearAllowed) {
            // Looks for the password both as it is and in base64, whatever command carries it.
            QVERIFY2(!line.text.contains(password.toUtf8()) && !line.text.contains(password.toUtf8().toBase64()),
                     line.text.constData());
            QVERIFY2(verb != "USER" && verb != "PASS" && verb != "AUTH", line.text.constData());
        }
    }
    // Where the fetch is refused, the login must not even have been tried.
    QCOMPARE(userSeen, fetched);
    QCOMPARE(peer.count(QStringLiteral("RETR")), fetched ? 1 : 0);
    // Without a RETR the flag stays false, which fits the refused rows. With "STLS completed" both
    // sides are true, and in the clear-text rows both are false.
    QCOMPARE(retrSecured, fetched && secured);
}

// The .moc file included next holds the meta-object code for the test class. It is needed because
// a class with Q_OBJECT is declared in a .cpp file and not in a header.
GV_TEST_MAIN(tst_GVPop3)
#include "tst_gvpop3.moc"
