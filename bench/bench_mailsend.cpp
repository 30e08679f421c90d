// Sending 1,000 messages to a local aiosmtpd: the gvmail SMTP client with one connection per
// message and over one connection, the mail unit draining an outbox of 1,000 messages, and
// Python's smtplib sending the same message text with both connection patterns, in the same run.
#include "gvappwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvsmtp.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"
#include "gvtransactionguard.h"
#include "gvunittesthost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

const int WaitMs = 600000;

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

bool waitFor(const std::function<bool()>& finished)
{
    QElapsedTimer t;
    t.start();
    while (!finished()) {
        if (t.elapsed() > WaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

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

// The gvmail client: all messages queued at once keep one session; one at a time, each message
// waiting for the previous one's confirmation, opens a connection per message.
double clientRate(int port, int count, bool oneConnection)
{
    GVSmtp smtp(QStringLiteral("127.0.0.1:%1").arg(port));
    int sent = 0;
    int failed = 0;
    int next = 0;
    QObject::connect(&smtp, &GVSmtp::error, [&failed](const QString& t) {
        ++failed;
        std::fprintf(stderr, "%s\n", qPrintable(t));
    });
    QElapsedTimer t;
    t.start();
    if (oneConnection) {
        QObject::connect(&smtp, &GVSmtp::sentMail, [&sent](GVMail* m) {
            ++sent;
            delete m;
        });
        for (int i = 0; i < count; ++i)
            smtp.send(offer(i));
    } else {
        QObject::connect(&smtp, &GVSmtp::sentMail, [&](GVMail* m) {
            ++sent;
            delete m;
            if (++next < count)
                smtp.send(offer(next));
        });
        smtp.send(offer(0));
    }
    if (!waitFor([&] { return sent + failed >= count; }) || failed > 0)
        return -1;
    return sent * 1000.0 / qMax<qint64>(1, t.elapsed());
}

double outboxRate(GVMailItemsUnit* unit, int port, int count)
{
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS"));
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT"));
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                             "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) "
                             "VALUES (?, 'biuro@firma.pl', ?, '127.0.0.1:1', 'biuro', '', 1) RETURNING ID"));
    q.addBindValue(GVAppWindow::getLoggedUserId());
    q.addBindValue(QStringLiteral("127.0.0.1:%1").arg(port));
    if (!q.exec() || !q.next())
        return -1;
    const int account = q.value(0).toInt();
    {
        GVTransactionGuard tx;
        for (int i = 0; i < count; ++i)
            GVMailer::insertMail(account, QStringLiteral("biuro@firma.pl"), QStringLiteral("k%1@odbiorca.pl").arg(i),
                                 QStringLiteral("Oferta"), QByteArray(),
                                 QStringLiteral("Dzień dobry,\nprzesyłamy naszą ofertę.\n"), true, QString(),
                                 QString(), QDate::currentDate(), QTime::currentTime(), QString(), QString(),
                                 GVMailItemsUnit::Outbox, GVAppWindow::getLoggedUserId(), 0, 0, 0);
        tx.commit();
    }
    unit->updateServers();
    int sent = 0;
    int failed = 0;
    auto c1 = QObject::connect(unit->mailer(), &GVMailer::mailSent, [&sent](int) { ++sent; });
    auto c2 = QObject::connect(unit->mailer(), &GVMailer::mailSentError, [&failed](int, const QString& t) {
        ++failed;
        std::fprintf(stderr, "%s\n", qPrintable(t));
    });
    QElapsedTimer t;
    t.start();
    unit->onSend();
    const bool ok = waitFor([&] { return (sent >= count && !unit->mailer()->isSending()) || failed > 0; });
    const qint64 elapsed = t.elapsed();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return ok && failed == 0 ? sent * 1000.0 / qMax<qint64>(1, elapsed) : -1;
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
    QString error;
    GVAppWindow* app = GVUnitTestHost::start(QStringLiteral("ewa"), nullptr, &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    app->getQtMainWindow()->show();
    auto* unit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    GVTestSmtpServer server;
    if (!server.start()) {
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
    std::printf("%d messages to aiosmtpd on 127.0.0.1 (load average %s)\n", count, qPrintable(loadAverage()));
    const double pyEach = smtplibRate(server.port(), messageFile, count, false);
    const double libEach = clientRate(server.port(), count, false);
    const double unitEach = outboxRate(unit, server.port(), count);
    const double pyOne = smtplibRate(server.port(), messageFile, count, true);
    const double libOne = clientRate(server.port(), count, true);
    std::printf("  one connection per message:\n");
    std::printf("    %-34s %7.1f messages/s\n", "Python smtplib", pyEach);
    std::printf("    %-34s %7.1f messages/s  (%.2fx smtplib)\n", "gvmail SMTP client", libEach, libEach / pyEach);
    std::printf("    %-34s %7.1f messages/s  (%.2fx smtplib)\n", "mail unit draining the outbox", unitEach,
                unitEach / pyEach);
    std::printf("  one connection for all messages:\n");
    std::printf("    %-34s %7.1f messages/s\n", "Python smtplib", pyOne);
    std::printf("    %-34s %7.1f messages/s  (%.2fx smtplib)\n", "gvmail SMTP client", libOne, libOne / pyOne);
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    GVMessageBox::clearHistory();
    GVUnitTestHost::stop(app);
    return pyEach > 0 && libEach > 0 && unitEach > 0 && pyOne > 0 && libOne > 0 ? 0 : 1;
}
