/*
 * Both functions walk the UTF-16 units one by one; a surrogate without its partner still counts as
 * a character, so only complete pairs lower the size.
 */
#include "gvtext.h"

QString GVText::upper(const QString& text)
{
    static const QString keep = QStringLiteral("ąęóśłżźćń");
    QString r;
    r.reserve(text.size());
    for (const QChar c : text)
        r.append(keep.contains(c) ? c : c.toUpper());
    return r;
}

qsizetype GVText::characterCount(const QString& text)
{
    qsizetype n = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            --n;
    }
    return n;
}
