#ifndef GVFISCALPRINTERPORTMAC_H
#define GVFISCALPRINTERPORTMAC_H

#include "gvfiscalprinterport.h"

// Stand-by port for builds without a serial line: nothing opens, nothing moves.
class GVAPPF_EXPORT GVFiscalPrinterPortMAC : public GVFiscalPrinterPort
{
public:
    GVFiscalPrinterPortMAC();
    ~GVFiscalPrinterPortMAC() override;

    bool open() override;
    virtual bool open(int number, _GVFiscalPrinterType type);
    bool close() override;
    long read(char* buffer, unsigned long n) override;
    long write(const char* data, unsigned long n) override;
    bool purge() override;
    bool flush() override;
};

#endif // GVFISCALPRINTERPORTMAC_H
