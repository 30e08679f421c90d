/*
 * Fills a form with the texts of one message and shows it. showWindow() sets the order: init()
 * loads the form and copies the message, addStandardActions() then finds the form's children and
 * writes the texts into them, and after that the info fields can be hidden and an extra widget
 * placed. The children are held as QPointers in the private object, so one destroyed with the form
 * reads as null. Closing the window emits read().
 */
#include "gvmessagewindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

namespace {
// hideInfo() and showInfo() switch these widgets together; "body", "okButton" and "widgetStack1"
// are not in the list and keep their state. A name missing from the form ends in GV_FATAL.
const char* const kInfoNames[] = {"label1", "label2", "label3", "label4", "label5",
                                  "title", "sender", "sendDateTime", "receiveDateTime", "reason"};
}

class GVMessageWindowPrivate
{
public:
    GVMessage message;
    // Children of the window's form, which Qt deletes when the form is closed.
    QList<QPointer<QWidget>> info;
    QPointer<QLineEdit> title;
    QPointer<QLineEdit> sender;
    QPointer<QLineEdit> sendDateTime;
    QPointer<QLineEdit> receiveDateTime;
    QPointer<QTextEdit> body;
    QPointer<QStackedWidget> stack;
    QPointer<QPushButton> okButton;
};

GVMessageWindow::GVMessageWindow(QWidget* parent, const char* name)
    : GVMainWindow(parent, name), d(std::make_unique<GVMessageWindowPrivate>())
{
    setWindowType(QStringLiteral("GVMessageWindow"));
    setUnitName(QStringLiteral("SYSTEM"));
}

GVMessageWindow::~GVMessageWindow() = default;

GVMessage GVMessageWindow::message() const
{
    return d->message;
}

void GVMessageWindow::showWindow(const GVMessage& message)
{
    init(message, QStringLiteral("ui/messagewindow.ui"));
    addStandardActions();
    // Has to come after addStandardActions(), which fills the list these two calls walk through;
    // before it the list is empty and nothing would change.
    if (message.getSimpleLayout())
        hideInfo();
    else
        showInfo();
    if (message.getMiddleWidget())
        addMiddleWidget(message.getMiddleWidget());
    if (message.getBottomWidget())
        addBottomWidget(message.getBottomWidget());
    GVMainWindow::show(false);
    if (QMainWindow* w = getQtMainWindow()) {
        w->activateWindow();
        w->raise();
    }
}

void GVMessageWindow::init(const GVMessage& mesg, const QString& uiFileName, const QString& scriptFileName)
{
    GVMainWindow::init(uiFileName, scriptFileName);
    // addStandardActions() takes its texts from this copy, so it must be set before that call.
    d->message = mesg;
    // Signal joined to signal: read() carries no data, and a listener gets the message through
    // message().
    connect(this, &GVMainWindow::closed, this, &GVMessageWindow::read);
}

void GVMessageWindow::addStandardActions()
{
    QMainWindow* w = getQtMainWindow();
    if (!w)
        GV_FATAL(QStringLiteral("No such widget."));
    auto find = [w](const char* name) {
        QWidget* child = w->findChild<QWidget*>(QString::fromLatin1(name));
        if (!child)
            GV_FATAL(QStringLiteral("No such widget."));
        return child;
    };
    // Emptied first so that a second call does not list the same widgets twice.
    d->info.clear();
    for (const char* name : kInfoNames)
        d->info << find(name);
    d->okButton = qobject_cast<QPushButton*>(find("okButton"));
    d->title = qobject_cast<QLineEdit*>(find("title"));
    d->sender = qobject_cast<QLineEdit*>(find("sender"));
    d->sendDateTime = qobject_cast<QLineEdit*>(find("sendDateTime"));
    d->receiveDateTime = qobject_cast<QLineEdit*>(find("receiveDateTime"));
    d->body = qobject_cast<QTextEdit*>(find("body"));
    d->stack = qobject_cast<QStackedWidget*>(find("widgetStack1"));
    // A child with the right name but another class passes find() and becomes null in the cast, so
    // the types are tested here.
    if (!d->okButton || !d->title || !d->sender || !d->sendDateTime || !d->receiveDateTime || !d->body
        || !d->stack)
        GV_FATAL(QStringLiteral("No such widget."));

    const GVMessage& m = d->message;
    d->title->setText(m.getTitle());
    d->sender->setText(m.getSender());
    // An invalid date or time turns into an empty string, so a message without them shows just the
    // joining blank.
    d->sendDateTime->setText(m.getSendDate().toString(Qt::TextDate) + QLatin1Char(' ')
                             + m.getSendTime().toString(Qt::TextDate));
    d->receiveDateTime->setText(m.getReceiveDate().toString(Qt::TextDate) + QLatin1Char(' ')
                                + m.getReceiveTime().toString(Qt::TextDate));
    d->body->setText(m.getBody());
    connect(d->okButton, &QPushButton::clicked, this, &GVMessageWindow::onOkClicked);
}

void GVMessageWindow::onOkClicked()
{
    closeNow();
}

void GVMessageWindow::setInfoVisible(bool visible)
{
    for (const QPointer<QWidget>& w : std::as_const(d->info))
        if (w)
            w->setVisible(visible);
}

void GVMessageWindow::hideInfo()
{
    setInfoVisible(false);
}

void GVMessageWindow::showInfo()
{
    setInfoVisible(true);
}

void GVMessageWindow::addMiddleWidget(QWidget* widget)
{
    if (!d->stack || !widget)
        return;
    // The stack becomes the parent of the widget, which from here on is deleted with the form.
    const int id = d->stack->addWidget(widget);
    if (id < 0) {
        GV_TRACE(QStringLiteral("widgetStack1 refused the middle widget"));
        return;
    }
    // Adding a page does not bring it to the front when the stack already has one.
    d->stack->setCurrentWidget(widget);
    d->stack->show();
}

void GVMessageWindow::addBottomWidget(QWidget*)
{
    GV_FATAL(QStringLiteral("Not implemented."));
}
