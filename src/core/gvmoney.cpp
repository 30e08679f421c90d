/*
 * Rounds amounts through their decimal text instead of binary arithmetic and prints them with a
 * comma. round() is the step that settles half-grosz cases; the two text methods do not call it,
 * and toGroupedText() leaves the format to GVAmountText.
 */
#include "gvmoney.h"
#include "gvamounttext.h"

#include <cmath>

// Works on the decimal text so that binary traps like 1.005 round the way a cashier expects.
double GVMoney::round(double value)
{
    if (!std::isfinite(value))
        return value;
    const QString sign = value < 0 ? QStringLiteral("-") : value > 0 ? QStringLiteral("+") : QString();
    // Six decimals hide the binary error: 1.005 is stored slightly below itself but prints as
    // 1.005000, whose third decimal 5 lifts 00 to 01.
    QString text = QString::number(value, 'f', 6);
    if (text.startsWith(QLatin1Char('-')))
        text[0] = QLatin1Char('0');
    if (!text.contains(QLatin1Char('.')))
        return value;
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString intPart = text.left(dot);
    const QString fraction = text.mid(dot + 1, 3);
    if (fraction.size() < 3)
        return (sign + intPart + QLatin1Char('.') + fraction).toDouble();
    const int digit = fraction.at(2).digitValue();
    int cents = fraction.left(2).toInt();
    if (digit >= 5)
        ++cents;
    // The integer part stays text: amounts beyond any integer type keep their digits.
    QString whole = intPart;
    // The carry runs through the text: 99.995 gives cents 100, 99 turns to 00, and the prepended 1
    // makes 100.00.
    if (cents == 100) {
        cents = 0;
        int i = whole.size() - 1;
        for (; i >= 0 && whole.at(i) == QLatin1Char('9'); --i)
            whole[i] = QLatin1Char('0');
        if (i < 0)
            whole.prepend(QLatin1Char('1'));
        else
            whole[i] = QChar(whole.at(i).unicode() + 1);
    }
    return (sign + whole + QLatin1Char('.')
            + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'))).toDouble();
}

QString GVMoney::toText(double value)
{
    QString text = QString::number(value, 'f', 2);
    text[text.size() - 3] = QLatin1Char(',');
    return text;
}

QString GVMoney::toGroupedText(double value)
{
    return GVAmountText::currency2(GVAmountText::numberText(value));
}
