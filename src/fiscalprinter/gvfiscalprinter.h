/*
 * Builds printer commands in one shared buffer, exchanges them over a port object and keeps what
 * is known of the printer's state beside that buffer. The printer operations ending in _POSNET and
 * _OPTIMUS are thin entry points to the same private helpers, which take the family as an argument
 * where it matters. A frame can also be put together by hand from the addCmd members. Both
 * families write to the same buffer, so one frame has to be finished before the next is begun.
 */
#ifndef GVFISCALPRINTER_H
#define GVFISCALPRINTER_H

#include "gvglobal.h"
#include "gvfiscalprintertypes.h"
#include "gvfiscalprinterport.h"
#include "gvfiscalreceipt.h"
#include <QString>

#include <memory>

// Driver of POSNET and OPTIMUS fiscal receipt printers on a serial line: port, printer status,
// VAT rates and receipts. The generic operations dispatch on the printer family to its members.
// Blocks the calling thread while the port waits for the printer.
class GVAPPF_EXPORT GVFiscalPrinter
{
public:
    GVFiscalPrinter();
    // Uses the given port instead of the platform's one and takes ownership of it.
    explicit GVFiscalPrinter(GVFiscalPrinterPort* port);
    virtual ~GVFiscalPrinter();

    virtual int getPortNumber();
    virtual bool openPort();
    virtual bool closePort();
    // The record is kept by the port object, not by the driver. Storing it does not reconfigure an
    // open line: the POSIX port reads the port number from it when its open() without arguments
    // runs.
    virtual void setPortSettingsRecord(const GVFiscalPrinterPortSettings& settings) { port()->setSettings(settings); }
    virtual GVFiscalPrinterPortSettings getPortSettingsRecord() { return port()->getSettings(); }
    virtual bool flush();
    virtual bool purge();
    // Private starts with FP_POSNET, so an OPTIMUS printer has to be selected before the generic
    // operations are used. The suffixed members do not consult this setting; where a helper needs
    // the family, they pass a fixed one.
    virtual bool setPrinterType(_GVFiscalPrinterType type);
    virtual _GVFiscalPrinterType getPrinterType();
    virtual bool setPrinterErrorHandling(_GVFiscalPrinterErrorHandling mode);
    virtual _GVFiscalPrinterErrorHandling getPrinterErrorHandling();
    virtual bool getPrinterStatus();
    virtual bool getErrorStatus();
    virtual int getErrorNumber();
    virtual bool printFiscalReceipt(GVFiscalReceipt receipt);
    virtual bool setVatMap();
    virtual QString getVatSymbol(QString rate);
    virtual QString getPrinterSymbol();
    virtual bool setVatMap_POSNET();
    virtual bool setVatMap_OPTIMUS();
    virtual bool insertVatMap(QString symbol, QString rate);
    virtual bool setPortSettings();
    virtual QString translateError_POSNET(int number);
    virtual QString translateError_OPTIMUS(int number);
    virtual bool startTransaction_POSNET(int lineCount);
    virtual bool cancelTransaction_POSNET(const char* text1, const char* text2);
    virtual bool getTransactionStatus_POSNET();
    virtual bool startTransaction_OPTIMUS(int lineCount);
    virtual bool cancelTransaction_OPTIMUS(const char* text1, const char* text2);
    virtual bool getTransactionStatus_OPTIMUS();
    virtual bool printFiscalReceiptLine_POSNET(int lineNumber, int discountKind, const char* name, double quantity,
                                               const char* vatSymbol, double price, double value, double discount);
    // Of these arguments, cashRegister and total are the ones handed on to the shared
    // endTransaction().
    virtual bool endTransaction_POSNET(int discountKind, double discount, double total, double amount,
                                       const char* cashRegister, const char* text2, const char* text3,
                                       const char* text4, const char* cashier, const char* systemNumber);
    virtual bool printFiscalReceiptLine_OPTIMUS(int lineNumber, int discountKind, const char* name, double quantity,
                                                const char* vatSymbol, double price, double value, double discount);
    virtual bool endTransaction_OPTIMUS(int discountKind, double discount, double total, double amount,
                                        const char* cashRegister, const char* text2, const char* text3,
                                        const char* text4, const char* cashier, const char* systemNumber);
    virtual bool printFiscalReceipt_OPTIMUS(GVFiscalReceipt receipt);
    // The receipt comes in by value, so whatever printReceipt() changes in it stays in the copy
    // and does not reach the caller's object.
    virtual bool printFiscalReceipt_POSNET(GVFiscalReceipt receipt);
    virtual int getBitFromChar_POSNET(char byte, int bit);
    // Calls clearCmd() and returns 0, not a string; the bytes of a frame are read through
    // commandBuffer().
    virtual int getCmdString_POSNET();
    virtual int addCmdBegining_POSNET();
    virtual int addCmdName_POSNET(const char* text);
    virtual int addCmdString_POSNET(const char* text);
    virtual int addCmdInt_POSNET(int value);
    virtual int addCmdDouble_POSNET(double value);
    virtual unsigned char charXor_POSNET(unsigned char a, unsigned char b);
    virtual int addCmdCheckSum_POSNET();
    virtual int addCmdEnd_POSNET();
    virtual int getFiscalReceiptNumber();
    virtual int getFiscalReceiptNumber_POSNET();
    virtual int getFiscalReceiptNumber_OPTIMUS();
    virtual int getBitFromChar_OPTIMUS(char byte, int bit);
    virtual int getCmdString_OPTIMUS();
    virtual int addCmdBegining_OPTIMUS();
    virtual int addCmdName_OPTIMUS(const char* text);
    virtual int addCmdString_OPTIMUS(const char* text);
    virtual int addCmdInt_OPTIMUS(int value);
    virtual int addCmdDouble_OPTIMUS(double value);
    virtual unsigned char charXor_OPTIMUS(unsigned char a, unsigned char b);
    virtual int addCmdCheckSum_OPTIMUS();
    virtual int addCmdEnd_OPTIMUS();
    virtual bool getPrinterStatus_POSNET();
    virtual bool getPrinterStatus_OPTIMUS();
    virtual bool getErrorStatus_POSNET();
    virtual bool getErrorStatus_OPTIMUS();
    virtual int getErrorNumber_POSNET();
    virtual int getErrorNumber_OPTIMUS();
    virtual int iso2_mazovia(char* text);

    // The frame built last, as it went or would go to the port.
    QByteArray commandBuffer() const;

protected:
    // Lends the pointer to subclasses; the driver stays the owner, so they must not delete it.
    GVFiscalPrinterPort* port() const;

private:
    Q_DISABLE_COPY(GVFiscalPrinter)
    struct Private;
    // Private is completed in gvfiscalprinter_p.h. The constructors and the destructor must be
    // defined in a source file that includes it, because unique_ptr cannot delete an incomplete
    // type.
    std::unique_ptr<Private> const d;

    // The helpers from here on are private and not virtual: overriding a suffixed member replaces
    // that entry point but leaves the shared work as it is.
    void clearCmd();
    void beginCmd();
    // The append helpers return nothing and the addCmd members return 0 whatever happens, so a
    // frame that is too long or holds an unfit amount is marked in Private::commandOverflow
    // instead.
    void appendCmd(const QByteArray& bytes);
    // AmountLimit is 100000000.0: 99999999.99 still has eight digits before the point, while
    // 100000000.00 has nine and does not fit the field.
    void appendCmdAmount(double value);
    void appendCmdCheckSum();
    void endCmd();
    bool sendCmd();
    long sendBytes(const QByteArray& bytes);
    QByteArray readAnswer(int maxBytes);
    // The three queries take no family, since both families share them unchanged.
    bool statusQuery();
    bool transactionQuery();
    bool errorQuery();
    int errorNumber(_GVFiscalPrinterType family);
    bool commandTaken(_GVFiscalPrinterType family);
    bool startTransaction(_GVFiscalPrinterType family, int lineCount);
    bool cancelTransaction(_GVFiscalPrinterType family, const char* text1, const char* text2);
    bool printLine(int lineNumber, int discountKind, const char* name, double quantity, const char* vatSymbol,
                   double price, double value, double discount);
    bool endTransaction(_GVFiscalPrinterType family, const char* cashRegister, double total);
    int receiptNumber(bool* read = nullptr);
    bool settleClose(_GVFiscalPrinterType family, int previous, bool previousRead, bool refusalShown);
    bool readVatMap();
    bool printReceipt(_GVFiscalPrinterType family, GVFiscalReceipt& receipt);
    QString translateError(_GVFiscalPrinterType family, int number);
};

#endif // GVFISCALPRINTER_H
