#ifndef GVMESSAGE_H
#define GVMESSAGE_H

#include "gvglobal.h"
#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

#include <memory>

// A short message between users; the "MESSAGES" unit stores and delivers it.
// That unit offers the invokable acceptMessage(GVMessage*) and takes ownership of what it gets.
class GVAPPF_EXPORT GVMessage
{
    Q_DECLARE_TR_FUNCTIONS(GVMessage)
public:
    GVMessage();
    GVMessage(const GVMessage& other);
    GVMessage& operator=(const GVMessage& other);
    ~GVMessage();

    int getMessageId() const;
    QString getTitle() const;
    QString getBody() const;
    QString getSender() const;
    int getSenderId() const;
    QString getRecipient() const;
    int getRecipientId() const;
    QDate getSendDate() const;
    QTime getSendTime() const;
    QDate getReceiveDate() const;
    QTime getReceiveTime() const;
    QDate getExpireDate() const;
    QTime getExpireTime() const;
    int getReason() const;
    bool getAcceptance() const;
    bool getSimpleLayout() const;
    QWidget* getMiddleWidget() const;
    QWidget* getBottomWidget() const;

    void setMessageId(int v);
    void setTitle(const QString& v);
    void setBody(const QString& v);
    void setRecipient(const QString& v);
    void setRecipientId(int v);
    void setSendDate(const QDate& v);
    void setSendTime(const QTime& v);
    void setReceiveDate(const QDate& v);
    void setReceiveTime(const QTime& v);
    void setExpireDate(const QDate& v);
    void setExpireTime(const QTime& v);
    void setReason(int v);
    void setAcceptance(bool v);
    void setSimpleLayout(bool v);
    void setMiddleWidget(QWidget* w);
    void setBottomWidget(QWidget* w);

    void init();

    // Hands a copy to the "MESSAGES" unit; false when that unit is not loaded.
    static bool sendMessage(const GVMessage& message);
    // Shows the message in a new message window.
    static void show(const GVMessage& message);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

Q_DECLARE_METATYPE(GVMessage*)

#endif // GVMESSAGE_H
