#ifndef GVMONEY_H
#define GVMONEY_H

#include "gvglobal.h"
#include <QString>

// Money amounts: rounding half away from zero to whole grosze and the Polish money texts.
class GVAPPF_EXPORT GVMoney
{
public:
    static double round(double value);
    // "1234,50": two decimals, comma.
    static QString toText(double value);
    // "1 234,50": thousands grouped by spaces.
    static QString toGroupedText(double value);
};

#endif // GVMONEY_H
