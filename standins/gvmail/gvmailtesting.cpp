#include "gvmailtesting.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> exemptLoopback{true};
std::mutex certificatesMutex;
QList<QByteArray> certificates;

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
    return certificates;
}

void GVMailTesting::setTrustedCertificates(const QList<QByteArray>& pem)
{
    const std::lock_guard<std::mutex> lock(certificatesMutex);
    certificates = pem;
}
