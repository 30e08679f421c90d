#ifndef GVTEXT_H
#define GVTEXT_H

#include "gvglobal.h"
#include <QString>

// Text helpers shared by every layer.
class GVAPPF_EXPORT GVText
{
public:
    // Upper case, except the Polish lower-case letters, which stay as they are.
    static QString upper(const QString& text);
    // Characters as the database counts them: a pair of UTF-16 surrogates is one character.
    static qsizetype characterCount(const QString& text);
};

#endif // GVTEXT_H
