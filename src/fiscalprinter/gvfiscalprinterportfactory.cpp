/*
 * Creates the POSIX port and deletes ports through their virtual base destructor.
 */
#include "gvfiscalprinterportfactory.h"
#include "gvfiscalprinterportposix.h"

GVFiscalPrinterPort* GVFiscalPrinterPortFactory::create()
{
    return new GVFiscalPrinterPortPosix();
}

void GVFiscalPrinterPortFactory::destroy(GVFiscalPrinterPort* port)
{
    delete port;
}
