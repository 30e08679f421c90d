// Members of the OPTIMUS printer family.
#include "gvfiscalprinter.h"
#include "gvfiscalprinter_p.h"

bool GVFiscalPrinter::setVatMap_OPTIMUS()
{
    // No family is passed, because both printer families read their rates through the same
    // routine.
    return readVatMap();
}

QString GVFiscalPrinter::translateError_OPTIMUS(int number)
{
    return translateError(FP_OPTIMUS, number);
}

bool GVFiscalPrinter::startTransaction_OPTIMUS(int lineCount)
{
    // The family is fixed here, so this member passes FP_OPTIMUS whatever setPrinterType() has
    // selected.
    return startTransaction(FP_OPTIMUS, lineCount);
}

bool GVFiscalPrinter::cancelTransaction_OPTIMUS(const char* text1, const char* text2)
{
    return cancelTransaction(FP_OPTIMUS, text1, text2);
}

bool GVFiscalPrinter::getTransactionStatus_OPTIMUS()
{
    return transactionQuery();
}

bool GVFiscalPrinter::printFiscalReceiptLine_OPTIMUS(int lineNumber, int discountKind, const char* name, double quantity,
                                                const char* vatSymbol, double price, double value, double discount)
{
    return printLine(lineNumber, discountKind, name, quantity, vatSymbol, price, value, discount);
}

bool GVFiscalPrinter::endTransaction_OPTIMUS(int, double, double total, double, const char* cashRegister,
                                        const char*, const char*, const char*, const char*, const char*)
{
    // Two of the ten arguments travel on, and in swapped order: the cash register first, then the
    // total.
    return endTransaction(FP_OPTIMUS, cashRegister, total);
}

bool GVFiscalPrinter::printFiscalReceipt_OPTIMUS(GVFiscalReceipt receipt)
{
    return printReceipt(FP_OPTIMUS, receipt);
}

int GVFiscalPrinter::getFiscalReceiptNumber_OPTIMUS()
{
    return receiptNumber();
}

bool GVFiscalPrinter::getPrinterStatus_OPTIMUS()
{
    return statusQuery();
}

bool GVFiscalPrinter::getErrorStatus_OPTIMUS()
{
    return errorQuery();
}

int GVFiscalPrinter::getErrorNumber_OPTIMUS()
{
    return errorNumber(FP_OPTIMUS);
}

int GVFiscalPrinter::getBitFromChar_OPTIMUS(char byte, int bit)
{
    // Bit 0 is the lowest. The cast keeps the sign of a plain char out of the shift: for byte 0x90
    // and bit 4, 0x90 >> 4 is 9, and 9 & 1 gives 1.
    return (static_cast<unsigned char>(byte) >> bit) & 1;
}

int GVFiscalPrinter::getCmdString_OPTIMUS()
{
    // Despite its name this hands out no text; the 0 is a fixed result.
    clearCmd();
    return 0;
}

int GVFiscalPrinter::addCmdBegining_OPTIMUS()
{
    beginCmd();
    return 0;
}

int GVFiscalPrinter::addCmdName_OPTIMUS(const char* text)
{
    // A null text counts as an empty one, because the pointer is replaced before QByteArray sees
    // it.
    appendCmd(QByteArray(text ? text : ""));
    return 0;
}

int GVFiscalPrinter::addCmdString_OPTIMUS(const char* text)
{
    appendCmd(QByteArray(text ? text : ""));
    return 0;
}

int GVFiscalPrinter::addCmdInt_OPTIMUS(int value)
{
    // Plain decimal digits without padding or separator: 15 adds the two bytes "15".
    appendCmd(QByteArray::number(value));
    return 0;
}

int GVFiscalPrinter::addCmdDouble_OPTIMUS(double value)
{
    // Amounts have their own helper because they are bound by the protocol's digit limit, unlike
    // plain integers.
    appendCmdAmount(value);
    return 0;
}

unsigned char GVFiscalPrinter::charXor_OPTIMUS(unsigned char a, unsigned char b)
{
    return a ^ b;
}

int GVFiscalPrinter::addCmdCheckSum_OPTIMUS()
{
    appendCmdCheckSum();
    return 0;
}

int GVFiscalPrinter::addCmdEnd_OPTIMUS()
{
    endCmd();
    return 0;
}
