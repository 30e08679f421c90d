/*
 * Keeps process-wide test settings and read counters in file-local variables that all threads
 * share: the flags and counts are atomics, the certificate list sits behind a mutex.
 */
#include "gvmailtesting.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> exemptLoopback{true};
std::mutex certificatesMutex;
QList<QByteArray> certificates;
std::atomic<quint64> readMessages{0};
std::atomic<quint64> readBytes{0};
std::atomic<bool> libraryHeaders{false};

} // namespace

bool GVMailTesting::loopbackExempt()
{
    return exemptLoopback;
}

void GVMailTesting::setLoopbackExempt(bool exempt)
{
    exemptLoopback = exempt;
}

QList<QByteArray> GVMailTesting::trustedCertificates()
{
    const std::lock_guard<std::mutex> lock(certificatesMutex);
    // The copy is made before the lock is released, so a later replacement leaves the caller's
    // list unchanged.
    return certificates;
}

void GVMailTesting::setTrustedCertificates(const QList<QByteArray>& pem)
{
    const std::lock_guard<std::mutex> lock(certificatesMutex);
    certificates = pem;
}

quint64 GVMailTesting::messagesRead()
{
    return readMessages;
}

quint64 GVMailTesting::bytesRead()
{
    return readBytes;
}

void GVMailTesting::noteMessageRead()
{
    ++readMessages;
}

void GVMailTesting::noteRead(quint64 bytes)
{
    // Atomic, so concurrent additions are not lost; the message count is updated separately and
    // may briefly disagree.
    readBytes += bytes;
}

bool GVMailTesting::libraryReadsHeaders()
{
    return libraryHeaders;
}

void GVMailTesting::setLibraryReadsHeaders(bool library)
{
    libraryHeaders = library;
}
