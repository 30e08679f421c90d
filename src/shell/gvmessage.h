#ifndef GVMESSAGE_H
#define GVMESSAGE_H

#include "gvglobal.h"
#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

// A short message between users; the "MESSAGES" unit stores and delivers it.
// That unit offers the invokable acceptMessage(GVMessage*) and takes ownership of what it gets.
class GVAPPF_EXPORT GVMessage
{
    Q_DECLARE_TR_FUNCTIONS(GVMessage)
public:
    GVMessage();
    GVMessage(const GVMessage& other) = default;
    GVMessage& operator=(const GVMessage& other) = default;
    ~GVMessage();

    int getMessageId() const { return m_messageId; }
    QString getTitle() const { return m_title; }
    QString getBody() const { return m_body; }
    QString getSender() const { return m_sender; }
    int getSenderId() const { return m_senderId; }
    QString getRecipient() const { return m_recipient; }
    int getRecipientId() const { return m_recipientId; }
    QDate getSendDate() const { return m_sendDate; }
    QTime getSendTime() const { return m_sendTime; }
    QDate getReceiveDate() const { return m_receiveDate; }
    QTime getReceiveTime() const { return m_receiveTime; }
    QDate getExpireDate() const { return m_expireDate; }
    QTime getExpireTime() const { return m_expireTime; }
    int getReason() const { return m_reason; }
    bool getAcceptance() const { return m_acceptance; }
    bool getSimpleLayout() const { return m_simpleLayout; }
    QWidget* getMiddleWidget() const { return m_middleWidget; }
    QWidget* getBottomWidget() const { return m_bottomWidget; }

    void setMessageId(int v) { m_messageId = v; }
    void setTitle(const QString& v) { m_title = v; }
    void setBody(const QString& v) { m_body = v; }
    void setRecipient(const QString& v) { m_recipient = v; }
    void setRecipientId(int v) { m_recipientId = v; }
    void setSendDate(const QDate& v) { m_sendDate = v; }
    void setSendTime(const QTime& v) { m_sendTime = v; }
    void setReceiveDate(const QDate& v) { m_receiveDate = v; }
    void setReceiveTime(const QTime& v) { m_receiveTime = v; }
    void setExpireDate(const QDate& v) { m_expireDate = v; }
    void setExpireTime(const QTime& v) { m_expireTime = v; }
    void setReason(int v) { m_reason = v; }
    void setAcceptance(bool v) { m_acceptance = v; }
    void setSimpleLayout(bool v) { m_simpleLayout = v; }
    void setMiddleWidget(QWidget* w) { m_middleWidget = w; }
    void setBottomWidget(QWidget* w) { m_bottomWidget = w; }

    void init();

    // Hands a copy to the "MESSAGES" unit; false when that unit is not loaded.
    static bool sendMessage(const GVMessage& message);
    // Shows the message in a new message window.
    static void show(const GVMessage& message);

private:
    int m_messageId = -1;
    QString m_title;
    QString m_body;
    QString m_sender;
    int m_senderId = -1;
    QString m_recipient;
    int m_recipientId = -1;
    QDate m_sendDate;
    QTime m_sendTime;
    QDate m_receiveDate;
    QTime m_receiveTime;
    QDate m_expireDate;
    QTime m_expireTime;
    int m_reason = 0;
    bool m_acceptance = false;
    bool m_simpleLayout = false;
    // Not owned: the window showing the message takes the widgets over.
    QPointer<QWidget> m_middleWidget;
    QPointer<QWidget> m_bottomWidget;
};

Q_DECLARE_METATYPE(GVMessage*)

#endif // GVMESSAGE_H
