/*
 * Turns report files into lines of text and writes text back, choosing the encoding by one
 * setting. The configured codec name is looked up afresh on each call, so a changed setting takes
 * effect at once. Reading goes through readLines() to decode(), writing through writeText() to
 * encode().
 */
#include "gvreportcodec.h"

#include "gvsettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCodec>

QString GVReportCodec::settingKey()
{
    return QStringLiteral("SETTINGS:REPORT_ENCODING");
}

QString GVReportCodec::fallbackCodecName()
{
    return QStringLiteral("Windows-1250");
}

QString GVReportCodec::configuredCodecName()
{
    const QString name = GVSettings::readEntry(settingKey()).trimmed();
    if (name.isEmpty())
        return QString();
    if (!QTextCodec::codecForName(name.toLatin1())) {
        GV_TRACE(QStringLiteral("Unknown report encoding %1, using the default").arg(name));
        return QString();
    }
    return name;
}

QString GVReportCodec::decode(const QByteArray& data)
{
    const QString name = configuredCodecName();
    if (!name.isEmpty())
        return QTextCodec::codecForName(name.toLatin1())->toUnicode(data);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the lazy conversion, so hasError() tells something only after
    // this line. A lone byte 0xB3, for example, is invalid UTF-8 and sends the whole file to the
    // fallback codec, which reads it as "ł".
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return QTextCodec::codecForName(fallbackCodecName().toLatin1())->toUnicode(data);
}

QByteArray GVReportCodec::encode(const QString& text)
{
    const QString name = configuredCodecName();
    if (!name.isEmpty())
        return QTextCodec::codecForName(name.toLatin1())->fromUnicode(text);
    return text.toUtf8();
}

QStringList GVReportCodec::readLines(const QString& path, bool* ok)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return QStringList();
    }
    if (ok)
        *ok = true;
    const QString text = decode(file.readAll());
    if (text.isEmpty())
        return QStringList();
    // "\r\n" must come first, or each such line end would count as two and add an empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (lines.last().isEmpty())   // a final line end closes the last line, it starts none
        lines.removeLast();
    return lines;
}

bool GVReportCodec::writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The size compared is in bytes, not characters.
    const QByteArray data = encode(text);
    return file.write(data) == data.size();
}
