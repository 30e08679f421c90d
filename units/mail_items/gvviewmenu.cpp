#include "gvviewmenu.h"

#include "gvmaileditwindowbase.h"
#include "gvmailsettings.h"

#include <QAction>
#include <QMainWindow>

GVViewMenu::GVViewMenu(GVMailEditWindowBase* window)
    : QMenu(window ? window->getQtMainWindow() : nullptr)
    , m_window(window)
{
    // Toggled by hand in the slots: triggering must not flip the mark before the slot reads it.
    auto item = [this](const QString& text, void (GVViewMenu::*slot)()) {
        QAction* a = addAction(text);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a, slot]() {
            a->setChecked(!a->isChecked());
            (this->*slot)();
        });
        return a;
    };
    m_from = item(tr("&Od"), &GVViewMenu::onFrom);
    m_replyTo = item(tr("&Adres zwrotny"), &GVViewMenu::onReplyTo);
    m_bcc = item(tr("&Bcc"), &GVViewMenu::onBcc);
    m_cc = item(tr("&Cc"), &GVViewMenu::onCc);

    auto apply = [this](QAction* a, bool shown, void (GVMailEditWindowBase::*show)(bool)) {
        if (shown)
            a->setChecked(true);
        else if (m_window)
            (m_window->*show)(false);
    };
    apply(m_bcc, readMailViewBcc(), &GVMailEditWindowBase::showBccLine);
    apply(m_from, readMailViewFrom(), &GVMailEditWindowBase::showAccountLine);
    apply(m_replyTo, readMailViewReplyTo(), &GVMailEditWindowBase::showReplyToLine);
    apply(m_cc, readMailViewCc(), &GVMailEditWindowBase::showCcLine);
}

GVViewMenu::~GVViewMenu() = default;

void GVViewMenu::onFrom()
{
    const bool show = !m_from->isChecked();
    writeMailViewFrom(show);
    m_from->setChecked(show);
    if (m_window)
        m_window->showAccountLine(show);
}

void GVViewMenu::onReplyTo()
{
    const bool show = !m_replyTo->isChecked();
    writeMailViewReplyTo(show);
    m_replyTo->setChecked(show);
    if (m_window)
        m_window->showReplyToLine(show);
}

void GVViewMenu::onBcc()
{
    const bool show = !m_bcc->isChecked();
    writeMailViewBcc(show);
    m_bcc->setChecked(show);
    if (m_window)
        m_window->showBccLine(show);
}

void GVViewMenu::onCc()
{
    const bool show = !m_cc->isChecked();
    writeMailViewCc(show);
    m_cc->setChecked(show);
    if (m_window)
        m_window->showCcLine(show);
}
