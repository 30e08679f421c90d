// Sending messages (1,000 unless told) to a local aiosmtpd that counts them and keeps nothing:
// the gvmail SMTP client with a connection per message and in one session (all handed over at
// once, or each after the previous one was confirmed, as the outbox does), the mail unit draining
// an outbox, and Python's smtplib sending the same message text with both connection patterns, in
// the same run. The outbox is timed as the user waits for it: from "Wyślij / Odbierz" (F9) in the
// open "Wiadomości e-mail" list until the last message is filed and the outbox is empty. Its
// reference does the outbox's work as plainly as it can be done: smtplib sends each message over
// one session, and each is filed with one durable commit before the next goes.
//   bench_mailsend [count] [client|each|outbox]   (outbox: only the outbox and its reference)
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvfindwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvsmtp.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"
#include "gvtransactionguard.h"
#include "gvunittesthost.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <functional>

namespace {

const int WaitMs = 600000;


GVMail* offer(int n)
{
    return new GVMail(QStringLiteral("Biuro <biuro@firma.pl>"), QStringLiteral("k%1@odbiorca.pl").arg(n),
                      QStringLiteral("Oferta"), QStringLiteral("Dzień dobry,\nprzesyłamy naszą ofertę.\n"), 1,
                      QString(), QString());
}

double smtplibRate(int port, const QString& messageFile, int count, bool oneConnection)
{
    const QString script = QStringLiteral(
        "import smtplib, time\n"
        "data = open(%1, 'rb').read()\n"
        "t = time.perf_counter()\n"
        "if %4:\n"
        "    s = smtplib.SMTP('127.0.0.1', %2)\n"
        "    for i in range(%3):\n"
        "        s.sendmail('biuro@firma.pl', ['k%d@odbiorca.pl' % i], data)\n"
        "    s.quit()\n"
        "else:\n"
        "    for i in range(%3):\n"
        "        s = smtplib.SMTP('127.0.0.1', %2)\n"
        "        s.sendmail('biuro@firma.pl', ['k%d@odbiorca.pl' % i], data)\n"
        "        s.quit()\n"
        "print(%3 / (time.perf_counter() - t))\n")
                               .arg(QLatin1Char('\'') + messageFile + QLatin1Char('\''))
                               .arg(port)
                               .arg(count)
                               .arg(oneConnection ? QStringLiteral("True") : QStringLiteral("False"));
    QProcess py;
    py.start(GVTestSmtpServer::python(), {QStringLiteral("-c"), script});
    if (!py.waitForFinished(WaitMs) || py.exitCode() != 0) {
        std::fprintf(stderr, "smtplib: %s\n", py.readAllStandardError().constData());
        return -1;
    }
    return py.readAllStandardOutput().trimmed().toDouble();
}

enum class Pattern {
    Queued,         // every message handed over at once
    OneAtATime,     // each message handed over when the previous one was confirmed, as the outbox does
    ClientEach,     // a new client, so a new connection, for every message
    Prepared,       // as OneAtATime, with every message's text composed before the clock starts
};

double clientRate(int port, int count, Pattern pattern)
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    // Python sends text made beforehand; so does this pattern, to show what the session itself costs.
    QList<GVMail*> prepared;
    if (pattern == Pattern::Prepared) {
        for (int i = 0; i < count; ++i) {
            prepared << offer(i);
            prepared.last()->sendData();
        }
        pattern = Pattern::OneAtATime;
    }
    std::unique_ptr<GVSmtp> smtp;
    int sent = 0;
    int failed = 0;
    int next = 0;
    std::function<void()> sendNext;
    auto wire = [&](GVSmtp* client) {
        QObject::connect(client, &GVSmtp::error, [&failed](const QString& t) {
            ++failed;
            std::fprintf(stderr, "%s\n", qPrintable(t));
        });
        QObject::connect(client, &GVSmtp::sentMail, [&, pattern](GVMail* m) {
            ++sent;
            m->deleteLater();
            if (pattern == Pattern::Queued || ++next >= count)
                return;
            // As the outbox and the mailing do: the next message from the result's slot. A client
            // is not deleted inside its own signal, so a new one waits for the event loop.
            if (pattern == Pattern::OneAtATime)
                sendNext();
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), sendNext, Qt::QueuedConnection);
        });
    };
    sendNext = [&] {
        if (pattern == Pattern::ClientEach || !smtp) {
            smtp.reset(new GVSmtp(host));
            wire(smtp.get());
        }
        smtp->send(prepared.isEmpty() ? offer(next) : prepared.at(next));
    };
    QElapsedTimer t;
    t.start();
    if (pattern == Pattern::Queued) {
        smtp.reset(new GVSmtp(host));
        wire(smtp.get());
        for (int i = 0; i < count; ++i)
            smtp->send(offer(i));
    } else {
        sendNext();
    }
    if (!Bench::waitFor([&] { return sent + failed >= count; }, WaitMs) || failed > 0)
        return -1;
    return sent * 1000.0 / qMax<qint64>(1, t.elapsed());
}

// An outbox of count messages to the server on port, of a new account; the account's id.
int fillOutbox(int port, int count)
{
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS"));
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT"));
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                             "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) "
                             "VALUES (?, 'biuro@firma.pl', ?, '127.0.0.1:1', 'biuro', '', 1)"));
    q.addBindValue(GVAppWindow::getLoggedUserId());
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(port));
    if (!q.exec()) {
        std::fprintf(stderr, "account: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    QSqlQuery max(QStringLiteral("SELECT MAX(ID) FROM GV_MAIL_ACCOUNT"));
    const int account = max.next() ? max.value(0).toInt() : -1;
    GVTransactionGuard tx;
    for (int i = 0; i < count; ++i)
        GVMailer::insertMail(account, QStringLiteral("biuro@firma.pl"), QStringLiteral("k%1@odbiorca.pl").arg(i),
                             QStringLiteral("Oferta"), QByteArray(),
                             QStringLiteral("Dzień dobry,\nprzesyłamy naszą ofertę.\n"), true, QString(), QString(),
                             QDate::currentDate(), QTime::currentTime(), QString(), QString(), GVMailItemsUnit::Outbox,
                             GVAppWindow::getLoggedUserId(), 0, 0, 0);
    tx.commit();
    return account;
}

// smtplib sends each outbox message over one session; this process then files its copy and
// erases its outbox row in one durable commit, and only then hands over the next one.
double referenceRate(int port, const QString& messageFile, int count)
{
    const int account = fillOutbox(port, count);
    QList<int> ids;
    QSqlQuery rows(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 ORDER BY ID"));
    while (rows.next())
        ids << rows.value(0).toInt();
    QFile f(messageFile);
    if (account <= 0 || ids.size() != count || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    const QString script = QStringLiteral(
        "import smtplib, sys\n"
        "data = open(%1, 'rb').read()\n"
        "s = smtplib.SMTP('127.0.0.1', %2)\n"
        "print('READY', flush=True)\n"
        "for line in sys.stdin:\n"
        "    s.sendmail('biuro@firma.pl', ['k%d@odbiorca.pl' % int(line)], data)\n"
        "    print('ok', flush=True)\n"
        "s.quit()\n")
                               .arg(QLatin1Char('\'') + messageFile + QLatin1Char('\''))
                               .arg(port);
    QProcess py;
    py.start(GVTestSmtpServer::python(), {QStringLiteral("-c"), script});
    auto line = [&py]() {
        while (!py.canReadLine()) {
            if (!py.waitForReadyRead(WaitMs))
                return QByteArray();
        }
        return py.readLine().trimmed();
    };
    if (line() != "READY")
        return -1;
    QSqlDatabase db = QSqlDatabase::database();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        py.write(QByteArray::number(i) + '\n');
        if (line() != "ok" || !db.transaction())
            return -1;
        const QDateTime now = QDateTime::currentDateTime();
        const bool filed = GVMailer::insertMail(account, QStringLiteral("biuro@firma.pl"),
                                                QStringLiteral("k%1@odbiorca.pl").arg(i), QStringLiteral("Oferta"),
                                                data, QString(), false, QString(), QString(), now.date(), now.time(),
                                                QString(), QString(), GVMailItemsUnit::Sent,
                                                GVAppWindow::getLoggedUserId(), 0, 0, 0)
                           > 0;
        QSqlQuery erase(db);
        erase.prepare(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = ?"));
        erase.addBindValue(ids.at(i));
        if (!filed || !erase.exec() || !db.commit())
            return -1;
    }
    const qint64 elapsed = t.elapsed();
    py.closeWriteChannel();
    py.waitForFinished(WaitMs);
    return count * 1000.0 / qMax<qint64>(1, elapsed);
}

// The action of the list's F9, as the user's key reaches it.
QAction* sendReceiveKey(GVMailItemsUnit* unit)
{
    GVFindWindow* fw = unit->findWindow();
    if (!fw) {
        unit->showFindWindow();
        fw = unit->findWindow();
    }
    if (!fw)
        return nullptr;
    for (QAction* a : fw->getQtMainWindow()->findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(Qt::Key_F9))
            return a;
    }
    return nullptr;
}

int outboxSize()
{
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2"));
    return q.next() ? q.value(0).toInt() : -1;
}

double outboxRate(GVMailItemsUnit* unit, int port, int count)
{
    if (fillOutbox(port, count) <= 0)
        return -1;
    unit->updateServers();
    QAction* f9 = sendReceiveKey(unit);
    if (!f9) {
        std::fprintf(stderr, "no F9 in the mail list\n");
        return -1;
    }
    int sent = 0;
    int failed = 0;
    auto c1 = QObject::connect(unit->mailer(), &GVMailer::mailSent, [&sent](int) { ++sent; });
    auto c2 = QObject::connect(unit->mailer(), &GVMailer::mailSentError, [&failed](int, const QString& t) {
        ++failed;
        std::fprintf(stderr, "%s\n", qPrintable(t));
    });
    QElapsedTimer t;
    t.start();
    f9->trigger();
    // The pass is over once the last message is filed: the outbox is empty then.
    const bool ok = Bench::waitFor([&] { return (sent >= count && !unit->mailer()->isSending()) || failed > 0; }, WaitMs);
    const qint64 elapsed = t.elapsed();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    const int left = outboxSize();
    if (left != 0)
        std::fprintf(stderr, "%d messages left in the outbox\n", left);
    return ok && failed == 0 && left == 0 ? sent * 1000.0 / qMax<qint64>(1, elapsed) : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    GVTestEnv::setUp();
    if (GVTestSmtpServer::python().isEmpty()) {
        std::fprintf(stderr, "python3-aiosmtpd is not installed\n");
        return 1;
    }
    GVAppWindow* app = Bench::startShown(QStringLiteral("ewa"));
    if (!app)
        return 1;
    auto* unit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    // "client" or "each": only the library with that pattern, e.g. under a profiler.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();

    GVTestSmtpServer server;
    if (!server.startDiscarding()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return 1;
    }
    // Python sends the very text the library sends.
    QTemporaryDir dir;
    const QString messageFile = dir.filePath(QStringLiteral("offer.eml"));
    {
        std::unique_ptr<GVMail> m(offer(0));
        QFile f(messageFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(m->sendData()) <= 0)
            return 1;
    }
    std::printf("%d messages to aiosmtpd on 127.0.0.1 (load average %s)\n", count, qPrintable(Bench::loadAverage()));
    std::fflush(stdout);
    if (only == "client" || only == "each") {
        const bool each = only == "each";
        std::printf("gvmail client, %s: %.1f messages/s\n", each ? "a new client per message" : "one at a time",
                    clientRate(server.port(), count, each ? Pattern::ClientEach : Pattern::OneAtATime));
        return 0;
    }
    // The measures take turns, three rounds, and each reports its median: a change of load
    // during the run touches the product and its reference alike.
    const int Rounds = 3;
    const bool outboxOnly = only == "outbox";
    QList<double> r[6];
    for (int round = 0; round < Rounds && !outboxOnly; ++round) {
        r[0] << smtplibRate(server.port(), messageFile, count, false);
        r[1] << clientRate(server.port(), count, Pattern::ClientEach);
        r[2] << smtplibRate(server.port(), messageFile, count, true);
        r[3] << clientRate(server.port(), count, Pattern::Queued);
        r[4] << clientRate(server.port(), count, Pattern::OneAtATime);
        r[5] << clientRate(server.port(), count, Pattern::Prepared);
    }
    const auto median = [](const QList<double>& v) { return v.isEmpty() ? 0.0 : Bench::median(v); };
    const double pyEach = median(r[0]);
    const double libEach = median(r[1]);
    const double pyOne = median(r[2]);
    const double libQueued = median(r[3]);
    const double libOneAtATime = median(r[4]);
    const double libPrepared = median(r[5]);
    bool failed = false;
    for (const QList<double>& v : r)
        failed = failed || (!v.isEmpty() && *std::min_element(v.begin(), v.end()) <= 0);
    // The outbox and its reference take turns too.
    QList<double> outbox;
    QList<double> reference;
    for (int round = 0; round < Rounds; ++round) {
        reference << referenceRate(server.port(), messageFile, count);
        outbox << outboxRate(unit, server.port(), count);
    }
    const double unitOutbox = Bench::median(outbox);
    const double plainOutbox = Bench::median(reference);
    failed = failed || *std::min_element(outbox.begin(), outbox.end()) <= 0
             || *std::min_element(reference.begin(), reference.end()) <= 0;
    std::printf("medians of %d rounds:\n", Rounds);
    if (!outboxOnly) {
        std::printf("  one connection per message:\n");
        std::printf("    %-46s %7.1f messages/s\n", "Python smtplib", pyEach);
        std::printf("    %-46s %7.1f messages/s  (%.2fx smtplib)\n", "gvmail, a new client per message", libEach,
                    libEach / pyEach);
        std::printf("  one connection for all messages:\n");
        std::printf("    %-46s %7.1f messages/s\n", "Python smtplib", pyOne);
        std::printf("    %-46s %7.1f messages/s  (%.2fx smtplib)\n", "gvmail, all handed over at once", libQueued,
                    libQueued / pyOne);
        std::printf("    %-46s %7.1f messages/s  (%.2fx smtplib)\n", "gvmail, each after the previous was sent",
                    libOneAtATime, libOneAtATime / pyOne);
        std::printf("    %-46s %7.1f messages/s  (%.2fx smtplib)\n", "  the same, each text composed beforehand",
                    libPrepared, libPrepared / pyOne);
    }
    std::printf("  an outbox, one durable commit per message:\n");
    std::printf("    %-46s %7.1f messages/s\n", "smtplib, each filed with a commit", plainOutbox);
    std::printf("    %-46s %7.1f messages/s  (%.2fx smtplib with commits)\n", "mail unit draining an outbox",
                unitOutbox, unitOutbox / plainOutbox);
    std::printf("load average at the end: %s\n", qPrintable(Bench::loadAverage()));
    const bool ok = !failed && unitOutbox > 0;
    GVMessageBox::clearHistory();
    GVUnitTestHost::stop(app);
    return ok ? 0 : 1;
}
