/*
 * Holds one receipt in memory: its lines, header and footer texts, discount and total, as the
 * caller supplies them. Storing a figure triggers no calculation, so the lines and the receipt's
 * amounts can disagree until checkFiscalReceipt() compares them, which makes sense once everything
 * is filled in. Receipt lines are numbered from 1, header and footer texts from 0.
 */
#include "gvfiscalreceipt.h"

#include "gvmoney.h"

namespace {

// Sums of doubles carry small errors, for example 0.1 + 0.2 is not exactly 0.3, so both sides are
// rounded before they are compared.
bool sameMoney(double a, double b)
{
    return GVMoney::round(a) == GVMoney::round(b);
}

bool appendFrom(QStringList& list, int i, const QString& text)
{
    // The index decides whether to append, not where. With two texts stored, i = 1 leaves the list
    // unchanged and i = 2 adds the third, so texts are to be set from 0 upwards.
    if (i >= list.size())
        list.append(text);
    return true;
}

QString lineOf(const QStringList& list, int i)
{
    // A negative index or one past the end gives a null string instead of an out-of-range access.
    return i >= 0 && i < list.size() ? list.at(i) : QString();
}

} // namespace

GVFiscalReceipt::GVFiscalReceipt() = default;

GVFiscalReceipt::~GVFiscalReceipt() = default;

int GVFiscalReceipt::addFiscalReceiptLine(_GVFiscalReceiptLineType lineType, double quantity, QString name,
                                          double amount4, double price, double amount6, double value,
                                          double amount8, double amount9, QString vatRate,
                                          _GVFiscalReceiptDiscountType discountType, double discountValue,
                                          double discountAmount)
{
    GVFiscalReceiptLine line;
    // The enum value is taken as a character code and stored as a text of one character.
    line.lineType = QString(QChar(ushort(lineType)));
    line.name = name;
    line.quantity = quantity;
    line.amount4 = amount4;
    line.price = price;
    line.value = value;
    line.amount6 = amount6;
    line.amount8 = amount8;
    line.amount9 = amount9;
    line.vatRate = vatRate;
    line.discountType = discountType;
    line.discountValue = discountValue;
    line.discountAmount = discountAmount;
    const qsizetype before = lines.size();
    lines.append(line);
    return lines.size() > before ? int(lines.size()) + 1 : -1;
}

GVFiscalReceiptLine GVFiscalReceipt::getFiscalReceiptLine(int n)
{
    // An unknown number yields a default line, which does not reveal the miss; compare with
    // getFiscalReceiptLineCount() first.
    if (n < 1 || n > lines.size())
        return GVFiscalReceiptLine();
    return lines.at(n - 1);
}

bool GVFiscalReceipt::deleteFiscalReceiptLine(int n)
{
    if (n < 1 || n > lines.size())
        return false;
    lines.removeAt(n - 1);
    return true;
}

int GVFiscalReceipt::getFiscalReceiptLineCount()
{
    return int(lines.size());
}

_GVFiscalReceiptDiscountType GVFiscalReceipt::getDiscountType()
{
    return discountType;
}

bool GVFiscalReceipt::setDiscountType(_GVFiscalReceiptDiscountType type)
{
    discountType = type;
    return true;
}

double GVFiscalReceipt::getDiscountValue()
{
    return discountValue;
}

bool GVFiscalReceipt::setDiscountValue(double value)
{
    discountValue = value;
    return true;
}

double GVFiscalReceipt::getDiscountAmount()
{
    return discountAmount;
}

// The amount is what checkFiscalReceipt() subtracts; the discount type and discountValue do not
// enter its sums.
bool GVFiscalReceipt::setDiscountAmount(double amount)
{
    discountAmount = amount;
    return true;
}

double GVFiscalReceipt::getTotalAmount()
{
    return totalAmount;
}

// Taken as given, not worked out from the lines.
bool GVFiscalReceipt::setTotalAmount(double amount)
{
    totalAmount = amount;
    return true;
}

bool GVFiscalReceipt::checkFiscalReceipt()
{
    // Lowered on a mismatch but not returned early, so a single call traces each line that does
    // not add up.
    bool ok = true;
    double sum = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const GVFiscalReceiptLine& line = lines.at(i);
        sum += line.price * line.quantity;
        // A line with price 5.00, quantity 3 and discountAmount 1.50 must have the value 15.00 -
        // 1.50 = 13.50.
        if (!sameMoney(line.price * line.quantity - line.discountAmount, line.value)) {
            GV_TRACE(QStringLiteral("BŁAD PRAGON LINIA: %1").arg(i + 1));
            ok = false;
        }
    }
    if (!sameMoney(sum - discountAmount, totalAmount)) {
        GV_TRACE(QStringLiteral("BŁAD PRAGON KONIEC"));
        ok = false;
    }
    return ok;
}

bool GVFiscalReceipt::setHeader(int i, QString text)
{
    return appendFrom(headerLines, i, text);
}

QString GVFiscalReceipt::getHeader(int i)
{
    return lineOf(headerLines, i);
}

int GVFiscalReceipt::getHeaderCount()
{
    return int(headerLines.size());
}

// Follows the same append rule as setHeader(), on a list of its own.
bool GVFiscalReceipt::setFooter(int i, QString text)
{
    return appendFrom(footerLines, i, text);
}

// An absent text and a stored empty one both look empty; getFooterCount() tells them apart.
QString GVFiscalReceipt::getFooter(int i)
{
    return lineOf(footerLines, i);
}

int GVFiscalReceipt::getFooterCount()
{
    return int(footerLines.size());
}

int GVFiscalReceipt::getFiscalReceiptNumber()
{
    return fiscalReceiptNumber;
}

QDate GVFiscalReceipt::getReceiptDate()
{
    return receiptDate;
}
