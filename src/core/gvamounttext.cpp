/*
 * Turns number texts into grouped amounts with a decimal comma, and back, by editing the text
 * itself.
 */
#include "gvamounttext.h"

#include <QStringList>

namespace {

// Both formatting passes share these steps; firstGap is how many characters at the end of the
// head stay out of the grouping scan (3 for currency, 0 for currency2).
QString formatAmount(QString s, int firstGap)
{
    const bool hadPoint = s.contains(QLatin1Char('.'));
    s.remove(QLatin1Char(' '));
    const QStringList pieces = s.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    QString out = pieces.value(0);
    const QString tail = pieces.value(1);
    int p = int(out.length()) - firstGap;
    // Works from the right: "1234567" with firstGap 0 starts at p = 7 and gets blanks at 4 and 1,
    // giving "1 234 567".
    while (p - 3 > 0) {
        p -= 3;
        out.insert(p, QLatin1Char(' '));
    }
    if (!tail.isEmpty() || hadPoint)
        out += QLatin1Char(',') + tail;
    if (!out.contains(QLatin1Char(',')))
        out += QStringLiteral(",00");
    // A comma second from the end means a single decimal: "12,5" becomes "12,50". Longer fractions
    // are not cut.
    if (out.length() >= 2 && out.at(out.length() - 2) == QLatin1Char(','))
        out += QLatin1Char('0');
    if (out.startsWith(QLatin1Char(',')))
        out.prepend(QLatin1Char('0'));
    return out;
}

} // namespace

double GVAmountText::getCurrency(const QString& text)
{
    bool ok = false;
    const double v = textFromCurrency(text).toDouble(&ok);
    return ok ? v : 0.0;
}

QString GVAmountText::textFromCurrency(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

QString GVAmountText::currency(const QString& text)
{
    return formatAmount(text, 3);
}

QString GVAmountText::currency2(const QString& text)
{
    return formatAmount(text, 0);
}

QString GVAmountText::numberText(double value)
{
    // Format 'f' keeps large values out of exponent notation, and %1 without L writes a point in
    // any locale.
    return QStringLiteral("%1").arg(value, 0, 'f', 2);
}
