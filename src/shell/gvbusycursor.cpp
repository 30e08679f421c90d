#include "gvbusycursor.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>

#include <xcb/xcb.h>

namespace {
// Wait cursors put on by guards and not taken off, lifted ones excluded.
int g_levels = 0;
// Boxes open now: each takes the user's input, whatever is being dropped beneath it.
int g_boxes = 0;

// The write that follows holds the event loop: what a box covered until now is drawn again, and
// the cursor reaches the screen, before it starts. One pass of a loop of its own, as a modal box
// runs one: it takes no input, so nothing the user does meanwhile starts another write in the
// middle of this one, and it deletes nothing its callers left for deletion once they are done.
void showNow()
{
    QEventLoop pass;
    QTimer::singleShot(0, &pass, &QEventLoop::quit);
    pass.exec(QEventLoop::ExcludeUserInputEvents);
}

// What the user does with the mouse, the keyboard (through an input method too), a touch screen
// or a pen.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// While it lives, the user's input reaches no window, a box opened meanwhile excepted.
class InputDrop : public QObject
{
public:
    InputDrop() : m_boxes(g_boxes) { qApp->installEventFilter(this); }
    ~InputDrop() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return g_boxes == m_boxes && isUserInput(event->type()); }

private:
    const int m_boxes;
};

// An event this program sends itself through the X server: it comes after every event the server
// had for the program when it was sent, the user's clicks and keys among them.
class XServerMark : public QAbstractNativeEventFilter
{
public:
    explicit XServerMark(QEventLoop* loop) : m_loop(loop) {}
    ~XServerMark() override
    {
        if (m_window)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    XServerMark(const XServerMark&) = delete;
    XServerMark& operator=(const XServerMark&) = delete;

    // False off X (where the program's own queue holds all there is).
    bool send()
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c || xcb_connection_has_error(c))
            return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen)
            return false;
        // An event sent to a window without a mask goes to the program that made the window.
        m_window = xcb_generate_id(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = XCB_ATOM_NONE;
        xcb_send_event(c, false, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_destroy_window(c, m_window);
        xcb_flush(c);
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE
            || reinterpret_cast<const xcb_client_message_event_t*>(event)->window != m_window)
            return false;
        m_loop->quit();
        return true;
    }

private:
    QEventLoop* const m_loop;
    xcb_window_t m_window = 0;
};

// The X server answers in milliseconds; one that has stopped answering does not hold the
// program for good.
constexpr int xServerAnswerLimitMs = 5000;

// What the user clicked or typed while the wait cursor showed was meant for windows that took
// nothing: the window system holds it for after the write. It is taken in now, up to what the X
// server has queued for the program by this moment, and dropped, so that none of it acts once
// the write is over (a second "Usuń" clicked meanwhile would ask about the next row). A loop
// of its own, as in showNow().
void dropQueuedInput()
{
    const InputDrop drop;
    QEventLoop pass;
    XServerMark mark(&pass);
    QTimer::singleShot(mark.send() ? xServerAnswerLimitMs : 0, &pass, &QEventLoop::quit);
    pass.exec();
}

void push(int levels)
{
    for (int i = 0; i < levels; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    g_levels += levels;
}
} // namespace

GVBusyCursor::GVBusyCursor()
{
    const bool first = g_levels == 0;
    push(1);
    if (first)
        showNow();
}

GVBusyCursor::~GVBusyCursor()
{
    // The wait cursor stays on until the input is dropped: what the user does meanwhile was
    // done under it too. A box shown meanwhile lifts it and puts it back.
    if (g_levels == 1)
        dropQueuedInput();
    // Guards end in the reverse order of their start, boxes' lifts included: the last wait cursor
    // put on is this guard's.
    if (g_levels <= 0)
        return;
    --g_levels;
    QApplication::restoreOverrideCursor();
}

int GVBusyCursor::lift()
{
    const int levels = g_levels;
    for (int i = 0; i < levels; ++i)
        QApplication::restoreOverrideCursor();
    g_levels = 0;
    ++g_boxes;
    return levels;
}

void GVBusyCursor::resume(int levels)
{
    --g_boxes;
    if (levels <= 0)
        return;
    push(levels);
    showNow();
}
