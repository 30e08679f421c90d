#ifndef GVMAIL_H
#define GVMAIL_H

#include "gvmailglobal.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

class GVMailBase;
class GVMailParts;

// One e-mail message: composed from fields, or parsed from its raw text.
// sendData() gives the whole message text (CRLF lines, Bcc kept), which setData() takes back;
// a parsed message keeps its bytes, except the To header that setTo() rewrites.
// The format of the composing constructor: 0 plain text, 1 HTML when the body looks like it, 2 HTML.
// The flag of attach() is not used.
class GVMAIL_EXPORT GVMail : public QObject
{
    Q_OBJECT
public:
    explicit GVMail(GVMailBase* base = nullptr);
    GVMail(const QString& from, const QString& to, const QString& subject, const QString& body,
           int format, const QString& cc, const QString& bcc);
    ~GVMail() override;

    static void initMailSystem();
    // sendData() compressed with qCompress, as the mail unit stores a message; made once and
    // kept until the text changes. The POP3 client makes it on its worker thread.
    QByteArray compressedData() const;
    // setData() with compressedData() made already (empty: made when first asked for).
    void setReceivedData(const QByteArray& data, const QByteArray& compressed);
    // Becomes the message other is, read in its own charset, without reading its text again.
    void copyFrom(const GVMail& other);
    // The parts of a message read from its text (files are decoded only when their content is
    // asked for); none for a message composed here.
    std::shared_ptr<const GVMailParts> parts() const;

public slots:
    virtual QString body() const;
    virtual QString encoding() const;
    virtual void setEncoding(const QString& encoding);
    virtual void setData(const QByteArray& data);
    virtual QByteArray sendData() const;
    virtual QString contentType() const;
    virtual int getMemSize() const;
    virtual QString from() const;
    virtual QString to() const;
    virtual void setTo(const QString& to);
    virtual QString subject() const;
    virtual QString cc() const;
    virtual QString bcc() const;
    virtual QDateTime date() const;
    virtual bool attach(const QString& path, bool inlined);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAIL_H
