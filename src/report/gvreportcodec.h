#ifndef GVREPORTCODEC_H
#define GVREPORTCODEC_H

#include "gvglobal.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// Text encoding of report files (parts, templates, report lists, report.txt).
// Files made by the earlier Windows version are 8-bit Polish; the setting
// "SETTINGS:REPORT_ENCODING" names the codec for them. Empty (the default) reads a file
// as UTF-8 when it is valid UTF-8 and as Windows-1250 otherwise, and writes UTF-8.
class GVAPPF_EXPORT GVReportCodec
{
public:
    static QString settingKey();
    static QString fallbackCodecName();
    // The codec name the setting gives, empty when none is set or the name is unknown.
    static QString configuredCodecName();
    static QString decode(const QByteArray& data);
    static QByteArray encode(const QString& text);
    // Lines without their line ends ("\n", "\r\n" or "\r"); ok is false when the file cannot be read.
    static QStringList readLines(const QString& path, bool* ok = nullptr);
    static bool writeText(const QString& path, const QString& text);
};

#endif // GVREPORTCODEC_H
