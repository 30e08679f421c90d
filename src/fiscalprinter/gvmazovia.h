#ifndef GVMAZOVIA_H
#define GVMAZOVIA_H

#include "gvglobal.h"
#include <QByteArray>

// The Mazovia code page of fiscal printers: Polish letters from ISO-8859-2 bytes, and '/'
// (the printer's field separator) as '.'. Every other byte stays. One table pass, so no byte
// is converted twice (Ó becomes the byte that is Ł in ISO-8859-2).
class GVAPPF_EXPORT GVMazovia
{
public:
    static char fromIso88592(char byte);
    static QByteArray fromIso88592(const QByteArray& text);
    // Converts a zero-terminated text in place.
    static void convertIso88592(char* text);
};

#endif // GVMAZOVIA_H
