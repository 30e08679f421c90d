/*
 * Accepts each connection as a plain QSslSocket and, when a caller asks, turns one of them to TLS
 * in the server role with the test certificate.
 */
#include "gvtesttlsserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void GVTestTlsServer::startTls(QSslSocket* socket)
{
    socket->setLocalCertificate(QSslCertificate(certificate()));
    socket->setPrivateKey(QSslKey(readFile(QStringLiteral(GV_MAILTEST_SOURCE_DIR "/untrusted-key.pem")), QSsl::Rsa));
    // The client is not asked for a certificate of its own.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->startServerEncryption();
}

QByteArray GVTestTlsServer::certificate()
{
    return readFile(QStringLiteral(GV_MAILTEST_SOURCE_DIR "/untrusted-cert.pem"));
}

void GVTestTlsServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    // A QTcpServer that overrides this method has to queue the socket itself, or
    // nextPendingConnection() would not hand it out.
    if (socket->setSocketDescriptor(descriptor))
        addPendingConnection(socket);
    else
        delete socket;
}
