/*
 * Keeps a message between users as a record that copies by value, and gives it two ways out. A
 * default-constructed message holds placeholder texts and the current send date and time; setters
 * fill in the rest. sendMessage() passes a heap copy to the unit named MESSAGES, while show()
 * opens a window on the message. Copies duplicate the whole record but still point at the same two
 * widgets.
 */
#include "gvmessage.h"

#include "gvappwindow.h"
#include "gvmessagewindow.h"
#include "gvunit.h"

#include <QMetaObject>
#include <QPointer>

// Copied as a whole by the copy constructor and the assignment, so a field added here travels
// along without further code. An id of -1 and a null date mean the value was not set.
struct GVMessage::Private
{
    int messageId = -1;
    QString title;
    QString body;
    QString sender;
    int senderId = -1;
    QString recipient;
    int recipientId = -1;
    QDate sendDate;
    QTime sendTime;
    QDate receiveDate;
    QTime receiveTime;
    QDate expireDate;
    QTime expireTime;
    int reason = 0;
    bool acceptance = false;
    bool simpleLayout = false;
    // Not owned: the window showing the message takes the widgets over.
    QPointer<QWidget> middleWidget;
    QPointer<QWidget> bottomWidget;
};

GVMessage::GVMessage()
    : d(std::make_unique<Private>())
{
    d->title = tr("Niezainicjowane");
    d->body = tr("Niezainicjowane");
    init();
}

// Messages are handed around by value: a copy owns its own record.
GVMessage::GVMessage(const GVMessage& other) : d(std::make_unique<Private>(*other.d)) {}

GVMessage& GVMessage::operator=(const GVMessage& other)
{
    // The record is overwritten in place, as d is const and keeps its allocation for the life of
    // the message.
    if (this != &other)
        *d = *other.d;
    return *this;
}

// Defined here because unique_ptr needs the complete Private to delete it.
GVMessage::~GVMessage() = default;

int GVMessage::getMessageId() const { return d->messageId; }
QString GVMessage::getTitle() const { return d->title; }
QString GVMessage::getBody() const { return d->body; }
QString GVMessage::getSender() const { return d->sender; }
int GVMessage::getSenderId() const { return d->senderId; }
QString GVMessage::getRecipient() const { return d->recipient; }
int GVMessage::getRecipientId() const { return d->recipientId; }
QDate GVMessage::getSendDate() const { return d->sendDate; }
QTime GVMessage::getSendTime() const { return d->sendTime; }
QDate GVMessage::getReceiveDate() const { return d->receiveDate; }
QTime GVMessage::getReceiveTime() const { return d->receiveTime; }
QDate GVMessage::getExpireDate() const { return d->expireDate; }
QTime GVMessage::getExpireTime() const { return d->expireTime; }
int GVMessage::getReason() const { return d->reason; }
bool GVMessage::getAcceptance() const { return d->acceptance; }
bool GVMessage::getSimpleLayout() const { return d->simpleLayout; }
// Null once the widget has been deleted elsewhere, thanks to the QPointer.
QWidget* GVMessage::getMiddleWidget() const { return d->middleWidget; }
QWidget* GVMessage::getBottomWidget() const { return d->bottomWidget; }

void GVMessage::setMessageId(int v) { d->messageId = v; }
void GVMessage::setTitle(const QString& v) { d->title = v; }
void GVMessage::setBody(const QString& v) { d->body = v; }
void GVMessage::setRecipient(const QString& v) { d->recipient = v; }
void GVMessage::setRecipientId(int v) { d->recipientId = v; }
void GVMessage::setSendDate(const QDate& v) { d->sendDate = v; }
void GVMessage::setSendTime(const QTime& v) { d->sendTime = v; }
void GVMessage::setReceiveDate(const QDate& v) { d->receiveDate = v; }
void GVMessage::setReceiveTime(const QTime& v) { d->receiveTime = v; }
void GVMessage::setExpireDate(const QDate& v) { d->expireDate = v; }
void GVMessage::setExpireTime(const QTime& v) { d->expireTime = v; }
void GVMessage::setReason(int v) { d->reason = v; }
void GVMessage::setAcceptance(bool v) { d->acceptance = v; }
void GVMessage::setSimpleLayout(bool v) { d->simpleLayout = v; }
void GVMessage::setMiddleWidget(QWidget* w) { d->middleWidget = w; }
void GVMessage::setBottomWidget(QWidget* w) { d->bottomWidget = w; }

// Restamps a message and lets go of its widgets; title, body, ids and the receive and expire dates
// stay as they were.
void GVMessage::init()
{
    d->sendDate = GVAppWindow::getSystemDate();
    d->sendTime = QTime::currentTime();
    d->simpleLayout = false;
    d->middleWidget = nullptr;
    d->bottomWidget = nullptr;
}

bool GVMessage::sendMessage(const GVMessage& message)
{
    if (!GVAppWindow::get())
        GV_FATAL(QStringLiteral("if (!appWin)"));
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("MESSAGES"));
    if (!unit) {
        GV_TRACE(QStringLiteral("Message not sent: the MESSAGES unit is not loaded."));
        return false;
    }
    // A heap copy lets the caller's message go out of scope while the unit keeps its own.
    auto* copy = new GVMessage(message);
    // The unit is reached by name across libraries; it takes ownership of the copy.
    if (!QMetaObject::invokeMethod(unit, "acceptMessage", Qt::DirectConnection, Q_ARG(GVMessage*, copy))) {
        // A failed invokeMethod means acceptMessage was not run, so ownership never passed and the
        // copy is deleted here.
        GV_TRACE(QStringLiteral("Message not sent: the MESSAGES unit does not accept messages."));
        delete copy;
        return false;
    }
    // The direct call has already returned by now; true says it was made, not that the unit stored
    // the message.
    return true;
}

void GVMessage::show(const GVMessage& message)
{
    auto* window = new GVMessageWindow(nullptr, nullptr);
    window->showWindow(message);
}
