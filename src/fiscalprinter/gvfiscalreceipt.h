#ifndef GVFISCALRECEIPT_H
#define GVFISCALRECEIPT_H

#include "gvglobal.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Kind of a receipt line; the receipt keeps the value as a one-character text.
enum _GVFiscalReceiptLineType {
    FR_LINE_ITEM = 0,
    FR_LINE_OTHER = 1
};

// Discount of a line or of the whole receipt; the driver translates it for the printer.
enum _GVFiscalReceiptDiscountType {
    FR_DISCOUNT_NONE = 0,
    FR_DISCOUNT_PERCENT = 1,
    FR_DISCOUNT_AMOUNT = 2
};

struct GVFiscalReceiptLine
{
    QString lineType;
    QString name;
    double quantity = 0;
    double amount4 = 0;
    double price = 0;
    double value = 0;       // after the line's discount
    double amount6 = 0;
    double amount8 = 0;
    double amount9 = 0;
    QString vatRate;        // "22%", "ZW" ...: key of the printer's VAT map
    _GVFiscalReceiptDiscountType discountType = FR_DISCOUNT_NONE;
    double discountValue = 0;
    double discountAmount = 0;
};

// A receipt a caller fills line by line and hands to GVFiscalPrinter::printFiscalReceipt.
class GVAPPF_EXPORT GVFiscalReceipt
{
public:
    GVFiscalReceipt();
    virtual ~GVFiscalReceipt();

    // Returns the line count after the addition plus one, -1 when nothing was added.
    virtual int addFiscalReceiptLine(_GVFiscalReceiptLineType lineType, double quantity, QString name,
                                     double amount4, double price, double amount6, double value,
                                     double amount8, double amount9, QString vatRate,
                                     _GVFiscalReceiptDiscountType discountType, double discountValue,
                                     double discountAmount);
    // Lines are numbered from 1; a number outside the list gives an empty line.
    virtual GVFiscalReceiptLine getFiscalReceiptLine(int n);
    virtual bool deleteFiscalReceiptLine(int n);
    virtual int getFiscalReceiptLineCount();
    virtual _GVFiscalReceiptDiscountType getDiscountType();
    virtual bool setDiscountType(_GVFiscalReceiptDiscountType type);
    virtual double getDiscountValue();
    virtual bool setDiscountValue(double value);
    virtual double getDiscountAmount();
    virtual bool setDiscountAmount(double amount);
    virtual double getTotalAmount();
    virtual bool setTotalAmount(double amount);
    // Every line's price * quantity - discount must give its value, and the sum of
    // price * quantity less the receipt's discount its total; amounts compare rounded to cents.
    virtual bool checkFiscalReceipt();
    // Appends the text when i is not below the line count; otherwise changes nothing.
    virtual bool setHeader(int i, QString text);
    virtual QString getHeader(int i);
    virtual int getHeaderCount();
    virtual bool setFooter(int i, QString text);
    virtual QString getFooter(int i);
    virtual int getFooterCount();
    virtual int getFiscalReceiptNumber();
    virtual QDate getReceiptDate();

private:
    int fiscalReceiptNumber = 0;
    QDate receiptDate;
    _GVFiscalReceiptDiscountType discountType = FR_DISCOUNT_NONE;
    double discountValue = 0;
    double discountAmount = 0;
    double totalAmount = 0;
    QStringList headerLines;
    QStringList footerLines;
    QList<GVFiscalReceiptLine> lines;
};

#endif // GVFISCALRECEIPT_H
