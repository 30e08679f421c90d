// Large messages shown in the mail window, as the user shows them: the mail unit's list
// ("Wiadomości e-mail", folder "Odebrane") with its preview, and the viewer. Each action is given to
// the real window as the user gives it and timed until the window has answered:
//   - preview: a click on the message's row (another row chosen before), until the preview has
//     painted with the message's text and the events then waiting are handled;
//   - viewer: a double click on the row the preview shows (the message unread, as a received
//     one is), until the viewer has painted with the text and the events then waiting are handled.
// Beside them, in the same run, the floor of each message: zlib's uncompress() of the very bytes
// the database holds for it, plus a plain QTextBrowser of the preview's size showing the same
// text until it has painted. Also the longest stall of a 5 ms timer on the window's thread during
// each action. Medians of --runs runs (5), after one run not counted.
//
//   bench_mailview [--runs=N] [--only=file,lines,quoted,names,short,parts]
//
// The messages: one text part and a 38 MB file (about 51 MB as sent); one text part of 250,000
// lines (about 5 MB); 75,000 lines written quoted-printable (about 3 MB); 10,050 named files
// (about 1.2 MB); and, for scale, a message of a few lines. "parts" adds, under each message,
// where its reading goes: the driver's fetch, qUncompress, zlib, the mail unit's read, parsing.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvfindwindow.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailbrowser.h"
#include "gvmaileditwindowro.h"
#include "gvmailer.h"
#include "gvmailfindwindow.h"
#include "gvmailparts.h"
#include "gvmailstoredtext.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvtestfile.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextDocument>
#include <cstdio>
#include <functional>
#include <zlib.h>

namespace {
using namespace Bench;

int g_runs = 5;

// Lets what the last action left behind finish before the next is timed: deferred deletes, and
// the layout a text view finishes in the background once it has shown the top of a long text
// (it would run inside the next action's time).
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* text = qobject_cast<QTextEdit*>(w))
            text->document()->documentLayout()->documentSize();
    }
    waitFor([] { return false; }, 300);
}

const QByteArray head = "From: Jan Kowalczyk <jan@elektroserw.pl>\r\nTo: ewa@przyklad.pl\r\n"
                        "Date: Mon, 1 Jun 2026 09:15:00 +0200\r\nMIME-Version: 1.0\r\n";

QByteArray fileMessage()
{
    return head + "Subject: Projekt\r\nContent-Type: multipart/mixed; boundary=\"GRANICA\"\r\n\r\n"
           "--GRANICA\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           "W za\xc5\x82\xc4\x85" "czeniu projekt.\r\n--GRANICA\r\n"
           "Content-Type: application/octet-stream; name=\"projekt.bin\"\r\n"
           "Content-Disposition: attachment; filename=\"projekt.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + GVTestFile::base64Lines(GVTestFile::randomBytes(38 * 1000 * 1000, 12345)) + "--GRANICA--\r\n";
}

QByteArray linesMessage()
{
    QByteArray body;
    body.reserve(5600 * 1000);
    for (int i = 1; i <= 250000; ++i)
        body += "Poz. " + QByteArray::number(i).rightJustified(6, '0') + ": 5 z\xc5\x82\r\n";
    return head + "Subject: Zestawienie\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\n" + body;
}

QByteArray quotedMessage()
{
    QByteArray body;
    body.reserve(3200 * 1000);
    for (int i = 1; i <= 75000; ++i)
        body += "Wiersz " + QByteArray::number(i) + ": zam=C3=B3wienie przyj=C4=99te, dzi=C4=99kujemy.\r\n";
    return head + "Subject: Raport\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                  "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + body;
}

QByteArray namesMessage()
{
    QByteArray body = head + "Subject: Pliki\r\nContent-Type: multipart/mixed; boundary=\"GRANICA\"\r\n\r\n"
                             "--GRANICA\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nPliki w za\xc5\x82\xc4\x85"
                             "czeniu.\r\n";
    for (int i = 1; i <= 10050; ++i) {
        const QByteArray name = "plik-" + QByteArray::number(i).rightJustified(5, '0') + ".txt";
        body += "--GRANICA\r\nContent-Type: text/plain; name=\"" + name
                + "\"\r\nContent-Disposition: attachment; filename=\"" + name + "\"\r\n\r\nTre\xc5\x9b\xc4\x87 "
                + QByteArray::number(i) + ".\r\n";
    }
    return body + "--GRANICA--\r\n";
}

QByteArray smallMessage()
{
    return head + "Subject: Kr\xc3\xb3tko\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nDzie\xc5\x84 dobry.\r\n";
}

struct Sample
{
    const char* key;
    const char* title;
    QByteArray (*make)();
};

int rowOf(GVFindWindow* fw, int id)
{
    QAbstractItemModel* model = fw->getSelector()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toInt() == id)
            return r;
    }
    return -1;
}

QPoint cellCentre(GVFindWindow* fw, int id)
{
    GVXDataTable* list = fw->getSelector();
    return list->visualRect(list->model()->index(rowOf(fw, id), 1)).center();
}

// zlib's own uncompress() of the stored bytes (qCompress's form: the length, then the stream).
double uncompressMs(const QByteArray& stored)
{
    QElapsedTimer t;
    t.start();
    const uLong expected = (uchar(stored[0]) << 24) | (uchar(stored[1]) << 16) | (uchar(stored[2]) << 8)
                           | uchar(stored[3]);
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    uLongf length = expected;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(stored.constData()) + 4,
                   uLong(stored.size() - 4)) != Z_OK || length != expected)
        std::fprintf(stderr, "uncompress failed\n");
    return ms(t);
}

// A plain QTextBrowser showing the text, until it has painted.
double plainBrowserMs(QTextBrowser* browser, const QString& text)
{
    browser->clear();
    settle();
    return timeAction([&] { browser->setPlainText(text); }, [] { return true; },
                      [browser] { return browser->viewport(); })
        .ms;
}

// Where the time of a preview goes, step by step, on the same message.
void breakdown(int id, const QByteArray& stored)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery data;
    data.prepare(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?"));
    data.addBindValue(id);
    data.exec();
    data.next();
    const QByteArray fetched = data.value(0).toByteArray();
    data.finish();
    const double fetch = ms(t);
    t.restart();
    const QByteArray raw = qUncompress(fetched);
    const double unz = ms(t);
    t.restart();
    QByteArray read;
    GVMailStoredText::read(id, &read);
    const double stream = ms(t);
    t.restart();
    GVMail mail;
    mail.setData(raw);
    const double parse = ms(t);
    t.restart();
    const GVMailParts parts(raw);
    const double scan = ms(t);
    std::printf("    parts: fetch %.1f ms, qUncompress %.1f ms (zlib %.1f ms), read and inflated as read %.1f ms, "
                "setData %.1f ms (of it the parts %.1f ms)\n",
                fetch, unz, uncompressMs(stored), stream, parse, scan);
}

void report(const char* what, const QList<Timing>& runs, double floor, double preview = -1)
{
    QList<double> t;
    QList<double> s;
    for (const Timing& r : runs) {
        t << r.ms;
        s << r.stall;
    }
    const double m = median(t);
    std::printf("    %-8s %9.1f ms   longest stall %8.1f ms   / floor %5.2fx", what, m, median(s), m / floor);
    if (preview > 0)
        std::printf("   / preview %5.2fx", m / preview);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    QStringList only = {QStringLiteral("file"), QStringLiteral("lines"), QStringLiteral("quoted"), QStringLiteral("names"),
                        QStringLiteral("short")};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--runs=")))
            g_runs = std::max(1, arg.mid(7).toInt());
        else if (arg.startsWith(QLatin1String("--only=")))
            only = arg.mid(7).split(QLatin1Char(','));
    }
    GVTestEnv::setUp();
    GVAppWindow* app = startShown(QStringLiteral("ewa"));
    auto* unit = app ? qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS"))) : nullptr;
    if (!unit)
        return 1;
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS"));
    q.exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT"));
    // Committed before the messages stored name it.
    QVariant returned;
    if (!runCommitted({{QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND) "
                                       "VALUES (?, 'ewa@przyklad.pl', '127.0.0.1:1') RETURNING ID"),
                        {GVAppWindow::getLoggedUserId()}}},
                      &returned))
        return 1;
    const int account = returned.toInt();
    unit->updateServers();
    const auto store = [&](const QByteArray& raw) {
        GVMail mail;
        mail.setData(raw);
        return unit->mailer()->saveMail(&mail, 1, account);
    };
    const int small = store(smallMessage());

    unit->showFindWindow();
    auto* fw = qobject_cast<GVMailFindWindow*>(unit->findWindow());
    if (!fw) {
        std::fprintf(stderr, "no mail window\n");
        return 1;
    }
    fw->getQtMainWindow()->resize(1000, 720);
    fw->getQtMainWindow()->show();
    settle();
    QTextBrowser plain;
    plain.resize(fw->previewBrowser()->size());
    plain.show();

    std::printf("Large messages in the mail window (platform %s, %d runs a figure, load average %s)\n",
                qPrintable(QGuiApplication::platformName()), g_runs, qPrintable(loadAverage()));
    const QList<Sample> samples = {
        {"file", "one text part and a 38 MB file", fileMessage},
        {"lines", "one text part of 250,000 lines", linesMessage},
        {"quoted", "75,000 lines, quoted-printable", quotedMessage},
        {"names", "10,050 named files", namesMessage},
        {"short", "a message of a few lines, for scale", smallMessage},
    };
    for (const Sample& sample : samples) {
        if (!only.contains(QLatin1String(sample.key)))
            continue;
        const QByteArray raw = sample.make();
        const int id = store(raw);
        GVMail parsed;
        parsed.setData(raw);
        const QString text = parsed.body();
        const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
        QSqlQuery data;
        data.prepare(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?"));
        data.addBindValue(id);
        if (id <= 0 || !data.exec() || !data.next()) {
            std::fprintf(stderr, "%s: the message was not stored\n", sample.key);
            return 1;
        }
        const QByteArray stored = data.value(0).toByteArray();
        data.finish();
        fw->refresh();
        settle();
        QList<Timing> previews;
        QList<Timing> viewers;
        QList<double> floors;
        QList<double> unzips;
        QList<double> browsers;
        for (int run = 0; run <= g_runs; ++run) {
            // Another message chosen before, its preview up.
            QTest::mouseClick(fw->getSelector()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(fw, small));
            settle();
            GVMailBrowser* preview = fw->previewBrowser();
            const Timing p = timeAction(
                [&] { QTest::mouseClick(fw->getSelector()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(fw, id)); },
                [&] { return preview->document()->firstBlock().text() == firstLine; },
                [&]() -> QWidget* {
                    // Only a paint that shows the message counts.
                    return preview->document()->firstBlock().text() == firstLine ? preview->viewport() : nullptr;
                });
            settle();
            // Received, not read yet (the viewer marks it read), and chosen in the list.
            unit->setIsRead(id, false);
            fw->refresh();
            for (int chosen : {small, id}) {
                QTest::mouseClick(fw->getSelector()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(fw, chosen));
                settle();
            }
            const Timing v = timeAction(
                [&] { QTest::mouseDClick(fw->getSelector()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(fw, id)); },
                [&] {
                    auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit->editWindow());
                    return viewer && viewer->browser() && viewer->browser()->document()->firstBlock().text() == firstLine;
                },
                [&]() -> QWidget* {
                    auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit->editWindow());
                    return viewer && viewer->browser() && viewer->browser()->document()->firstBlock().text() == firstLine
                               ? viewer->browser()->viewport()
                               : nullptr;
                });
            if (auto* viewer = qobject_cast<GVMailEditWindowRo*>(unit->editWindow()))
                viewer->closeNow();
            settle();
            const double unzip = uncompressMs(stored);
            const double shown = plainBrowserMs(&plain, text);
            plain.clear();
            settle();
            if (run == 0)
                continue;
            previews << p;
            viewers << v;
            unzips << unzip;
            browsers << shown;
            floors << unzip + shown;
        }
        const double floor = median(floors);
        std::printf("  %s (%.1f MB sent, %.1f MB stored; load average %s)\n", sample.title, raw.size() / 1e6,
                    stored.size() / 1e6, qPrintable(loadAverage()));
        std::printf("    %-8s %9.1f ms   (uncompress %.1f ms + plain QTextBrowser %.1f ms)\n", "floor", floor,
                    median(unzips), median(browsers));
        if (only.contains(QLatin1String("parts")))
            breakdown(id, stored);
        report("preview", previews, floor);
        QList<double> p;
        for (const Timing& t : previews)
            p << t.ms;
        report("viewer", viewers, floor, median(p));
    }
    GVMessageBox::clearHistory();
    GVUnitTestHost::stop(app);
    return 0;
}
