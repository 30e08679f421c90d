// Reading messages nested 100, 1,000 and 3,000 levels deep, below and above a megabyte, as the
// mail unit reads them: on receipt (parsed and compressed for storing, as the POP3 client's parsing
// thread does) and when shown (the stored form uncompressed, parsed, its text and its files listed
// as the preview and the attachment page read them). Beside each, in the same run, a plain linear
// pass over the same bytes: their SHA-1, as the receiver takes it anyway; and their compression
// alone, which receiving includes. Median of 5 runs each.
#include "benchcommon.h"
#include "gvmail.h"
#include "gvmailparts.h"
#include "gvtestdeepmessage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <cstdio>

namespace {

double timed(const std::function<void()>& step)
{
    QList<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        runs << Bench::ms(t);
    }
    return Bench::median(runs);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    GVMail::initMailSystem();
    std::printf("Deeply nested messages (load average %s)\n", qPrintable(Bench::loadAverage()));
    std::printf("  %-6s %9s %12s %12s %14s %12s %12s %6s\n", "depth", "size KB", "receive ms", "compress ms",
                "show ms", "linear pass ms", "show/pass", "files");
    for (int depth : {100, 1000, 3000}) {
        for (qsizetype size : {qsizetype(988 * 1024), qsizetype(1700 * 1024), qsizetype(2200 * 1024)}) {
            const QByteArray raw = GVTestDeepMessage::make(depth, size);
            const double pass = timed([&] {
                volatile char sink = QCryptographicHash::hash(raw, QCryptographicHash::Sha1).at(0);
                Q_UNUSED(sink);
            });
            const double compress = timed([&] {
                volatile qsizetype sink = qCompress(raw, 1).size();
                Q_UNUSED(sink);
            });
            QByteArray stored;
            const double receive = timed([&] {
                GVMail mail;
                mail.setReceivedData(raw, QByteArray());
                stored = mail.compressedData();
            });
            qsizetype files = 0;
            bool ok = true;
            const double show = timed([&] {
                const QByteArray text = qUncompress(stored);
                GVMail mail;
                mail.setData(text);
                ok = ok && mail.body() == QString::fromUtf8(GVTestDeepMessage::text);
                const GVMailParts parts(text);
                files = 0;
                for (int i : parts.attachments())
                    files += parts.content(i).isEmpty() ? 0 : 1;
            });
            std::printf("  %-6d %9lld %12.1f %12.1f %14.1f %12.1f %12.1f %6lld%s\n", depth,
                        qlonglong(raw.size() / 1024), receive, compress, show, pass, show / qMax(pass, 0.001),
                        qlonglong(files), ok ? "" : "  TEXT WRONG");
        }
    }
    return 0;
}
