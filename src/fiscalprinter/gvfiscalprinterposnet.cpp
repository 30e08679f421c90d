// Members of the POSNET printer family.
#include "gvfiscalprinter.h"
#include "gvfiscalprinter_p.h"

bool GVFiscalPrinter::setVatMap_POSNET()
{
    // The rates are read by the helper that setVatMap_OPTIMUS() uses too, so a change there
    // affects both families.
    return readVatMap();
}

QString GVFiscalPrinter::translateError_POSNET(int number)
{
    return translateError(FP_POSNET, number);
}

bool GVFiscalPrinter::startTransaction_POSNET(int lineCount)
{
    // FP_POSNET is passed outright; the type chosen with setPrinterType() plays no part in this
    // call.
    return startTransaction(FP_POSNET, lineCount);
}

bool GVFiscalPrinter::cancelTransaction_POSNET(const char* text1, const char* text2)
{
    return cancelTransaction(FP_POSNET, text1, text2);
}

bool GVFiscalPrinter::getTransactionStatus_POSNET()
{
    return transactionQuery();
}

bool GVFiscalPrinter::printFiscalReceiptLine_POSNET(int lineNumber, int discountKind, const char* name, double quantity,
                                                const char* vatSymbol, double price, double value, double discount)
{
    return printLine(lineNumber, discountKind, name, quantity, vatSymbol, price, value, discount);
}

bool GVFiscalPrinter::endTransaction_POSNET(int, double, double total, double, const char* cashRegister,
                                        const char*, const char*, const char*, const char*, const char*)
{
    // The helper takes the cash register before the total, the reverse of the order in this
    // signature.
    return endTransaction(FP_POSNET, cashRegister, total);
}

bool GVFiscalPrinter::printFiscalReceipt_POSNET(GVFiscalReceipt receipt)
{
    // The helper works by reference on this call's own copy of the receipt.
    return printReceipt(FP_POSNET, receipt);
}

int GVFiscalPrinter::getFiscalReceiptNumber_POSNET()
{
    return receiptNumber();
}

bool GVFiscalPrinter::getPrinterStatus_POSNET()
{
    return statusQuery();
}

bool GVFiscalPrinter::getErrorStatus_POSNET()
{
    return errorQuery();
}

int GVFiscalPrinter::getErrorNumber_POSNET()
{
    return errorNumber(FP_POSNET);
}

int GVFiscalPrinter::getBitFromChar_POSNET(char byte, int bit)
{
    // Counts bits from the lowest, 0, to 7. For byte 0x06 and bit 1, 0x06 >> 1 is 3, and 3 & 1
    // gives 1; bit 0 of the same byte gives 0.
    return (static_cast<unsigned char>(byte) >> bit) & 1;
}

int GVFiscalPrinter::getCmdString_POSNET()
{
    clearCmd();
    return 0;
}

int GVFiscalPrinter::addCmdBegining_POSNET()
{
    beginCmd();
    return 0;
}

int GVFiscalPrinter::addCmdName_POSNET(const char* text)
{
    // Null is turned into an empty text first, so it adds no bytes to the frame.
    appendCmd(QByteArray(text ? text : ""));
    return 0;
}

int GVFiscalPrinter::addCmdString_POSNET(const char* text)
{
    appendCmd(QByteArray(text ? text : ""));
    return 0;
}

int GVFiscalPrinter::addCmdInt_POSNET(int value)
{
    // The sign is kept and nothing is padded: -3 adds "-3". A separator has to be added by the
    // caller.
    appendCmd(QByteArray::number(value));
    return 0;
}

int GVFiscalPrinter::addCmdDouble_POSNET(double value)
{
    // The 0 returned next does not tell whether the amount fitted; that is noted in
    // commandOverflow.
    appendCmdAmount(value);
    return 0;
}

unsigned char GVFiscalPrinter::charXor_POSNET(unsigned char a, unsigned char b)
{
    // The operands are widened to int, but the result still fits one byte: 0x0F ^ 0x3C is 0x33.
    return a ^ b;
}

int GVFiscalPrinter::addCmdCheckSum_POSNET()
{
    appendCmdCheckSum();
    return 0;
}

int GVFiscalPrinter::addCmdEnd_POSNET()
{
    endCmd();
    return 0;
}
