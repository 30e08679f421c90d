#include "gvfiscalprinterport.h"

GVFiscalPrinterPort::GVFiscalPrinterPort() = default;

GVFiscalPrinterPort::~GVFiscalPrinterPort() = default;

void GVFiscalPrinterPort::setSettings(const GVFiscalPrinterPortSettings& settings)
{
    m_settings = settings;
}

GVFiscalPrinterPortSettings GVFiscalPrinterPort::getSettings() const
{
    return m_settings;
}

bool GVFiscalPrinterPort::getPortOpened()
{
    return m_opened;
}

bool GVFiscalPrinterPort::setPortOpened(bool opened)
{
    m_opened = opened;
    return opened;
}

unsigned long GVFiscalPrinterPort::getSerialPortNumber()
{
    return m_settings.serialPortNumber;
}

void GVFiscalPrinterPort::setSerialPortNumber(unsigned long number)
{
    m_settings.serialPortNumber = quint32(number);
}

unsigned long GVFiscalPrinterPort::getBaudRate()
{
    return m_settings.baudRate;
}

bool GVFiscalPrinterPort::setBaudRate(unsigned long rate)
{
    m_settings.baudRate = quint32(rate);
    return true;
}

unsigned char GVFiscalPrinterPort::getByteSize()
{
    return m_settings.byteSize;
}

bool GVFiscalPrinterPort::setByteSize(unsigned char size)
{
    m_settings.byteSize = size;
    return true;
}

unsigned long GVFiscalPrinterPort::getParity()
{
    return m_settings.parity;
}

bool GVFiscalPrinterPort::setParity(unsigned long parity)
{
    m_settings.parity = quint32(parity);
    return true;
}

unsigned long GVFiscalPrinterPort::getStopBits()
{
    return m_settings.stopBits;
}

bool GVFiscalPrinterPort::setStopBits(unsigned long stopBits)
{
    m_settings.stopBits = quint32(stopBits);
    return true;
}

unsigned long GVFiscalPrinterPort::getAbortOnError()
{
    return m_settings.abortOnError;
}

bool GVFiscalPrinterPort::setAbortOnError(unsigned long abort)
{
    m_settings.abortOnError = quint32(abort);
    return true;
}

bool GVFiscalPrinterPort::getHWFlowControll()
{
    return m_settings.hwFlowControll;
}

void GVFiscalPrinterPort::setHWFlowControll(bool on)
{
    m_settings.hwFlowControll = on;
}

bool GVFiscalPrinterPort::getSWFlowControll()
{
    return m_settings.swFlowControll;
}

void GVFiscalPrinterPort::setSWFlowControll(bool on)
{
    m_settings.swFlowControll = on;
}
