#ifndef GVTESTFILE_H
#define GVTESTFILE_H

// The content of a file as mail carries it: bytes that compress no better than a real file's
// (the same for the same seed), and their base64 in lines of 76 characters.

#include <QByteArray>

struct GVTestFile
{
    static QByteArray randomBytes(qsizetype size, quint32 seed)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (char& c : data) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 24);
        }
        return data;
    }

    static QByteArray base64Lines(const QByteArray& data, const QByteArray& lineEnd = "\r\n")
    {
        const QByteArray b64 = data.toBase64();
        QByteArray lines;
        lines.reserve(b64.size() + b64.size() / 76 * lineEnd.size() + lineEnd.size());
        for (qsizetype i = 0; i < b64.size(); i += 76)
            lines += b64.mid(i, 76) + lineEnd;
        return lines;
    }
};

#endif // GVTESTFILE_H
