#ifndef GVAMOUNTTEXT_H
#define GVAMOUNTTEXT_H

#include "gvglobal.h"
#include <QString>

// The one implementation of amount texts ("1 234,50"): every widget, cell, list and report that
// writes or reads an amount goes through these, so an amount reads back as it was written.
class GVAPPF_EXPORT GVAmountText
{
public:
    // The value of an amount text; a text that is no number is 0.
    static double getCurrency(const QString& text);
    // "1 234,50" -> "1234.50": blanks removed, decimal comma to a point.
    static QString textFromCurrency(const QString& text);
    // Grouping passes over a number text with a decimal point ("1234.5" -> "1 234,50");
    // currency leaves the last three digits of the head out of the scan, currency2 does not.
    static QString currency(const QString& text);
    static QString currency2(const QString& text);
    // The number text these expect for a value: two decimals, a point, no grouping.
    static QString numberText(double value);
};

#endif // GVAMOUNTTEXT_H
