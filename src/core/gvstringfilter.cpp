/*
 * Cleans the caller's string in place and ignores a null pointer.
 */
#include "gvstringfilter.h"

void GVStringFilterStrip::filter(QString* text)
{
    if (!text)
        return;
    *text = text->trimmed();
    text->replace(QLatin1Char('\n'), QLatin1Char(' '));
    text->replace(QLatin1Char('\t'), QLatin1Char(' '));
}
