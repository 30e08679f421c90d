#ifndef GVMAILTESTING_H
#define GVMAILTESTING_H

#include "gvmailglobal.h"

#include <QByteArray>
#include <QList>

// Switches for the library's own tests, which have only servers on this machine: a loopback
// server is then taken for a remote one (which makes the sessions stricter, never looser), and a
// test server's certificate can be trusted beside the system's authorities. Nothing else calls them.
class GVMAIL_EXPORT GVMailTesting
{
public:
    // Whether a server at a loopback address may get a login outside TLS (true unless a test says otherwise).
    static bool loopbackExempt();
    static void setLoopbackExempt(bool exempt);
    // PEM certificates trusted as authorities by the sessions started from now on.
    static QList<QByteArray> trustedCertificates();
    static void setTrustedCertificates(const QList<QByteArray>& pem);
};

#endif // GVMAILTESTING_H
