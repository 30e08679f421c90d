#ifndef GVTESTTLSSERVER_H
#define GVTESTTLSSERVER_H

#include <QTcpServer>

class QSslSocket;

// A listening socket whose connections are QSslSockets, plain until the scripted server starts
// TLS on one (STARTTLS, STLS) with the untrusted test certificate.
class GVTestTlsServer : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    static void startTls(QSslSocket* socket);
    // The certificate it presents (PEM), for a client told to trust it.
    static QByteArray certificate();

protected:
    void incomingConnection(qintptr descriptor) override;
};

#endif // GVTESTTLSSERVER_H
