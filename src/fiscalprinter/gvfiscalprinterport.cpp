/*
 * Keeps the line settings and the opened flag that port implementations share, without touching a
 * device. The setters just store values, and it is up to a subclass to use them when it opens the
 * line. A subclass also reports the outcome of opening and closing through setPortOpened(), so the
 * flag tells what was last recorded and does not probe the line.
 */
#include "gvfiscalprinterport.h"

struct GVFiscalPrinterPort::Private
{
    bool opened = false;
    GVFiscalPrinterPortSettings settings;
};

GVFiscalPrinterPort::GVFiscalPrinterPort() : d(std::make_unique<Private>()) {}

// Defined here, where Private is complete, so that unique_ptr can delete it.
GVFiscalPrinterPort::~GVFiscalPrinterPort() = default;

void GVFiscalPrinterPort::setSettings(const GVFiscalPrinterPortSettings& settings)
{
    // Replaces the whole record, including a port number set earlier through
    // setSerialPortNumber().
    d->settings = settings;
}

GVFiscalPrinterPortSettings GVFiscalPrinterPort::getSettings() const
{
    return d->settings;
}

bool GVFiscalPrinterPort::getPortOpened()
{
    return d->opened;
}

bool GVFiscalPrinterPort::setPortOpened(bool opened)
{
    d->opened = opened;
    // Returns the new state, not success: recording a closed port gives false.
    return opened;
}

unsigned long GVFiscalPrinterPort::getSerialPortNumber()
{
    return d->settings.serialPortNumber;
}

void GVFiscalPrinterPort::setSerialPortNumber(unsigned long number)
{
    // Keeps the low 32 bits where unsigned long is wider, so 4294967297 would be stored as 1.
    d->settings.serialPortNumber = quint32(number);
}

unsigned long GVFiscalPrinterPort::getBaudRate()
{
    return d->settings.baudRate;
}

bool GVFiscalPrinterPort::setBaudRate(unsigned long rate)
{
    d->settings.baudRate = quint32(rate);
    // True means stored; the rate is not checked against what a line supports.
    return true;
}

unsigned char GVFiscalPrinterPort::getByteSize()
{
    return d->settings.byteSize;
}

bool GVFiscalPrinterPort::setByteSize(unsigned char size)
{
    d->settings.byteSize = size;
    return true;
}

unsigned long GVFiscalPrinterPort::getParity()
{
    return d->settings.parity;
}

bool GVFiscalPrinterPort::setParity(unsigned long parity)
{
    d->settings.parity = quint32(parity);
    return true;
}

unsigned long GVFiscalPrinterPort::getStopBits()
{
    return d->settings.stopBits;
}

bool GVFiscalPrinterPort::setStopBits(unsigned long stopBits)
{
    d->settings.stopBits = quint32(stopBits);
    return true;
}

unsigned long GVFiscalPrinterPort::getAbortOnError()
{
    return d->settings.abortOnError;
}

bool GVFiscalPrinterPort::setAbortOnError(unsigned long abort)
{
    d->settings.abortOnError = quint32(abort);
    return true;
}

bool GVFiscalPrinterPort::getHWFlowControll()
{
    return d->settings.hwFlowControll;
}

void GVFiscalPrinterPort::setHWFlowControll(bool on)
{
    d->settings.hwFlowControll = on;
}

bool GVFiscalPrinterPort::getSWFlowControll()
{
    return d->settings.swFlowControll;
}

void GVFiscalPrinterPort::setSWFlowControll(bool on)
{
    d->settings.swFlowControll = on;
}
