#ifndef GVTESTDEEPMESSAGE_H
#define GVTESTDEEPMESSAGE_H

// A message of multiparts nested depth levels deep, as a hostile sender makes one, padded to at
// least size bytes by a file on the deepest level. The text a reader sees is on the top level, one
// more file on the second; every level holds a small text of its own. Lines end in CRLF.

#include "gvtestfile.h"

#include <QByteArray>

struct GVTestDeepMessage
{
    static constexpr const char* text = "Tre\xc5\x9b\xc4\x87 na wierzchu.";
    static constexpr const char* filler = "wypelnienie.bin";
    static constexpr const char* second = "drugi.txt";

    static QByteArray make(int depth, qsizetype size)
    {
        const QByteArray head = "From: Jan <jan@przyklad.pl>\r\nTo: ewa@przyklad.pl\r\nSubject: Zagnie\xc5\xbc"
                                "d\xc5\xbc" "ona\r\nDate: Mon, 1 Jun 2026 09:15:00 +0200\r\nMIME-Version: 1.0\r\n";
        auto boundary = [](int level) { return "poziom-" + QByteArray::number(level); };
        QByteArray open;
        QByteArray close;
        for (int level = 0; level < depth; ++level) {
            const QByteArray b = boundary(level);
            open += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n";
            if (level == 0) {
                open += QByteArray("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n")
                        + text + "\r\n--" + b + "\r\n";
            } else {
                open += "Content-Type: text/plain\r\nContent-Disposition: inline\r\nContent-ID: <t" + QByteArray::number(level)
                        + "@przyklad.pl>\r\n\r\nPoziom " + QByteArray::number(level) + ".\r\n--" + b + "\r\n";
            }
            if (level == 1) {
                open += QByteArray("Content-Type: text/plain; name=\"") + second
                        + "\"\r\nContent-Disposition: attachment; filename=\"" + second
                        + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + QByteArray("Drugi plik.").toBase64()
                        + "\r\n--" + b + "\r\n";
            }
            close.prepend("\r\n--" + b + "--\r\n");
        }
        QByteArray msg = head + open + "Content-Type: text/plain\r\n\r\nNa samym dnie." + close;
        if (msg.size() >= size || depth < 1)
            return msg;
        // The file goes on the deepest level: a reader that copies each level's text to read it
        // copies the file once per level.
        const qsizetype room = (size - msg.size()) * 3 / 4 + 64;
        const QByteArray wrapped = GVTestFile::base64Lines(GVTestFile::randomBytes(room, 11));
        const QByteArray file = QByteArray("Content-Type: application/octet-stream; name=\"") + filler
                                + "\"\r\nContent-Disposition: attachment; filename=\"" + filler
                                + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrapped + "--" + boundary(depth - 1) + "\r\n";
        msg.insert(msg.indexOf("Content-Type: text/plain\r\n\r\nNa samym dnie."), file);
        return msg;
    }
};

#endif // GVTESTDEEPMESSAGE_H
