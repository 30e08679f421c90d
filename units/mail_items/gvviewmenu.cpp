/*
 * Offers one checkable entry per optional address line of a mail window and keeps three things in
 * step: the stored setting, the check mark and the line itself. The constructor reads the settings
 * and applies them; afterwards each slot takes the opposite of its mark, stores it, sets the mark
 * and shows or hides the line.
 */
#include "gvviewmenu.h"

#include "gvmaileditwindowbase.h"
#include "gvmailsettings.h"

#include <QAction>
#include <QMainWindow>

struct GVViewMenu::Private
{
    QPointer<GVMailEditWindowBase> window;
    QAction* from = nullptr;
    QAction* replyTo = nullptr;
    QAction* bcc = nullptr;
    QAction* cc = nullptr;
};

GVViewMenu::GVViewMenu(GVMailEditWindowBase* window)
    : QMenu(window ? window->getQtMainWindow() : nullptr)
    , d(std::make_unique<Private>())
{
    d->window = window;
    // Toggled by hand in the slots: triggering must not flip the mark before the slot reads it.
    auto item = [this](const QString& text, void (GVViewMenu::*slot)()) {
        QAction* a = addAction(text);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a, slot]() {
            // Qt has already flipped the mark when triggered arrives, so this flips it back and
            // the slot sees the state before the click: a marked entry arrives unmarked, is marked
            // again here, and the slot then computes show = false.
            a->setChecked(!a->isChecked());
            (this->*slot)();
        });
        return a;
    };
    d->from = item(tr("&Od"), &GVViewMenu::onFrom);
    d->replyTo = item(tr("&Adres zwrotny"), &GVViewMenu::onReplyTo);
    d->bcc = item(tr("&Bcc"), &GVViewMenu::onBcc);
    d->cc = item(tr("&Cc"), &GVViewMenu::onCc);

    // Only hiding is passed on to the window, so a line is taken to be shown when the window is
    // handed in.
    auto apply = [this](QAction* a, bool shown, void (GVMailEditWindowBase::*show)(bool)) {
        if (shown)
            a->setChecked(true);
        else if (d->window)
            (d->window->*show)(false);
    };
    apply(d->bcc, readMailViewBcc(), &GVMailEditWindowBase::showBccLine);
    apply(d->from, readMailViewFrom(), &GVMailEditWindowBase::showAccountLine);
    apply(d->replyTo, readMailViewReplyTo(), &GVMailEditWindowBase::showReplyToLine);
    apply(d->cc, readMailViewCc(), &GVMailEditWindowBase::showCcLine);
}

GVViewMenu::~GVViewMenu() = default;

void GVViewMenu::onFrom()
{
    const bool show = !d->from->isChecked();
    writeMailViewFrom(show);
    d->from->setChecked(show);
    if (d->window)
        d->window->showAccountLine(show);
}

void GVViewMenu::onReplyTo()
{
    const bool show = !d->replyTo->isChecked();
    writeMailViewReplyTo(show);
    d->replyTo->setChecked(show);
    if (d->window)
        d->window->showReplyToLine(show);
}

void GVViewMenu::onBcc()
{
    const bool show = !d->bcc->isChecked();
    writeMailViewBcc(show);
    d->bcc->setChecked(show);
    if (d->window)
        d->window->showBccLine(show);
}

void GVViewMenu::onCc()
{
    const bool show = !d->cc->isChecked();
    writeMailViewCc(show);
    d->cc->setChecked(show);
    if (d->window)
        d->window->showCcLine(show);
}
