/*
 * Looks up the address lines, the account box and their labels by object name once, in the
 * constructor, and reads and writes the window's fields through those pointers from then on.
 * Setters do nothing and getters give empty text when a widget is gone. A message comes in through
 * setMail(), which copies it and passes the copy to showMail() of the derived window. Closing
 * borrows the unit's single edit window slot for the clean-up and gives it back afterwards.
 */
#include "gvmaileditwindowbase.h"

#include "gvappwindow.h"
#include "gvmail.h"
#include "gvunit.h"
#include "gvviewmenu.h"
#include "gvxfindcombobox.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>

// The widgets belong to the main window's object tree and can be destroyed before this object; a
// QPointer then turns null instead of dangling. Only the message is owned here.
struct GVMailEditWindowBase::Private
{
    QPointer<GVXFindComboBox> accountWidget;
    QPointer<QLineEdit> bccWidget;
    QPointer<QLineEdit> ccWidget;
    QPointer<QLineEdit> replyToWidget;
    QPointer<QLineEdit> subjectWidget;
    QPointer<QLineEdit> rcptWidget;
    QPointer<QWidget> bccLabel;
    QPointer<QWidget> ccLabel;
    QPointer<QWidget> replyToLabel;
    QPointer<QWidget> fromLabel;
    std::unique_ptr<GVMail> mail;
};

GVMailEditWindowBase::GVMailEditWindowBase(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent,
                                           const char* name)
    : GVEditWindow(unit, findWindow, id, parent, name)
    , d(std::make_unique<Private>())
{
    // A virtual call from a constructor would not reach a derived override, so each class runs its
    // own version. This one comes first: the viewer's version already needs the account box found
    // here.
    GVMailEditWindowBase::addStandardActions();
}

GVMailEditWindowBase::~GVMailEditWindowBase() = default;

// The page is made through the meta-object system, by method name, so this code needs no class of
// that unit. A missing method, mismatched arguments or a null page all end in nullptr, with no tab
// added.
QWidget* GVMailEditWindowBase::addAttachementPage(bool readOnly)
{
    QTabWidget* tabs = tabDialog();
    GVUnit* attachements = GVAppWindow::getUnit(QStringLiteral("ATTACHEMENT"));
    QWidget* page = nullptr;
    if (!tabs || !attachements
        || !QMetaObject::invokeMethod(attachements, "createPage", Q_RETURN_ARG(QWidget*, page),
                                      Q_ARG(QWidget*, tabs), Q_ARG(bool, readOnly))
        || !page)
        return nullptr;
    tabs->addTab(page, tr("Załączniki"));
    // Keeps the message tab in front when the page is added.
    tabs->setCurrentIndex(0);
    QMetaObject::invokeMethod(page, "setMailId", Q_ARG(int, currentId()));
    return page;
}

void GVMailEditWindowBase::closeCleanup()
{
    // The qualified name matters: an unqualified virtual call inside the lambda would land in this
    // method again and never end.
    asUnitWindow([this] { GVEditWindow::closeCleanup(); });
}

// Example: viewer A is the unit's window and editor B beside it closes. The unit points at B while
// step runs, then at A again; had A closed meanwhile, the unit would be left with null instead of
// B.
void GVMailEditWindowBase::asUnitWindow(const std::function<void()>& step)
{
    GVUnit* unit = GVAppWindow::getUnit(unitName());
    if (!unit) {
        step();
        return;
    }
    // Guarded, because step may destroy the window the unit had; the check afterwards then sees
    // null.
    QPointer<GVEditWindow> other = unit->editWindow();
    // Taken before the switch, since afterwards the unit's window is this one in either case. When
    // it was this one already, whatever step left in the unit stands.
    const bool own = other == this;
    unit->setEditWindow(this);
    step();
    if (own)
        return;
    // Closed by now, or the clean-up let go of it: the unit keeps no window that is gone.
    if (other && !other->getClosed())
        unit->setEditWindow(other);
    else if (unit->editWindow() == this)
        unit->setEditWindow(nullptr);
}

void GVMailEditWindowBase::addStandardActions()
{
    QMainWindow* mw = getQtMainWindow();
    if (!mw)
        GV_FATAL(QStringLiteral("!menu"));
    // findChild() matches both the type and the object name, so renaming a field in the form or
    // changing its class makes the lookup fail.
    auto line = [mw](const char* name) { return mw->findChild<QLineEdit*>(QLatin1String(name)); };
    d->accountWidget = mw->findChild<GVXFindComboBox*>(QStringLiteral("GV_MAIL_ITEMS:ID_GV_MAIL_ACCOUNT"));
    d->bccWidget = line("GV_MAIL_ITEMS:BCC");
    d->ccWidget = line("GV_MAIL_ITEMS:CC");
    d->replyToWidget = line("GV_MAIL_ITEMS:REPLY_TO");
    d->subjectWidget = line("GV_MAIL_ITEMS:SUBJECT");
    d->rcptWidget = line("GV_MAIL_ITEMS:RCPT");
    if (!d->accountWidget)
        GV_FATAL(QStringLiteral("!accountWidget widget"));
    if (!d->bccWidget)
        GV_FATAL(QStringLiteral("!bccWidget widget"));
    if (!d->ccWidget)
        GV_FATAL(QStringLiteral("!ccWidget widget"));
    if (!d->replyToWidget)
        GV_FATAL(QStringLiteral("!replyToWidget widget"));
    if (!d->subjectWidget)
        GV_FATAL(QStringLiteral("!subjectWidget widget"));
    if (!d->rcptWidget)
        GV_FATAL(QStringLiteral("!rcptWidget widget"));
    // These labels carry no field name, so the pairing of label and line rests on the names below;
    // showing or hiding a line moves its label along.
    d->bccLabel = mw->findChild<QWidget*>(QStringLiteral("gVXLabel8_4_2"));
    d->ccLabel = mw->findChild<QWidget*>(QStringLiteral("gVXLabel8_4"));
    d->replyToLabel = mw->findChild<QWidget*>(QStringLiteral("gVXLabel8_5"));
    d->fromLabel = mw->findChild<QWidget*>(QStringLiteral("gVXLabel8"));
    if (!d->bccLabel || !d->ccLabel || !d->replyToLabel || !d->fromLabel)
        GV_FATAL(QStringLiteral("!Label widget"));

    QMenuBar* bar = mw->menuBar();
    if (!bar)
        GV_FATAL(QStringLiteral("!menu"));
    auto* view = new GVViewMenu(this);
    view->setTitle(tr("&Widok"));
    bar->addMenu(view);
}

// An empty result means either an empty line or a line that no longer exists; callers cannot tell
// the two apart.
QString GVMailEditWindowBase::getRcpt() const { return d->rcptWidget ? d->rcptWidget->text() : QString(); }
QString GVMailEditWindowBase::getCc() const { return d->ccWidget ? d->ccWidget->text() : QString(); }
QString GVMailEditWindowBase::getBcc() const { return d->bccWidget ? d->bccWidget->text() : QString(); }
GVXFindComboBox* GVMailEditWindowBase::getAccountWidget() const { return d->accountWidget; }
QLineEdit* GVMailEditWindowBase::rcptWidget() const { return d->rcptWidget; }
QLineEdit* GVMailEditWindowBase::ccWidget() const { return d->ccWidget; }
QLineEdit* GVMailEditWindowBase::bccWidget() const { return d->bccWidget; }

// Reports success without storing anything; a window that has something to save must override it.
bool GVMailEditWindowBase::saveObject()
{
    return true;
}

void GVMailEditWindowBase::closeWindow()
{
    GVEditWindow::closeWindow();
}

void GVMailEditWindowBase::setAccount(int id)
{
    if (d->accountWidget)
        d->accountWidget->setId(id);
}

// This and the setters below replace the whole text of a line; appendAddress() is the one that
// keeps what is there.
void GVMailEditWindowBase::setRcpt(const QString& text)
{
    if (d->rcptWidget)
        d->rcptWidget->setText(text);
}

void GVMailEditWindowBase::setReplyTo(const QString& text)
{
    if (d->replyToWidget)
        d->replyToWidget->setText(text);
}

void GVMailEditWindowBase::setCc(const QString& text)
{
    if (d->ccWidget)
        d->ccWidget->setText(text);
}

void GVMailEditWindowBase::setBcc(const QString& text)
{
    if (d->bccWidget)
        d->bccWidget->setText(text);
}

void GVMailEditWindowBase::setSubject(const QString& text)
{
    if (d->subjectWidget)
        d->subjectWidget->setText(text);
}

// Adding an address has no effect unless a derived window overrides these; the viewer inherits
// them as they are.
void GVMailEditWindowBase::addRcpt(const QString&) {}
void GVMailEditWindowBase::addCc(const QString&) {}
void GVMailEditWindowBase::addBcc(const QString&) {}

// With "A" in the line, adding "B" gives "A,B"; an empty line becomes just "B". Duplicates are not
// looked for.
void GVMailEditWindowBase::appendAddress(QLineEdit* line, const QString& address)
{
    if (!line)
        return;
    const QString old = line->text();
    line->setText(old.isEmpty() ? address : old + QLatin1Char(',') + address);
}

// The previous copy is destroyed here, so a pointer got earlier from getMail() ends with this
// call. A null mail leaves an empty message, and showMail() still gets a valid pointer.
void GVMailEditWindowBase::setMail(GVMail* mail)
{
    d->mail = std::make_unique<GVMail>();
    // A copy of its own, as the message's text would make it, without reading that text again.
    if (mail)
        d->mail->copyFrom(*mail);
    showMail(d->mail.get());
}

// Null until the first setMail(). The window keeps ownership.
GVMail* GVMailEditWindowBase::getMail() const
{
    return d->mail.get();
}

// Either pointer may be null; the other is still switched.
void GVMailEditWindowBase::setLineVisible(QWidget* widget, QWidget* label, bool show)
{
    if (widget) {
        widget->setVisible(show);
        // A hidden line takes no focus, so Tab skips it.
        widget->setFocusPolicy(show ? Qt::StrongFocus : Qt::NoFocus);
    }
    if (label)
        label->setVisible(show);
}

// Only visibility and focus change: text in a hidden line stays, and getCc() and getBcc() still
// return it.
void GVMailEditWindowBase::showAccountLine(bool show) { setLineVisible(d->accountWidget, d->fromLabel, show); }
void GVMailEditWindowBase::showReplyToLine(bool show) { setLineVisible(d->replyToWidget, d->replyToLabel, show); }
void GVMailEditWindowBase::showCcLine(bool show) { setLineVisible(d->ccWidget, d->ccLabel, show); }
void GVMailEditWindowBase::showBccLine(bool show) { setLineVisible(d->bccWidget, d->bccLabel, show); }
