#ifndef GVMAILTESTING_H
#define GVMAILTESTING_H

#include "gvmailglobal.h"

#include <QByteArray>
#include <QList>

// Switches for the library's own tests, which have only servers on this machine: a loopback
// server is then taken for a remote one (which makes the sessions stricter, never looser), and a
// test server's certificate can be trusted beside the system's authorities; and counts of the
// message reader's work, which tests hold against a message's size. Nothing else calls them.
class GVMAIL_EXPORT GVMailTesting
{
public:
    // Whether a server at a loopback address may get a login outside TLS (true unless a test says otherwise).
    static bool loopbackExempt();
    static void setLoopbackExempt(bool exempt);
    // PEM certificates trusted as authorities by the sessions started from now on.
    static QList<QByteArray> trustedCertificates();
    static void setTrustedCertificates(const QList<QByteArray>& pem);

    // What the message reader did since the process started: messages read, and the bytes it
    // looked at (the text scanned once, then the headers and bodies it decoded). The reader notes both.
    static quint64 messagesRead();
    static quint64 bytesRead();
    static void noteMessageRead();
    static void noteRead(quint64 bytes);
    // Whether the reader leaves every part's header to the library, as the reference its own
    // reading of plain headers is held against (false unless a test says otherwise).
    static bool libraryReadsHeaders();
    static void setLibraryReadsHeaders(bool library);
};

#endif // GVMAILTESTING_H
