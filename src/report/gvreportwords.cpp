// Amounts of money in Polish words, with undeclined unit abbreviations.
#include "gvreport.h"

#include <QCoreApplication>

namespace {
const char* const kUnits[] = {"jeden", "dwa", "trzy", "cztery", "pięć", "sześć", "siedem", "osiem", "dziewięć"};
const char* const kTeens[] = {"dziesięć", "jedenaście", "dwanaście", "trzynaście", "czternaście",
                              "piętnaście", "szesnaście", "siedemnaście", "osiemnaście", "dziewiętnaście"};
const char* const kTens[] = {"dwadzieścia", "trzydzieści", "czterdzieści", "pięćdziesiąt",
                             "sześćdziesiąt", "siedemdziesiąt", "osiemdziesiąt", "dziewięćdziesiąt"};
const char* const kHundreds[] = {"sto", "dwieście", "trzysta", "czterysta", "pięćset",
                                 "sześćset", "siedemset", "osiemset", "dziewięćset"};
// Counted from the right: the last group, the one before, the one before that.
const char* const kGroups[] = {" zł. ", " tys. ", " mln. "};

// -1 for a character that is no decimal digit or a position past the end.
int digitAt(const QString& text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return -1;
    const QChar c = text.at(i);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

bool nonZero(int digit)
{
    return digit >= 1 && digit <= 9;
}

QString word(const char* const table[], int index)
{
    return QString::fromUtf8(table[index]);
}

// Tens digit t and units digit u in words, then the unit word. A tens character that is no digit
// gives nothing; with silentZero so does "00".
QString tensAndUnits(int t, int u, const QString& unit, bool silentZero)
{
    if (t >= 2)
        return word(kTens, t - 2) + QLatin1Char(' ') + (nonZero(u) ? word(kUnits, u - 1) : QString()) + unit;
    if (t == 1)
        return (u >= 0 ? word(kTeens, u) : QString()) + unit;
    if (t == 0 && !(silentZero && u == 0))
        return (nonZero(u) ? word(kUnits, u - 1) : QString()) + unit;
    return QString();
}
} // namespace

QString GVReport::moneyToWords(QString amount)
{
    const QStringList fields = amount.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString integer = fields.value(0);
    const QString fraction = fields.value(1);
    while (integer.size() % 3 != 0)
        integer.prepend(QLatin1Char('0'));

    QString result;
    const qsizetype groups = integer.size() / 3;
    for (qsizetype g = 0; g < groups; ++g) {
        const qsizetype fromRight = groups - 1 - g;
        const QString groupWord = fromRight < 3 ? QString::fromUtf8(kGroups[fromRight]) : QString();
        const int h = digitAt(integer, g * 3);
        const int t = digitAt(integer, g * 3 + 1);
        const int u = digitAt(integer, g * 3 + 2);
        if (nonZero(h))
            result += word(kHundreds, h - 1) + QLatin1Char(' ');
        result += tensAndUnits(t, u, groupWord, false);
    }

    const QString grosze = QCoreApplication::translate("GVReport", " gr.");
    const int a = digitAt(fraction, 0);
    const int b = digitAt(fraction, 1);
    result += tensAndUnits(a, b, grosze, true);
    return result;
}

QString GVReport::moneyUnit(int, QString)
{
    return QString();
}
