/*
 * Asks the user through modal boxes and dialogs, or answers from a script in their place. The
 * button boxes all end in show(), which first offers the box to GVDeferredBoxes, then either
 * records it and takes an answer from the responder or the queue, or runs a QMessageBox. File and
 * text dialogs skip the deferral and the responder and use only the queue when scripted. Both
 * paths share one static script state, and a static handler object at the end routes messages from
 * the core into show().
 */
#include "gvmessagebox.h"

#include "gvbusycursor.h"
#include "gvdeferredboxes.h"
#include "gvmessagehandler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
struct ScriptState {
    bool scripted = false;
    QStringList answers;
    QList<GVMessageBox::Record> history;
    std::function<int(const GVMessageBox::Record&)> responder;
};

// A function-local static is built on first use, so it is ready even for a call made while other
// statics are being constructed.
ScriptState& state()
{
    static ScriptState s;
    return s;
}

// The flag tells an empty queue from a queued empty text, which the returned string alone would
// not.
QString takeAnswer(bool* had)
{
    ScriptState& s = state();
    *had = !s.answers.isEmpty();
    return *had ? s.answers.takeFirst() : QString();
}

// The scripted Escape key: a text no button label or file name holds.
const QString& escapeAnswer()
{
    static const QString key(QChar(0x1B));
    return key;
}

// What Escape answers in a box: its escape button, or the only button of a box with one.
int escapeOf(const QStringList& buttons, int escapeButton)
{
    // With "Tak" and "Nie", 1 gives 1 and -1 gives -1; with "OK" alone, -1 gives 0. An index past
    // the end counts as no escape button.
    if (escapeButton >= 0 && escapeButton < buttons.size())
        return escapeButton;
    return buttons.size() == 1 ? 0 : -1;
}

// A box waits for the user: it shows the arrow, not the wait cursor of a write going on around it,
// which comes back once the box is answered.
class ArrowWhileAsking
{
public:
    // The value lift() returns is handed back to resume() on every way out of the scope, early
    // returns included.
    ArrowWhileAsking() : m_levels(GVBusyCursor::lift()) {}
    ~ArrowWhileAsking() { GVBusyCursor::resume(m_levels); }
    // A copy would resume the same levels a second time.
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    const int m_levels;
};

// An empty folder gives home and a bare "raport.txt" gives that name inside home. "./raport.txt"
// has a slash and passes unchanged, as do ".", ".." and absolute paths.
QString startIn(const QString& dir)
{
    if (dir.isEmpty())
        return QDir::homePath();
    if (dir != QLatin1String(".") && dir != QLatin1String("..") && !dir.contains(QLatin1Char('/'))
        && QFileInfo(dir).isRelative())
        return QDir::home().filePath(dir);
    return dir;
}
} // namespace

int GVMessageBox::show(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                       const QStringList& buttons, int defaultButton, int escapeButton, const QString& detail)
{
    // A box taken here is neither shown nor recorded: the caller goes on at once with the default
    // button, or with 0 when the default is negative.
    if (GVDeferredBoxes::take(parent, icon, caption, text, buttons, defaultButton, escapeButton, detail))
        return defaultButton >= 0 ? defaultButton : 0;
    // Comes after the deferral, since a box put off waits for nobody and leaves the cursor alone.
    const ArrowWhileAsking arrow;
    if (state().scripted) {
        Record r;
        r.icon = icon;
        r.caption = caption;
        r.text = text;
        r.buttons = buttons;
        r.defaultButton = defaultButton;
        // Holds the resolved button, so a single-button box called with -1 is recorded with 0.
        r.escapeButton = escapeOf(buttons, escapeButton);
        r.detail = detail;
        // Appended before the responder runs, so the responder already finds this box in last().
        state().history.append(r);
        // An answer of 0 or more is returned without a range check and leaves the queue untouched;
        // a negative one passes the box on to the queue.
        if (state().responder) {
            const int answer = state().responder(r);
            if (answer >= 0)
                return answer;
        }
        bool had = false;
        const QString answer = takeAnswer(&had);
        if (had && answer == escapeAnswer()) {
            if (r.escapeButton >= 0)
                return r.escapeButton;
            qWarning("GVMessageBox: Escape does nothing in \"%s\", which waits for a button",
                     qPrintable(caption));
        } else if (had) {
            // Should two buttons share a label, the first one is chosen.
            const int idx = buttons.indexOf(answer);
            if (idx >= 0)
                return idx;
            qWarning("GVMessageBox: scripted answer \"%s\" is not a button of \"%s\"",
                     qPrintable(answer), qPrintable(caption));
        }
        // Reached with an empty queue, an Escape that does nothing or an unknown label; the latter
        // two have used up their answer.
        return defaultButton;
    }

    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    switch (icon) {
    case Information: box.setIcon(QMessageBox::Information); break;
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case NoIcon: break;
    }
    // Kept in the order of the labels, so a position here is the index to return, however the
    // platform arranges the buttons.
    QList<QPushButton*> pushed;
    for (const QString& label : buttons)
        pushed.append(box.addButton(label, QMessageBox::ActionRole));
    if (defaultButton >= 0 && defaultButton < pushed.size())
        box.setDefaultButton(pushed.at(defaultButton));
    if (escapeButton >= 0 && escapeButton < pushed.size())
        box.setEscapeButton(pushed.at(escapeButton));
    box.exec();
    // A box closed without a listed button yields -1 here and falls back to the escape rule.
    const int idx = pushed.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return idx >= 0 ? idx : escapeOf(buttons, escapeButton);
}

void GVMessageBox::information(QWidget* parent, const QString& caption, const QString& text)
{
    show(parent, Information, caption, text);
}

void GVMessageBox::warning(QWidget* parent, const QString& caption, const QString& text)
{
    show(parent, Warning, caption, text);
}

void GVMessageBox::critical(QWidget* parent, const QString& caption, const QString& text)
{
    show(parent, Critical, caption, text);
}

int GVMessageBox::question(QWidget* parent, const QString& caption, const QString& text,
                           const QStringList& buttons, int defaultButton, int escapeButton)
{
    return show(parent, Question, caption, text, buttons, defaultButton, escapeButton);
}

bool GVMessageBox::yesNo(QWidget* parent, const QString& caption, const QString& text)
{
    // Index 0 is "Tak", so Escape (1) means no, while a deferred box returns the default 0 and
    // means yes.
    return question(parent, caption, text) == 0;
}

static QString scriptedText(GVMessageBox::Icon, const QString& caption, const QString& text, bool* ok)
{
    const ArrowWhileAsking arrow;
    GVMessageBox::Record r;
    r.caption = caption;
    r.text = text;
    state().history.append(r);
    bool had = false;
    QString answer = takeAnswer(&had);
    // Escape cancels a file or text dialog.
    if (had && answer == escapeAnswer()) {
        had = false;
        answer.clear();
    }
    // A queued empty but non-null text counts as accepted; an empty queue, Escape or a null string
    // counts as cancelled.
    if (ok)
        *ok = had && !answer.isNull();
    return answer;
}

QString GVMessageBox::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    // The resolved start folder is recorded as the text, so a test can check where the dialog
    // would open.
    if (state().scripted)
        return scriptedText(NoIcon, caption, startIn(dir), nullptr);
    const ArrowWhileAsking arrow;
    return QFileDialog::getOpenFileName(parent, caption, startIn(dir), filter);
}

QString GVMessageBox::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    if (state().scripted)
        return scriptedText(NoIcon, caption, startIn(dir), nullptr);
    const ArrowWhileAsking arrow;
    return QFileDialog::getSaveFileName(parent, caption, startIn(dir), filter);
}

QString GVMessageBox::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (state().scripted)
        return scriptedText(NoIcon, caption, startIn(dir), nullptr);
    const ArrowWhileAsking arrow;
    return QFileDialog::getExistingDirectory(parent, caption, startIn(dir));
}

QString GVMessageBox::getText(QWidget* parent, const QString& caption, const QString& label,
                              const QString& text, bool* ok)
{
    // The label is recorded, not the offered text, and an empty queue does not return the offered
    // text either.
    if (state().scripted)
        return scriptedText(NoIcon, caption, label, ok);
    const ArrowWhileAsking arrow;
    return QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, ok);
}

// Flips only the flag: queue, history and responder keep their content until cleared or replaced.
void GVMessageBox::setScripted(bool on) { state().scripted = on; }
bool GVMessageBox::isScripted() { return state().scripted; }
void GVMessageBox::enqueueAnswer(const QString& answer) { state().answers.append(answer); }
void GVMessageBox::enqueueEscape() { state().answers.append(escapeAnswer()); }
void GVMessageBox::clearAnswers() { state().answers.clear(); }
QList<GVMessageBox::Record> GVMessageBox::history() { return state().history; }
void GVMessageBox::clearHistory() { state().history.clear(); }
GVMessageBox::Record GVMessageBox::last()
{
    return state().history.isEmpty() ? Record() : state().history.constLast();
}
// An empty function removes the responder, as show() tests it before calling.
void GVMessageBox::setResponder(std::function<int(const Record&)> responder)
{
    state().responder = std::move(responder);
}

namespace {

// Lower layers reach the user through the core's message handler; in this library that is the box.
class GVMessageBoxHandler : public GVMessageHandler
{
public:
    GVMessageBoxHandler() { GVMessageHandler::setHandler(this); }
    ~GVMessageBoxHandler() override
    {
        // Unregisters only itself, so a handler installed later stays in place.
        if (GVMessageHandler::handler() == this)
            GVMessageHandler::setHandler(nullptr);
    }
    int show(Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
             int defaultButton, int escapeButton) override
    {
        // The cast carries the number over, so both Icon enums must list their values in the same
        // order.
        return GVMessageBox::show(nullptr, static_cast<GVMessageBox::Icon>(icon), caption, text,
                                  buttons, defaultButton, escapeButton);
    }
};

// Its construction registers the handler when the library's statics are initialised, with no call
// needed from elsewhere.
GVMessageBoxHandler s_boxHandler;

} // namespace
