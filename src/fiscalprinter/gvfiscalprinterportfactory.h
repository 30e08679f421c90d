#ifndef GVFISCALPRINTERPORTFACTORY_H
#define GVFISCALPRINTERPORTFACTORY_H

#include "gvglobal.h"

class GVFiscalPrinterPort;

// Hands the fiscal driver the serial port of this platform.
class GVAPPF_EXPORT GVFiscalPrinterPortFactory
{
public:
    // A new, closed port; the caller owns it.
    static GVFiscalPrinterPort* create();
    static void destroy(GVFiscalPrinterPort* port);
};

#endif // GVFISCALPRINTERPORTFACTORY_H
