#ifndef GVTESTSMTPSERVER_H
#define GVTESTSMTPSERVER_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server (aiosmtpd) on 127.0.0.1 that records every message it accepts.
class GVTestSmtpServer
{
public:
    struct Received
    {
        QString sender;
        QStringList recipients;
        bool authenticated = false;
        QByteArray data;
    };

    GVTestSmtpServer();
    ~GVTestSmtpServer();

    static QString python();     // empty when no interpreter with aiosmtpd is installed
    // Rejects RCPT of rejectAddress with 550; with credentials ("user:password") AUTH is required.
    bool start(const QString& rejectAddress = QString(), const QString& credentials = QString());
    // Accepts every message and stores nothing (received() stays empty): for benchmarks, whose
    // peer must not be their bottleneck.
    bool startDiscarding();
    // TLS with a self-signed certificate no authority vouches for: from the start, or by STARTTLS.
    bool startUntrusted(bool implicitTls);
    // The next start listens on this port instead of a free one the server binds itself (0: a
    // free one again); that start fails when another program holds the port.
    void setPort(int port) { m_wantedPort = port; }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); } // host:port
    QList<Received> received() const;
    // How many messages were accepted so far, without reading them (cheap enough to poll).
    int acceptedCount() const;
    QString errorText() const { return m_error; }

private:
    bool launch(const QStringList& extra);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_wantedPort = 0;
    mutable int m_accepted = 0;   // files are never removed: counting goes on from here
    QString m_error;
};

#endif // GVTESTSMTPSERVER_H
