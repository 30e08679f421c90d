#ifndef GVFISCALPRINTER_P_H
#define GVFISCALPRINTER_P_H

#include "gvfiscalprinter.h"
#include <QByteArray>
#include <QMap>

struct GVFiscalPrinter::Private
{
    // A frame never grows beyond this, terminator included.
    static constexpr int CommandBufferSize = 32000;
    // Amount fields of the protocol hold at most eight digits before the point.
    static constexpr double AmountLimit = 100000000.0;

    int portNumber = 0;
    _GVFiscalPrinterType printerType = FP_POSNET;
    _GVFiscalPrinterErrorHandling errorHandling = FP_ERRORS_DEFAULT;
    GVFiscalPrinterPort* port = nullptr;
    QByteArray commandBuffer;
    // Set when the frame is too long or carries an amount the printer cannot take.
    bool commandOverflow = false;
    bool online = true;
    bool paperOk = true;
    bool mechanismOk = true;
    bool answered = true;
    // Whether the printer answered the last error query at all.
    bool errorQueryAnswered = true;
    QMap<QString, QString> vatMap;
};

#endif // GVFISCALPRINTER_P_H
