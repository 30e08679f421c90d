/*
 * Answers each port operation with failure: opening, closing, purging and flushing give false,
 * while read and write give -1 and leave the buffer alone, so a caller sees a line failure.
 */
#include "gvfiscalprinterportmac.h"

GVFiscalPrinterPortMAC::GVFiscalPrinterPortMAC() = default;

GVFiscalPrinterPortMAC::~GVFiscalPrinterPortMAC() = default;

bool GVFiscalPrinterPortMAC::open()
{
    return false;
}

bool GVFiscalPrinterPortMAC::open(int, _GVFiscalPrinterType)
{
    return false;
}

bool GVFiscalPrinterPortMAC::close()
{
    return false;
}

long GVFiscalPrinterPortMAC::read(char*, unsigned long)
{
    return -1;
}

long GVFiscalPrinterPortMAC::write(const char*, unsigned long)
{
    return -1;
}

bool GVFiscalPrinterPortMAC::purge()
{
    return false;
}

bool GVFiscalPrinterPortMAC::flush()
{
    return false;
}
