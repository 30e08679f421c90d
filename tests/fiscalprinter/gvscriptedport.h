#ifndef GVSCRIPTEDPORT_H
#define GVSCRIPTEDPORT_H

#include "gvfiscalprinterport.h"
#include "gvprintermodel.h"
#include <QByteArray>
#include <QList>

// In-memory port: records every write and answers reads from a script, or from a printer model
// when one is attached. A script entry serves one read; an empty entry is a silent read.
class GVScriptedPort : public GVFiscalPrinterPort
{
public:
    bool open() override;
    bool close() override;
    long read(char* buffer, unsigned long n) override;
    long write(const char* data, unsigned long n) override;
    bool purge() override;
    bool flush() override;

    QByteArray written() const;   // every write, concatenated

    QList<QByteArray> writes;
    QList<QByteArray> script;
    GVPrinterModel* model = nullptr;
    // A write containing this reports 0 bytes written (a dead line).
    QByteArray failWritesContaining;

private:
    QByteArray m_pending;
};

#endif // GVSCRIPTEDPORT_H
