#ifndef GVFISCALPRINTERPORT_H
#define GVFISCALPRINTERPORT_H

#include "gvglobal.h"
#include "gvfiscalprintertypes.h"

#include <memory>

// Line settings a caller keeps with the port; only the port number reaches the line.
struct GVFiscalPrinterPortSettings
{
    bool hwFlowControll = false;
    bool swFlowControll = false;
    quint8 byteSize = 0;
    quint32 serialPortNumber = 0;
    quint32 baudRate = 0;
    quint32 parity = 0;
    quint32 stopBits = 0;
    quint32 abortOnError = 0;
};

// Byte channel between the fiscal driver and the printer: open, close, read and write with the
// port's own time-outs, discard or drain queued data. Knows nothing of the printer protocol.
class GVAPPF_EXPORT GVFiscalPrinterPort
{
public:
    GVFiscalPrinterPort();
    virtual ~GVFiscalPrinterPort();

    virtual bool open() = 0;
    virtual bool close() = 0;
    // Both return the byte count moved, 0 when the port is not open, -1 on a line failure.
    virtual long read(char* buffer, unsigned long n) = 0;
    virtual long write(const char* data, unsigned long n) = 0;
    virtual bool purge() = 0;
    virtual bool flush() = 0;

    virtual void setSettings(const GVFiscalPrinterPortSettings& settings);
    virtual GVFiscalPrinterPortSettings getSettings() const;
    virtual bool getPortOpened();
    virtual unsigned long getSerialPortNumber();
    virtual void setSerialPortNumber(unsigned long number);
    virtual unsigned long getBaudRate();
    virtual bool setBaudRate(unsigned long rate);
    virtual unsigned char getByteSize();
    virtual bool setByteSize(unsigned char size);
    virtual unsigned long getParity();
    virtual bool setParity(unsigned long parity);
    virtual unsigned long getStopBits();
    virtual bool setStopBits(unsigned long stopBits);
    virtual unsigned long getAbortOnError();
    virtual bool setAbortOnError(unsigned long abort);
    virtual bool getHWFlowControll();
    virtual void setHWFlowControll(bool on);
    virtual bool getSWFlowControll();
    virtual void setSWFlowControll(bool on);
    virtual bool setPortOpened(bool opened);

private:
    Q_DISABLE_COPY(GVFiscalPrinterPort)
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVFISCALPRINTERPORT_H
