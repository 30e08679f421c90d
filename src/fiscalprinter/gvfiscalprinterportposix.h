#ifndef GVFISCALPRINTERPORTPOSIX_H
#define GVFISCALPRINTERPORTPOSIX_H

#include "gvfiscalprinterport.h"
#include <QString>

#include <memory>

// Read and write time-outs of the line, in milliseconds. A read ends when its bytes have come,
// when readInterval passes between two bytes after the first one, or when
// readTotalMultiplier * n + readTotalConstant have passed; write totals of 0 never time out.
struct GVFiscalPrinterPortTimeouts
{
    int readInterval = 100;
    int readTotalMultiplier = 100;
    int readTotalConstant = 500;
    int writeTotalMultiplier = 0;
    int writeTotalConstant = 0;
};

// Serial port on a POSIX terminal device: raw 8N1 at 9600 bits per second, no flow control,
// held exclusively while open. Port number n ("COM<n>") names the device in the setting
// SETTINGS:FISCAL_PORT_COM<n>, by default /dev/ttyS<n-1>.
class GVAPPF_EXPORT GVFiscalPrinterPortPosix : public GVFiscalPrinterPort
{
public:
    explicit GVFiscalPrinterPortPosix(const GVFiscalPrinterPortTimeouts& timeouts = GVFiscalPrinterPortTimeouts());
    // Closes an open line, restoring the state the device had before.
    ~GVFiscalPrinterPortPosix() override;

    bool open() override;
    virtual bool open(int number, _GVFiscalPrinterType type);
    bool close() override;
    long read(char* buffer, unsigned long n) override;
    long write(const char* data, unsigned long n) override;
    bool purge() override;
    bool flush() override;

    GVFiscalPrinterPortTimeouts timeouts() const;
    void setTimeouts(const GVFiscalPrinterPortTimeouts& timeouts);
    // "COM<n>" of the last open attempt.
    QString portName() const;
    static QString devicePath(int number);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

// Callers written for the Windows build name the platform port this way.
using GVFiscalPrinterPortWin = GVFiscalPrinterPortPosix;

#endif // GVFISCALPRINTERPORTPOSIX_H
