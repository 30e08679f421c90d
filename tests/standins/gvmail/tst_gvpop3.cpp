#include "gvmail.h"
#include "gvpop3.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvtestpop3server.h"

#include <QTcpServer>

namespace {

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
    QList<QString> subjects;
    QList<QString> bodies;
    QStringList errors;
    QStringList statuses;
};

Round receive(GVPop3& pop3)
{
    Round r;
    QSignalSpy closed(&pop3, &GVPop3::disconnected);
    auto c1 = QObject::connect(&pop3, &GVPop3::newMail, [&](GVMail* m) {
        r.subjects << m->subject();
        r.bodies << m->body();
        delete m;
    });
    auto c2 = QObject::connect(&pop3, &GVPop3::error, [&](const QString& t) { r.errors << t; });
    auto c3 = QObject::connect(&pop3, &GVPop3::status, [&](const QString& t) { r.statuses << t; });
    pop3.getAllMails(false);
    if (!closed.wait(30000))
        r.errors << QStringLiteral("no disconnected signal");
    else if (closed.first().first().value<GVPop3*>() != &pop3)
        r.errors << QStringLiteral("disconnected names another client");
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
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
};

void tst_GVPop3::initTestCase()
{
    GVMail::initMailSystem();
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
}

void tst_GVPop3::twoMessagesThenNothingNew()
{
    if (GVTestPop3Server::binary().isEmpty())
        QSKIP("dovecot-pop3d is not installed");
    GVTestPop3Server server;
    QVERIFY(server.addMessage(message(1, ".")));
    QVERIFY(server.addMessage(message(2, "..")));
    QVERIFY2(server.start(QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9")), qPrintable(server.errorText()));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    {
        GVPop3 pop3(host, QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9"));
        // Asked twice before the round ends: still one round, each message once.
        pop3.getAllMails(false);
        const Round first = receive(pop3);
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join(QLatin1Char('\n'))));
        QCOMPARE(first.subjects, (QList<QString>{QStringLiteral("Wiadomość 1"), QStringLiteral("Wiadomość 2")}));
        QCOMPARE(first.bodies.value(0), QStringLiteral("Treść 1\n.\nkoniec\n"));
        QCOMPARE(first.bodies.value(1), QStringLiteral("Treść 2\n..\nkoniec\n"));

        const Round second = receive(pop3);
        QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors.join(QLatin1Char('\n'))));
        QCOMPARE(second.subjects.size(), 0);
    }
    // A new client for the same account (the next program run) remembers what was delivered.
    GVPop3 later(host, QStringLiteral("jan"), QStringLiteral("Pocztowe#Haslo9"));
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
    for (const QString& t : r.errors + r.statuses)
        QVERIFY2(!t.contains(wrong) && !t.contains(QStringLiteral("Pocztowe#Haslo9")), qPrintable(t));
    QVERIFY2(r.errors.first().contains(QStringLiteral("127.0.0.1")), qPrintable(r.errors.first()));
}

void tst_GVPop3::silentServerTimesOut()
{
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 1);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("jan"),
                QStringLiteral("x"));
    const Round r = receive(pop3);
    GVSettings::writeEntry(QStringLiteral("MAIL:TIMEOUT"), 20);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().contains(QStringLiteral("nie odpowiada")), qPrintable(r.errors.first()));
}

GV_TEST_MAIN(tst_GVPop3)
#include "tst_gvpop3.moc"
