// Receiving from a local dovecot: 1,000 small messages (or the count given), then one message with
// a 50 MB attachment. Times the whole round as the user waits for it in the mail window: "Wyślij /
// Odbierz" (F9) pressed in the open window of the received folder, until the window has refreshed
// its list after the round (fetched, parsed, stored, list re-read); then the window's refresh on
// its own, the gvmail POP3 client alone, and Python's poplib fetching the same mailbox in the same
// run. A 10 ms timer on the GUI thread records the longest stall of the window during each round.
//   bench_mailreceive [count of small messages, default 1000]
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvfindwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvpop3.h"
#include "gvtestenv.h"
#include "gvtestpop3server.h"
#include "gvtestsmtpserver.h"
#include "gvunittesthost.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

const char* const User = "ewa";
const char* const Password = "Pocztowe#Haslo9";
const int WaitMs = 600000;

QByteArray smallMessage(int n)
{
    // About 7 KB, as the measured mailbox: a text part of ordinary Polish lines.
    QByteArray body;
    while (body.size() < 6800)
        body += "Dzie\xc5\x84 dobry, przesy\xc5\x82" "amy zam\xc3\xb3wienie numer " + QByteArray::number(n)
                + " wraz z warunkami dostawy.\n";
    return "From: Jan Kowalczyk <jan@elektroserw.pl>\nTo: ewa@przyklad.pl\nSubject: Zamowienie "
           + QByteArray::number(n) + "\nDate: Mon, 1 Jun 2026 09:15:00 +0200\nMessage-ID: <m" + QByteArray::number(n)
           + "@elektroserw.pl>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
             "Content-Transfer-Encoding: 8bit\n\n" + body;
}

QByteArray largeMessage()
{
    QByteArray data(50 * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    QByteArray b64 = data.toBase64();
    QByteArray wrapped;
    wrapped.reserve(b64.size() + b64.size() / 76 + 16);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        wrapped += b64.mid(i, 76) + '\n';
    return "From: Jan <jan@elektroserw.pl>\nTo: ewa@przyklad.pl\nSubject: Projekt\nDate: Mon, 1 Jun 2026 09:15:00 +0200\n"
           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"GRANICA\"\n\n"
           "--GRANICA\nContent-Type: text/plain; charset=UTF-8\n\nW za\xc5\x82\xc4\x85" "czeniu projekt.\n"
           "--GRANICA\nContent-Type: application/octet-stream; name=\"projekt.bin\"\n"
           "Content-Disposition: attachment; filename=\"projekt.bin\"\nContent-Transfer-Encoding: base64\n\n"
        + wrapped + "--GRANICA--\n";
}

// The longest gap between ticks of a 10 ms timer on the GUI thread while it runs.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_max = qMax(m_max, m_clock.restart());
        });
    }
    void start()
    {
        m_max = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return qMax(m_max, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_max = 0;
};


double poplibSeconds(int port, int expected)
{
    const QString script = QStringLiteral(
        "import poplib, sys, time\n"
        "t = time.perf_counter()\n"
        "p = poplib.POP3('127.0.0.1', %1)\n"
        "p.user('%2'); p.pass_('%3')\n"
        "uids = p.uidl()[1]\n"
        "n = 0\n"
        "for line in uids:\n"
        "    num = int(line.split()[0])\n"
        "    p.retr(num)\n"
        "    n += 1\n"
        "p.quit()\n"
        "print(n, time.perf_counter() - t)\n")
                               .arg(port).arg(QLatin1String(User), QLatin1String(Password));
    QProcess py;
    py.start(GVTestSmtpServer::python().isEmpty() ? QStringLiteral("python3") : GVTestSmtpServer::python(),
             {QStringLiteral("-c"), script});
    if (!py.waitForFinished(WaitMs))
        return -1;
    const QList<QByteArray> out = py.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 2 || out.first().toInt() != expected) {
        std::fprintf(stderr, "poplib: %s\n", py.readAllStandardError().constData());
        return -1;
    }
    return out.last().toDouble();
}

struct Round
{
    qint64 ms = -1;
    qint64 stall = 0;
    int messages = 0;
};

Round libraryAlone(int port)
{
    // A new client knows nothing received before: it fetches the whole mailbox.
    Round r;
    GVPop3 pop3(QStringLiteral("127.0.0.1:%1").arg(port), QLatin1String(User), QLatin1String(Password));
    bool done = false;
    QObject::connect(&pop3, &GVPop3::newMail, [&r](GVMail* m) { ++r.messages; delete m; });
    QObject::connect(&pop3, &GVPop3::disconnected, [&done] { done = true; });
    Heartbeat beat;
    QElapsedTimer t;
    beat.start();
    t.start();
    pop3.getAllMails(false);
    if (!Bench::waitFor([&done] { return done; }, WaitMs))
        return r;
    r.ms = t.elapsed();
    r.stall = beat.stop();
    return r;
}

Round mailWindow(GVMailItemsUnit* unit, int port, double* refreshMs)
{
    // Nothing received before: every round fetches the whole mailbox.
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS"));
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_RECEIVED"));
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT"));
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                             "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) "
                             "VALUES (?, 'ewa@przyklad.pl', '127.0.0.1:1', ?, ?, ?, 1)"));
    q.addBindValue(GVAppWindow::getLoggedUserId());
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(port));
    q.addBindValue(QLatin1String(User));
    q.addBindValue(QLatin1String(Password));
    q.exec();
    unit->updateServers();
    Round r;
    // The mail window as the user has it open: the received folder, empty before the round.
    unit->showFindWindow();
    GVFindWindow* fw = unit->findWindow();
    QAction* sendReceive = fw ? fw->getAction(QStringLiteral("SendReceive")) : nullptr;
    if (!sendReceive)
        return r;
    fw->refresh();
    Bench::waitFor([] { return false; }, 200);
    bool done = false;
    // Connected after the window: the round is over once the window has refreshed its list.
    auto c = QObject::connect(unit->mailer(), &GVMailer::updateGui, [&done] { done = true; });
    Heartbeat beat;
    QElapsedTimer t;
    beat.start();
    t.start();
    sendReceive->trigger();
    const bool finished = Bench::waitFor([&done] { return done; }, WaitMs);
    QObject::disconnect(c);
    if (!finished)
        return r;
    r.ms = t.elapsed();
    r.stall = beat.stop();
    QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR=1"));
    r.messages = count.next() ? count.value(0).toInt() : -1;
    // The window's refresh alone, with the round's messages in the list.
    QList<double> refreshes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer rt;
        rt.start();
        fw->refresh();
        refreshes << Bench::ms(rt);
    }
    *refreshMs = Bench::median(refreshes);
    return r;
}

void report(const char* what, const Round& r)
{
    std::printf("  %-28s %5d messages in %6lld ms, longest GUI stall %5lld ms\n", what, r.messages,
                static_cast<long long>(r.ms), static_cast<long long>(r.stall));
}

bool runMailbox(GVMailItemsUnit* unit, const QString& title, const QList<QByteArray>& messages)
{
    GVTestPop3Server server;
    for (const QByteArray& m : messages)
        server.addMessage(m);
    if (!server.start(QLatin1String(User), QLatin1String(Password))) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return false;
    }
    std::printf("%s (load average %s)\n", qPrintable(title), qPrintable(Bench::loadAverage()));
    const double py = poplibSeconds(server.port(), int(messages.size()));
    std::printf("  %-28s %5d messages in %6.0f ms\n", "Python poplib", int(messages.size()), py * 1000);
    const Round lib = libraryAlone(server.port());
    report("gvmail POP3 client alone", lib);
    double refreshMs = -1;
    const Round product = mailWindow(unit, server.port(), &refreshMs);
    report("mail window, F9 to its list", product);
    std::printf("  %-28s %20.0f ms (median of 5)\n", "mail window's refresh alone", refreshMs);
    if (py > 0 && product.ms > 0)
        std::printf("  mail window / poplib: %.2fx, client alone / poplib: %.2fx   (load average %s)\n",
                    product.ms / (py * 1000), lib.ms / (py * 1000), qPrintable(Bench::loadAverage()));
    return product.messages == messages.size() && lib.messages == messages.size();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    GVTestEnv::setUp();
    if (GVTestPop3Server::binary().isEmpty()) {
        std::fprintf(stderr, "dovecot-pop3d is not installed\n");
        return 1;
    }
    GVAppWindow* app = Bench::startShown(QLatin1String(User));
    if (!app)
        return 1;
    auto* unit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QList<QByteArray> small;
    for (int i = 1; i <= count; ++i)
        small << smallMessage(i);
    bool ok = runMailbox(unit, QStringLiteral("%1 small messages (about 7 KB each)").arg(count), small);
    ok = runMailbox(unit, QStringLiteral("one message with a 50 MB attachment"), {largeMessage()}) && ok;
    GVMessageBox::clearHistory();
    GVUnitTestHost::stop(app);
    return ok ? 0 : 1;
}
