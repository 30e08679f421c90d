// A bulk mailing to 1,000 addresses against a local SMTP server that stores nothing (a server
// writing every message to disk would set the pace of both sides), against the same messages
// handed straight to the gvmail SMTP client in the same run, and against the client sending them
// one after another with each one's recipient row marked sent by a durable commit before the
// next goes: the plain way to what the mailing guarantees (a kill sends at most one twice), whose
// pace the disk's flushes set.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailbulkunit.h"
#include "gvmailerdialog.h"
#include "gvmessagebox.h"
#include "gvsmtp.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"
#include "gvtransactionguard.h"
#include "gvxfind.h"
#include "gvxmailingtable.h"
#include "../tests/units/mail_bulk/mailbulkfixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace MailBulkFixture;

namespace {
const int Addresses = 1000;
const int PerContractor = 10;
const int WaitMs = 600000;

// Waits as the application's own event loop does, asleep until an event comes; the handlers
// quit the loop once finished() holds. (A wait that never sleeps would take the window thread's
// time and the event queue's lock from the threads being measured.)
bool runUntil(QEventLoop& loop, const std::function<bool()>& finished, int waitMs)
{
    if (finished())
        return true;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return finished();
}

// CPU time of the calling thread, in ms.
double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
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
    GVAppWindow* app = nullptr;
    QString error;
    if (!startApplication(&app, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    GVTestSmtpServer server;
    if (!server.startDiscarding()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return 1;
    }
    const QString host = server.address();
    const int accountId = account(QStringLiteral("biuro@firma.pl"), host);
    const int mailId = templateMail(accountId, QStringLiteral("biuro@firma.pl"), QStringLiteral("Oferta"),
                                    QStringLiteral("Dzień dobry,\nprzesyłamy naszą ofertę.\n"));
    auto* mailUnit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    auto* bulkUnit = qobject_cast<GVMailBulkUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_BULK")));
    mailUnit->updateServers();
    // The server keeps nothing: the mailing's messages are counted as the mail unit reports them sent.
    int distributed = 0;
    QObject::connect(mailUnit, &GVMailItemsUnit::distributeUserMailSent, [&distributed](int) { ++distributed; });

    QList<int> contractors;
    {
        GVTransactionGuard tx;
        for (int c = 0; c < Addresses / PerContractor; ++c) {
            const int id = contractor(QStringLiteral("Kontrahent %1").arg(c));
            contractors << id;
            for (int i = 0; i < PerContractor; ++i)
                email(id, QStringLiteral("k%1.a%2@odbiorca.pl").arg(c).arg(i));
        }
        tx.commit();
    }

    struct Run
    {
        qint64 ms = 0;
        double cpu = 0;
        int messages = 0;
    };

    // One mailing to every address, through the window as the user starts it.
    int mailings = 0;
    auto mailing = [&](Run& run, qint64* filledMs, qint64* storedMs) {
        const int before = distributed;
        QElapsedTimer timer;
        timer.start();
        GVMailerDialog* dialog = bulkUnit->showMailingDialog(contractors, GVMailBulkUnit::CalledByOther, -1);
        *filledMs = timer.elapsed();
        dialog->dialog()->findChild<GVXFind*>(QStringLiteral("GV_MAIL_BULK:ID_GV_MAIL_ITEMS"))->fillCombos(mailId);
        dialog->dialog()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_BULK:NAME"))
            ->setText(QStringLiteral("Bench %1").arg(++mailings));
        // Reached by an earlier round: checked again, as the user would.
        dialog->onMarkAllClicked();
        bool done = false;
        QEventLoop loop;
        QObject::connect(dialog, &GVMailerDialog::done, [&]() {
            done = true;
            loop.quit();
        });
        timer.restart();
        const double cpu = threadCpuMs();
        dialog->onSendClicked();
        *storedMs = timer.elapsed();
        const bool finished = runUntil(loop, [&done]() { return done; }, WaitMs);
        run.ms += timer.elapsed();
        run.cpu += threadCpuMs() - cpu;
        run.messages += distributed - before;
        delete dialog;
        return finished;
    };

    // The same messages through the SMTP client alone.
    auto client = [&](Run& run) {
        GVSmtp smtp(host);
        int sent = 0;
        int failed = 0;
        QEventLoop loop;
        QObject::connect(&smtp, &GVSmtp::sentMail, [&](GVMail* m) {
            ++sent;
            m->deleteLater();
            if (sent + failed >= Addresses)
                loop.quit();
        });
        QObject::connect(&smtp, &GVSmtp::error, [&](const QString&) {
            if (++failed + sent >= Addresses)
                loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        for (int c = 0; c < Addresses / PerContractor; ++c)
            for (int i = 0; i < PerContractor; ++i)
                smtp.send(new GVMail(QStringLiteral("biuro@firma.pl"),
                                     QStringLiteral("k%1.a%2@odbiorca.pl").arg(c).arg(i), QStringLiteral("Oferta"),
                                     QStringLiteral("Dzień dobry,\nprzesyłamy naszą ofertę.\n"), 1, QString(),
                                     QString()));
        const bool finished = runUntil(loop, [&]() { return sent + failed >= Addresses; }, WaitMs);
        run.ms += timer.elapsed();
        run.cpu += threadCpuMs() - cpu;
        run.messages += sent;
        return finished && failed == 0;
    };

    // The same messages through the client, each handed over once the one before it is recorded
    // as sent in its recipient row (of the first mailing) by a commit of its own.
    auto recorded = [&](Run& run) {
        QList<int> rows;
        QSqlQuery q;
        if (!q.exec(QStringLiteral("SELECT ID FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = (SELECT MIN(ID) FROM "
                                   "GV_MAIL_BULK) ORDER BY ID")))
            return false;
        while (q.next())
            rows << q.value(0).toInt();
        if (rows.size() != Addresses) {
            std::fprintf(stderr, "%d recipient rows of the first mailing\n", int(rows.size()));
            return false;
        }
        GVSmtp smtp(host);
        int sent = 0;
        int failed = 0;
        QEventLoop loop;
        auto next = [&]() {
            const int n = sent + failed;
            smtp.send(new GVMail(QStringLiteral("biuro@firma.pl"),
                                 QStringLiteral("k%1.a%2@odbiorca.pl").arg(n / PerContractor).arg(n % PerContractor),
                                 QStringLiteral("Oferta"), QStringLiteral("Dzień dobry,\nprzesyłamy naszą ofertę.\n"),
                                 1, QString(), QString()));
        };
        QObject::connect(&smtp, &GVSmtp::sentMail, [&](GVMail* m) {
            m->deleteLater();
            QSqlDatabase db = QSqlDatabase::database();
            db.transaction();
            QSqlQuery mark(db);
            mark.prepare(QStringLiteral("UPDATE GV_MAIL_MITEM SET ID_GV_SENT = 1, ID_GV_TO_SEND = 0 WHERE ID = ?"));
            mark.addBindValue(rows.at(sent + failed));
            const bool ok = mark.exec();
            mark.finish();
            if (!ok || !db.commit()) {
                std::fprintf(stderr, "not recorded: %s\n", qPrintable(mark.lastError().text()));
                ++failed;
            }
            else
                ++sent;
            if (sent + failed >= Addresses)
                loop.quit();
            else
                next();
        });
        QObject::connect(&smtp, &GVSmtp::error, [&](const QString&) {
            if (++failed + sent >= Addresses)
                loop.quit();
            else
                next();
        });
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        next();
        const bool finished = runUntil(loop, [&]() { return sent + failed >= Addresses; }, WaitMs);
        run.ms += timer.elapsed();
        run.cpu += threadCpuMs() - cpu;
        run.messages += sent;
        return finished && failed == 0;
    };

    Run bulk;
    Run alone;
    Run plain;
    qint64 filled = 0;
    qint64 stored = 0;
    if (argc > 1 && QByteArray(argv[1]) == "mailing") {
        // For a profiler: the mailing alone.
        if (!mailing(bulk, &filled, &stored))
            return 1;
        std::printf("bulk mailing: %d messages sent in %lld ms\n", bulk.messages,
                    static_cast<long long>(bulk.ms));
        GVMessageBox::clearHistory();
        return 0;
    }
    // Two rounds each, in the order client, mailing, the client with commits twice, mailing,
    // client: no side profits from going first or last (a server warmed up, a database grown).
    // The commits mark the recipient rows of the first mailing.
    const bool ok = client(alone) && mailing(bulk, &filled, &stored) && recorded(plain) && recorded(plain)
                    && mailing(bulk, &filled, &stored) && client(alone);
    if (!ok) {
        std::fprintf(stderr, "a round did not finish\n");
        return 1;
    }
    std::printf("table filled with %d addresses in %lld ms; mailing and recipients stored in %lld ms\n", Addresses,
                static_cast<long long>(filled), static_cast<long long>(stored));
    std::printf("bulk mailing, 2 rounds: %d messages sent in %lld ms: %.1f messages/s\n",
                bulk.messages, static_cast<long long>(bulk.ms), bulk.ms > 0 ? bulk.messages * 1000.0 / bulk.ms : 0.0);
    std::printf("gvmail client alone, 2 rounds: %d sent in %lld ms: %.1f messages/s\n", alone.messages,
                static_cast<long long>(alone.ms), alone.ms > 0 ? alone.messages * 1000.0 / alone.ms : 0.0);
    std::printf("gvmail client, each recorded by a commit before the next, 2 rounds: %d sent in %lld ms: %.1f "
                "messages/s\n",
                plain.messages, static_cast<long long>(plain.ms),
                plain.ms > 0 ? plain.messages * 1000.0 / plain.ms : 0.0);
    std::printf("mailing / client alone: %.2fx; mailing / client with a commit each: %.2fx; window thread busy %.0f "
                "ms / %.0f ms; load average %s\n",
                alone.ms > 0 ? double(bulk.ms) / alone.ms : 0.0, plain.ms > 0 ? double(bulk.ms) / plain.ms : 0.0,
                bulk.cpu, alone.cpu, qPrintable(Bench::loadAverage()));
    GVMessageBox::clearHistory();
    return 0;
}
