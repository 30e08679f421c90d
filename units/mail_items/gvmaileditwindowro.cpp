/*
 * Shows a message in a browser widget and strips the shared window of what would change it: the
 * account box is locked and the save action removed. The base class copies a message given to
 * setMail() and calls showMail() here, which passes that one copy to both the browser and the
 * attachment page. The setup runs in the constructor, after the base has found its widgets.
 */
#include "gvmaileditwindowro.h"

#include "gveditmenu.h"
#include "gvencodemenuro.h"
#include "gvfilemenu.h"
#include "gvfilemenureceiver.h"
#include "gvmailbrowser.h"
#include "gvmessagebox.h"
#include "gvunit.h"
#include "gvxfindcombobox.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>

// The browser is required at setup, while the page stays null when the attachment unit gave none;
// uses of either check first.
struct GVMailEditWindowRo::Private
{
    QPointer<GVMailBrowser> browser;
    QPointer<QWidget> attachementPage;
};

GVMailEditWindowRo::GVMailEditWindowRo(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent,
                                       const char* name)
    : GVMailEditWindowBase(unit, findWindow, id, parent, name)
    , d(std::make_unique<Private>())
{
    GVMailEditWindowRo::addStandardActions();
}

GVMailEditWindowRo::~GVMailEditWindowRo() = default;

GVMailBrowser* GVMailEditWindowRo::browser() const
{
    return d->browser;
}

void GVMailEditWindowRo::addStandardActions()
{
    QMainWindow* mw = getQtMainWindow();
    if (!mw)
        GV_FATAL(QStringLiteral("!menu"));
    addToolBar(QStringLiteral("Additional"));
    addAction(QStringLiteral("Additional"), QStringLiteral("Attach"), QPixmap(QStringLiteral("icons/stock_contact.png")),
              tr("Załączniki"), QKeySequence(), this, SLOT(onAttachPressed()));
    d->browser = mw->findChild<GVMailBrowser*>(QStringLiteral("gVMailBrowser1"));
    if (!d->browser)
        GV_FATAL(QStringLiteral("!browser"));
    // True asks for a read-only page.
    d->attachementPage = addAttachementPage(true);
    // Only shown here: the account cannot be changed nor an account record opened.
    if (GVXFindComboBox* account = getAccountWidget()) {
        account->setDataReadOnly(true);
        account->setAddVisible(false);
        account->setNewVisible(false);
        account->setFindVisible(false);
    }
    QAction* save = getAction(QStringLiteral("saveAct"));
    if (!save)
        GV_FATAL(QStringLiteral("!action"));
    // Deleting a QAction also takes it out of every menu and tool bar showing it, together with
    // its shortcut.
    delete save;

    QMenuBar* bar = mw->menuBar();
    auto* encoding = new GVEncodeMenuRo(this);
    encoding->setTitle(tr("&Kodowanie"));
    auto* edit = new GVEditMenu(d->browser, mw, "editMenu");
    edit->addSeparator();
    edit->addMenu(encoding);
    edit->setTitle(tr("&Edycja"));
    // Each menu goes before the first one in the bar. With View there from the base, Edit gives
    // Edit, View, and File below gives File, Edit, View. In an empty bar value(0) is null and
    // insertMenu() appends.
    bar->insertMenu(bar->actions().value(0), edit);
    auto* receiver = new GVFileMenuReceiver(this, "fileMenuReceiver");
    receiver->setMainWindow(this);
    auto* file = new GVFileMenu(receiver, mw, "fileMenu");
    file->setTitle(tr("&Plik"));
    bar->insertMenu(bar->actions().value(0), file);
}

// Changes only what the browser shows; the copy held for getMail() keeps its own text.
void GVMailEditWindowRo::setBody(const QString& text)
{
    if (d->browser)
        d->browser->setPlainText(text);
}

QString GVMailEditWindowRo::getBody() const
{
    return d->browser ? d->browser->toPlainText() : QString();
}

// The pointer is the base's copy, which lives until the next setMail() or the end of the window.
void GVMailEditWindowRo::showMail(GVMail* mail)
{
    if (d->browser)
        d->browser->setMail(mail);
    // The files page lists the files of the message read here, not of another reading of it.
    if (d->attachementPage)
        QMetaObject::invokeMethod(d->attachementPage, "setMail", Q_ARG(GVMail*, mail));
}

bool GVMailEditWindowRo::saveObject()
{
    return true;
}

void GVMailEditWindowRo::onAttachPressed()
{
    QTabWidget* tabs = tabDialog();
    // The attachment page is expected at index 1, behind the message. A count of 1 means the page
    // was never added, so the user is told instead.
    if (!tabs || tabs->count() < 2) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), tr("Załączniki nie są dostępne."));
        return;
    }
    tabs->setCurrentIndex(1);
}

void GVMailEditWindowRo::onPaneNone() {}

void GVMailEditWindowRo::onSearch() {}
