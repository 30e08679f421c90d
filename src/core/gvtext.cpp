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
