// Reading messages nested 100, 1,000 and 3,000 levels deep, below and above a megabyte, as the
// mail unit reads them: on receipt (parsed and compressed for storing, as the POP3 client's parsing
// thread does) and when shown (the stored form uncompressed, parsed and its text taken, as the
// preview reads it; then its files listed with their sizes, as the attachment page lists them
// from the parts the window read, decoding none). Beside each, in the same run, a plain linear
// pass over the same bytes: their SHA-1, as the receiver takes it anyway; and their compression
// and uncompression alone, which receiving and the preview include. Median of 5 runs each.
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
    std::printf("  %-6s %9s %11s %12s %11s %14s %9s %15s %13s %6s\n", "depth", "size KB", "receive ms",
                "compress ms", "preview ms", "uncompress ms", "files ms", "linear pass ms", "preview/pass", "files");
    QList<QPair<int, qsizetype>> rows;
    for (int depth : {100, 1000, 3000}) {
        for (qsizetype size : {qsizetype(988 * 1024), qsizetype(1700 * 1024), qsizetype(2200 * 1024)})
            rows << qMakePair(depth, size);
    }
    // Last, for scale, one level holding a 50 MB file.
    rows << qMakePair(1, qsizetype(50 * 1024 * 1024));
    for (const auto& row : std::as_const(rows)) {
        const int depth = row.first;
        const QByteArray raw = GVTestDeepMessage::make(depth, row.second);
        const double pass = timed([&] {
            volatile char sink = QCryptographicHash::hash(raw, QCryptographicHash::Sha1).at(0);
            Q_UNUSED(sink);
        });
        const double compress = timed([&] {
            volatile qsizetype sink = qCompress(raw, 1).size();
            Q_UNUSED(sink);
        });
        // On the POP3 client's parsing thread: read, then compressed for storing.
        QByteArray stored;
        const double receive = timed([&] {
            GVMail mail;
            mail.setReceivedData(raw, QByteArray());
            stored = mail.compressedData();
        });
        // The mail list's preview: the stored form uncompressed and read, its text taken.
        bool ok = true;
        const double preview = timed([&] {
            GVMail mail;
            mail.setData(qUncompress(stored));
            ok = ok && mail.body() == QString::fromUtf8(GVTestDeepMessage::text);
        });
        const double uncompress = timed([&] {
            volatile qsizetype sink = qUncompress(stored).size();
            Q_UNUSED(sink);
        });
        // The viewer's attachment page: names and sizes of the files of the parts already read.
        GVMail shown;
        shown.setData(qUncompress(stored));
        const std::shared_ptr<const GVMailParts> parts = shown.parts();
        qsizetype files = 0;
        const double listed = timed([&] {
            qsizetype bytes = 0;
            const QList<int> found = parts->attachments();
            for (int i : found)
                bytes += parts->contentSize(i) + parts->parts().at(i).fileName.size();
            files = bytes > 0 ? found.size() : 0;
        });
        std::printf("  %-6d %9lld %11.1f %12.1f %11.1f %14.1f %9.1f %15.1f %13.1f %6lld%s\n", depth,
                    qlonglong(raw.size() / 1024), receive, compress, preview, uncompress, listed, pass,
                    preview / qMax(pass, 0.001), qlonglong(files), ok ? "" : "  TEXT WRONG");
    }
    // Another shape a sender may choose: one multipart of some hundred thousand empty parts.
    QByteArray many = "Subject: x\r\nContent-Type: multipart/mixed; boundary=A\r\n\r\n";
    while (many.size() < 2200 * 1024)
        many += "--A\r\n";
    many += "--A--\r\n";
    qsizetype count = 0;
    const double manyMs = timed([&] {
        GVMail mail;
        mail.setData(many);
        count = GVMailParts(many).parts().size();
    });
    std::printf("  %lld empty parts in %lld KB (%lld told apart, the rest kept whole): read twice (preview and "
                "files) in %.1f ms\n", qlonglong(many.count("--A\r\n")), qlonglong(many.size() / 1024),
                qlonglong(count), manyMs);
    return 0;
}
