/*
 * Stands in for a serial line by keeping unread answers in m_pending. write records the bytes and
 * queues the model's answer at once; read hands out what is queued, taking the next script entry
 * when nothing is left and no model is attached.
 */
#include "gvscriptedport.h"

#include <cstring>

bool GVScriptedPort::open()
{
    return setPortOpened(true);
}

bool GVScriptedPort::close()
{
    const bool wasOpen = getPortOpened();
    setPortOpened(false);
    return wasOpen;
}

long GVScriptedPort::read(char* buffer, unsigned long n)
{
    if (!getPortOpened())
        return 0;
    if (m_pending.isEmpty() && !model && !script.isEmpty())
        m_pending = script.takeFirst();
    // An entry longer than n leaves its rest for the next read.
    const long count = long(qMin<qsizetype>(qsizetype(n), m_pending.size()));
    memcpy(buffer, m_pending.constData(), size_t(count));
    m_pending.remove(0, count);
    return count;
}

long GVScriptedPort::write(const char* data, unsigned long n)
{
    if (!getPortOpened())
        return 0;
    const QByteArray bytes(data, qsizetype(n));
    writes.append(bytes);
    // Recorded above, but the model never sees it.
    if (!failWritesContaining.isEmpty() && bytes.contains(failWritesContaining))
        return 0;
    if (model)
        m_pending.append(model->feed(bytes));
    return long(n);
}

bool GVScriptedPort::purge()
{
    m_pending.clear();
    return getPortOpened();
}

bool GVScriptedPort::flush()
{
    return getPortOpened();
}

QByteArray GVScriptedPort::written() const
{
    QByteArray all;
    for (const QByteArray& w : writes)
        all.append(w);
    return all;
}
