#ifndef GVMAILWORKER_H
#define GVMAILWORKER_H

// The blocking vmime session of one client, living on that client's worker thread.
// Internal to the library.

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class GVMail;
// Where a client connects, read from the account's host text "[scheme://][user[:password]@]name[:port]".
struct GVMailEndpoint
{
    QString protocol;   // smtp, smtps, pop3 or pop3s
    // The account named the plain protocol itself ("smtp://", "pop3://"): its server has no TLS,
    // and a login may go to it unencrypted.
    bool plainChosen = false;
    QString host;
    int port = 0;
    QString user;
    QString password;

    static GVMailEndpoint fromText(const QString& text, bool pop3);
    QString display() const;    // "name:port", never the credentials
    bool implicitTls() const;
    // Whether a login may cross this connection unencrypted: the account chose plain text, or the
    // server is on this machine.
    bool plainLoginAllowed() const;
    // The text with the password hidden in every form a session sends it (as typed, in base64,
    // inside a SASL PLAIN answer), whatever the case a server echoes it in.
    QString mask(const QString& text) const;
};

// What the GUI side and the worker share: the stop request and the time-out.
struct GVMailShared
{
    std::atomic<bool> abort{false};
    std::atomic<bool> timedOut{false};
    // Set while a broken session is ended: nothing more is waited for from the peer.
    std::atomic<bool> dropping{false};
    std::atomic<int> timeoutMs{60000};
    std::atomic<int> queued{0};
    std::atomic<quint64> lastQueued{0};     // the id of the last message handed to the worker
    // The client ends: no message starts or ends any more, and nothing is waited for, but the
    // answer to a text whose end went out (answering): the server may have taken that message.
    std::atomic<bool> ending{false};
    std::atomic<bool> answering{false};
    // Whether a wait for the peer ends at once.
    bool cut() const { return abort || dropping || (ending && !answering); }
};

struct GVSmtpJob
{
    quint64 id = 0;
    QByteArray data;        // the message as it goes on the wire
    QString sender;         // envelope addresses
    QStringList recipients;
    QString label;          // names the message in error texts
    QString refusal;        // set when the message cannot be sent at all
    bool held = false;      // the end of its text waits for finish()
};

// One received message on its way from the parsing thread to the client's thread; frees the
// message unless a receiver took it (a delivery dropped with its client leaks nothing).
struct GVMailDelivery
{
    QString uid;
    QString digest;
    GVMail* mail = nullptr;
    ~GVMailDelivery();
    GVMail* take();
};

class GVMailWorker : public QObject
{
    Q_OBJECT
public:
    GVMailWorker(const GVMailEndpoint& endpoint, std::shared_ptr<GVMailShared> shared);
    ~GVMailWorker() override;

    // Opens the session if need be and sends a message's envelope while the client still
    // composes its text; send() with the same id sends the text, or tells why it cannot.
    void begin(quint64 id, const QString& label, const QString& sender, const QStringList& recipients);
    void send(const GVSmtpJob& job);
    // The held message with this id ends (go: the server takes it) or is given up, unless it
    // failed already; messages handed over meanwhile follow it.
    void finish(quint64 id, bool go);
    // Fetches the messages not known: known holds UIDLs and "msg:" + digest (SHA-1, hex) of
    // messages received before. fetched() carries the UIDL (empty where the server names none) and
    // the digest, and for a large message its compressed form, made while it arrived (empty
    // otherwise); fetchDone() lists the server's UIDLs and the "msg:" digests of what was downloaded.
    void fetch(const QSet<QString>& known, bool remove);
    static int configuredTimeoutMs();

signals:
    void status(const QString& text);
    // sessionFailed: the failure was the session's (connection, greeting, TLS, login, time-out,
    // a broken connection), not the server's refusal of this message.
    void sent(quint64 id, const QString& error, bool sessionFailed);
    void fetched(const QString& uid, const QString& digest, const QByteArray& data, const QByteArray& compressed);
    void fetchDone(const QStringList& serverUids, const QString& error);
    void sessionClosed();

private:
    // A message is over: told, and the session idles out when nothing else is queued.
    void done(quint64 id, const QString& failure, bool sessionFailed);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILWORKER_H
