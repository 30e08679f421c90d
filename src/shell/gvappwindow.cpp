/*
 * Runs the application's main window and serves as the meeting point for units, windows and
 * session data. Static calls reach the current window through g_app, and publishSession copies
 * that window's user and date into GVSession. Set the roles before init, because init builds the
 * navigation tree and leaves out entries the user may not browse. After that the tree and the text
 * browser follow each other, and a key press or a link ends in a unit method called by name. Many
 * other methods simply forward to the transaction, settings, money and text helpers.
 */
#include "gvappwindow.h"
#include "gvappwindow_p.h"

#include "gvadvertiser.h"
#include "gvdbfield.h"
#include "gvdblocation.h"
#include "gvdbtablelookup.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvformmanager.h"
#include "gvmessagebox.h"
#include "gvmessagehandler.h"
#include "gvmoney.h"
#include "gvsession.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvtext.h"
#include "gvtimer.h"
#include "gvtransactions.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "gvxlinklabel.h"
#include "gvxtextbrowser.h"

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
// The current application window, or null. The constructor and set() assign it, and the destructor
// clears it if it still points to the dying window.
GVAppWindow* g_app = nullptr;

// The session follows the current application window, whose private record keeps its own values.
void publishSession(GVAppWindow* app, int loggedUserId, const QDate& systemDate)
{
    // A window that is not current just keeps its values; set() publishes them when it becomes
    // current.
    if (app != g_app)
        return;
    GVSession::setLoggedUserId(loggedUserId);
    GVSession::setSystemDate(systemDate);
}

// What the data layer asks of units and find windows, answered by the unit registry.
class UnitLookup : public GVDbTableLookup::Provider
{
public:
    // Registration happens while static objects are built, so the data layer has a provider before
    // any window exists. Until then lookups answer null, false or empty.
    UnitLookup() { GVDbTableLookup::setProvider(this); }
    ~UnitLookup() override
    {
        // Withdraws only itself, so a provider installed later stays in place.
        if (GVDbTableLookup::provider() == this)
            GVDbTableLookup::setProvider(nullptr);
    }
    GVDbTable* dbTable(const QString& unitName) override
    {
        // getUnit gives null without an application window or unit manager, so this and the
        // lookups below work at any time.
        GVUnit* u = GVAppWindow::getUnit(unitName);
        return u ? u->dbTable() : nullptr;
    }
    bool exists(const QString& unitName) override { return GVAppWindow::getUnit(unitName) != nullptr; }
    QString tableName(const QString& unitName) override
    {
        GVUnit* u = GVAppWindow::getUnit(unitName);
        return u ? u->tableName() : QString();
    }
    QString label(const QString& unitName) override
    {
        GVUnit* u = GVAppWindow::getUnit(unitName);
        return u ? u->label() : QString();
    }
    GVRefCounter<GVSqlCursor> createSqlCursor(const QString& unitName) override
    {
        GVUnit* u = GVAppWindow::getUnit(unitName);
        return u ? u->createSqlCursor() : GVRefCounter<GVSqlCursor>();
    }
    GVDbField* joinField(const QString& unitName) override
    {
        // Property units offer their join field as a slot; other units have none.
        GVUnit* u = GVAppWindow::getUnit(unitName);
        GVDbField* field = nullptr;
        // Looked up by its exact signature first, since invoking a slot that does not exist prints
        // a warning. The direct connection makes the call return before field is read.
        if (u && u->metaObject()->indexOfMethod("joinField()") >= 0)
            QMetaObject::invokeMethod(u, "joinField", Qt::DirectConnection, Q_RETURN_ARG(GVDbField*, field));
        return field;
    }
    bool pagingUnit(GVFindWindow* fw) override { return fw && fw->unit() && fw->unit()->usePageSplit(); }
    int currentPage(GVFindWindow* fw) override { return fw ? fw->getCurrentPage() : 0; }
};

UnitLookup s_unitLookup;

// Fields read their bound widgets through the form manager unless the widget is a data item.
[[maybe_unused]] const bool s_widgetReader = (GVDbField::setWidgetValueReader(&GVFormManager::getWidgetValue), true);
} // namespace

// A second name for the session's own string, not a copy: assigning through it changes the
// session.
QString& GVAppWindow::userName = GVSession::userName();

GVAppWindow::GVAppWindow(QWidget* parent, const char* name)
    : GVMainWindow(parent, name), d(new GVAppWindowPrivate)
{
    initPrivate();
    // Must precede publishSession, which ignores a window that is not current. A window created
    // later takes over this role.
    g_app = this;
    publishSession(this, d->loggedUserId, d->systemDate);
    // Captures nothing and reads g_app at each call, so it follows a change of window and gives
    // null once there is none.
    GVMessageHandler::setDialogParentProvider([]() -> QWidget* {
        return g_app ? g_app->getQtMainWindow() : nullptr;
    });
    setWindowType(QStringLiteral("GVAppWindow"));
    GVTimer::createTimer();
}

GVAppWindow::~GVAppWindow()
{
    GVTimer::destroyTimer();
    // Frees the list but not the windows in it.
    delete d->windows;
    // addGVMainWindow tests this pointer, so a window registering late in the teardown is ignored.
    d->windows = nullptr;
    // If another window has become current meanwhile, its session values must stay.
    if (g_app == this) {
        g_app = nullptr;
        GVSession::setLoggedUserId(0);
        GVSession::setSystemDate(QDate());
    }
}

void GVAppWindow::initPrivate()
{
    // The list doubles as the sign that this has already run, so a second call does not reset the
    // date.
    if (d->windows)
        return;
    d->systemDate = QDate::currentDate();
    // Windows may be built before init (hosts that link their units in, tests).
    d->windows = new QList<GVMainWindow*>;
}

// Leaves a trace when there is no window. Use exists() to test quietly.
GVAppWindow* GVAppWindow::get()
{
    if (!g_app)
        GV_TRACE(QStringLiteral("GVAppWindow::get() : no application window"));
    return g_app;
}

bool GVAppWindow::exists()
{
    return g_app != nullptr;
}

// Changes the current window without deleting the old one. The new window's user and date replace
// those of the session; null resets them to 0 and an invalid date.
void GVAppWindow::set(GVAppWindow* app)
{
    g_app = app;
    if (app)
        publishSession(app, app->d->loggedUserId, app->d->systemDate);
    else {
        GVSession::setLoggedUserId(0);
        GVSession::setSystemDate(QDate());
    }
}

// ---- access rights and logged user ----

void GVAppWindow::setRole(const QMap<QString, QStringList>& roles)
{
    d->roles = roles;
}

QMap<QString, QStringList> GVAppWindow::getRole() const
{
    return d->roles;
}

// A unit absent from the roles is refused, even for an empty action. With the single role "A":
// ["BROWSE"], A with BROWSE and A with no action are allowed, while A with EDIT is refused.
bool GVAppWindow::hasAccess(const QString& unit, const QString& action) const
{
    const auto it = d->roles.constFind(unit);
    if (it == d->roles.constEnd())
        return false;
    if (action.isEmpty())
        return true;
    return it.value().contains(action);
}

void GVAppWindow::setLoggedUserId(int id)
{
    d->loggedUserId = id;
    publishSession(this, d->loggedUserId, d->systemDate);
}

// Answers from the session, so it gives the current window's user, whichever window that is.
int GVAppWindow::getLoggedUserId()
{
    return GVSession::loggedUserId();
}

QString GVAppWindow::getLoggedUserName()
{
    return GVSession::loggedUserName();
}

// ---- errors and transactions ----

QStringList* GVAppWindow::getDbErrorList()
{
    return GVTransactions::errorList();
}

void GVAppWindow::addDbError(const QString& error)
{
    GVTransactions::addError(error);
}

void GVAppWindow::clearDbErrorList()
{
    GVTransactions::clearErrors();
}

bool GVAppWindow::isTransactionActive()
{
    return GVTransactions::isActive();
}

void GVAppWindow::startTransaction()
{
    GVTransactions::start();
}

void GVAppWindow::rollbackTransaction()
{
    GVTransactions::rollback();
    // Listeners hear false here just as after a failed stopTransaction.
    if (GVAppWindow* app = get())
        emit app->transactionFinished(false);
}

bool GVAppWindow::stopTransaction()
{
    const GVResult r = GVTransactions::stop();
    if (!r)
        GVMessageBox::critical(getQtMainWindow(), QStringLiteral("Blad bazy danych"), r.text());
    // Emitted for success and failure alike, so a listener can rely on this one signal for the
    // outcome.
    emit transactionFinished(r.ok());
    return r.ok();
}

// ---- settings and database location ----

QString GVAppWindow::getAppKey()
{
    return GVSettings::root();
}

QString GVAppWindow::getDBPath()
{
    return GVDbLocation::path();
}

QString GVAppWindow::getDBHost()
{
    return GVDbLocation::host();
}

QString GVAppWindow::getFullDBPath()
{
    return GVDbLocation::fullPath();
}

// ---- money, rounding, text, dates ----

double GVAppWindow::round(double value)
{
    return GVMoney::round(value);
}

QString GVAppWindow::doubleToMoney(double value)
{
    return GVMoney::toText(value);
}

QString GVAppWindow::doubleToMoney2(double value)
{
    return GVMoney::toGroupedText(value);
}

QString GVAppWindow::upper(const QString& text)
{
    return GVText::upper(text);
}

void GVAppWindow::setSystemDate(const QDate& date)
{
    d->systemDate = date;
    publishSession(this, d->loggedUserId, d->systemDate);
}

// Reads this window's own record, while getSystemDate reads the session. The two can differ for a
// window that is not current.
QDate GVAppWindow::systemDate() const
{
    return d->systemDate;
}

QDate GVAppWindow::getSystemDate()
{
    return GVSession::systemDate();
}

int GVAppWindow::getActualCirculatingYearIdFromSettings()
{
    return GVSession::actualCirculatingYearId();
}

QDate GVAppWindow::getActualCirculatingYearDateFromSettings()
{
    return GVSession::actualCirculatingYearDate();
}

// ---- start-up ----

namespace {
// The position is the tree column. Other methods read columns 2 to 5 by number, so a change of
// order here must be carried over to them.
const char* const kNavColumns[] = {"name", "description", "url", "ord", "action_unit", "action"};
// Two more than the names above: the last two columns exist but are not filled from the menu file.
constexpr int kNavColumnCount = 8;

bool settingIs(const char* key, const char* def, const char* value)
{
    return GVSettings::readEntry(QLatin1String(key), QLatin1String(def)) == QLatin1String(value);
}
} // namespace

void GVAppWindow::init(const QString& uiFname, const QString& jFname)
{
    if (!d->windows)
        d->windows = new QList<GVMainWindow*>;
    // Comes first because the widgets looked up by name below have to exist already.
    GVMainWindow::init(uiFname, jFname);
    QMainWindow* mw = getQtMainWindow();
    mw->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Popups the host registered without a place get one in the menu bar, in registration order.
    for (auto it = d->menus.begin(); it != d->menus.end(); ++it) {
        QMenu* menu = it.value();
        if (menu && !menu->parent()) {
            // Passing the flags keeps the menu a popup; setParent with the parent alone would
            // reset them and embed the menu in the window.
            menu->setParent(mw, menu->windowFlags());
            mw->menuBar()->addMenu(menu);
        }
    }

    d->mainToolBar = new QToolBar(tr("Główny pasek narzędzi"), mw);
    d->mainToolBar->setObjectName(QStringLiteral("Main toolbar"));
    mw->addToolBar(Qt::LeftToolBarArea, d->mainToolBar);

    d->textBrowser = mw->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    // Without the browser, or the tree further down, init ends early: no units are loaded and
    // initialised() is not emitted.
    if (!d->textBrowser) {
        GV_FATAL(QStringLiteral("main window form has no QTextBrowser \"textBrowser\""));
        return;
    }
    // A plain QTextBrowser is accepted as well, but it has no customLinkClicked signal, so
    // linkClicked is then not connected.
    if (GVXTextBrowser* browser = qobject_cast<GVXTextBrowser*>(d->textBrowser.data()))
        connect(browser, &GVXTextBrowser::customLinkClicked, this, &GVAppWindow::linkClicked);
    connect(d->textBrowser.data(), &QTextBrowser::sourceChanged, this,
            qOverload<const QUrl&>(&GVAppWindow::browserSourceChanged));
    // Lets relative page names such as crm.html be found in the current directory; needed before
    // the first setSource.
    d->textBrowser->setSearchPaths(QStringList() << QStringLiteral("."));
    d->textBrowser->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    d->listView = mw->findChild<QTreeWidget*>(QStringLiteral("listView"));
    if (!d->listView) {
        GV_FATAL(QStringLiteral("main window form has no QTreeWidget \"listView\""));
        return;
    }

    // A first start uses the screen: four fifths of it, never less than 780 x 540 where that fits,
    // centred. A stored geometry replaces this when the window is shown.
    const QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(0, 0, 1024, 768);
    // 1920 x 1080 gives 1536 x 864. 900 x 600 gives 720 x 480, raised to 780 x 540. On 640 x 480
    // the minimum does not fit, so the whole area is used.
    const QSize first = (desktop.size() * 4 / 5).expandedTo(QSize(780, 540)).boundedTo(desktop.size());
    mw->resize(first);
    // The origin of the available area is added because a panel or the screen layout can move it
    // away from 0,0. For 1920 x 1080 at the origin this gives 192, 108.
    mw->move(desktop.x() + (desktop.width() - first.width()) / 2, desktop.y() + (desktop.height() - first.height()) / 2);

    // registerUnit may have created the manager already; its units must not be lost.
    if (!d->unitManager)
        d->unitManager = new GVUnitManager;
    d->unitManager->loadModules(QStringLiteral("units/crm.xml"), this);

    // Runs after the modules are loaded, so entries they add to a menu still count.
    for (QAction* a : mw->menuBar()->actions()) {
        if (a->menu() && a->menu()->actions().isEmpty())
            a->setVisible(false);
    }

    // Filled before the first page is set, so that browserSourceChanged can select the entry
    // belonging to it.
    initListView();
    d->textBrowser->setSource(QUrl(QStringLiteral("crm.html")));

    QWidget* advertTabs = mw->findChild<QWidget*>(QStringLiteral("advert_tabs"));
    d->advertiser = new GVAdvertiser(mw, "advertiser");
    if (GVXLinkLabel* label = qobject_cast<GVXLinkLabel*>(advertTabs)) {
        label->setHidden(false);
        // The first board appears at once instead of after the first timer interval.
        d->advertiser->showAdvert(label);
    }
    connect(d->advertiser.data(), &GVAdvertiser::advertTimeout, this, &GVAppWindow::doAdvertiseChange);

    if (QTabWidget* tabs = getTabs()) {
        QPushButton* close = new QPushButton(QIcon(QStringLiteral("icons/fileclose.png")), QString(), tabs);
        close->setObjectName(QStringLiteral("closeTabButton"));
        close->setFlat(true);
        // Clicking the button must not take the keyboard focus away from the open page.
        close->setFocusPolicy(Qt::NoFocus);
        close->setMaximumSize(16, 16);
        connect(close, &QPushButton::clicked, this, &GVAppWindow::closeTab);
        tabs->setCornerWidget(close, Qt::TopRightCorner);
    }

    // Sent once the toolbar, units, tree and advertiser exist, so listeners can use them.
    emit initialised();

    if (settingIs("SETTINGS:MAINTOOLBAR_HIDDEN", "0", "1"))
        d->mainToolBar->hide();
}

// ---- units, windows, menus ----

GVUnit* GVAppWindow::getUnit(const QString& name)
{
    // Reads g_app directly rather than through get(), so a lookup without a window leaves no trace
    // message.
    GVAppWindow* app = g_app;
    if (!app || !app->d->unitManager)
        return nullptr;
    return app->d->unitManager->getUnit(name);
}

GVUnitManager* GVAppWindow::getUnitManager() const
{
    return d->unitManager;
}

void GVAppWindow::registerChild(QString parent, QString child)
{
    if (GVUnit* unit = getUnit(parent))
        unit->registerChild(child);
    else
        GV_TRACE(QStringLiteral("registerChild : no unit ") + parent);
}

// Null and repeated windows are ignored, so a window appears in the list once at most.
void GVAppWindow::addGVMainWindow(GVMainWindow* window)
{
    if (d->windows && window && !d->windows->contains(window))
        d->windows->append(window);
}

// Hands out the list itself, which stays owned by this object: callers must not delete it, and
// changes they make are seen here.
QList<GVMainWindow*>* GVAppWindow::getMainWindowCollection() const
{
    return d->windows;
}

QTabWidget* GVAppWindow::getTabs() const
{
    QMainWindow* mw = getQtMainWindow();
    // Null when there is no such widget or it is not a tab widget; callers must allow for that.
    return mw ? qobject_cast<QTabWidget*>(mw->findChild<QWidget*>(QStringLiteral("MAINTAB"))) : nullptr;
}

void GVAppWindow::closeTab()
{
    QTabWidget* tabs = getTabs();
    // The first tab stays open, and an empty tab widget, with index -1, is skipped too. Going
    // through close() gives the page a close event, which it can refuse.
    if (tabs && tabs->currentIndex() > 0 && tabs->currentWidget())
        tabs->currentWidget()->close();
}

// A name used before is overwritten. Register parentless popups before init, which is where they
// get their place in the menu bar.
void GVAppWindow::addMenu(QMenu* popup, const QString& name)
{
    d->menus.insert(name, popup);
}

QMenu* GVAppWindow::getMenu(const QString& name) const
{
    return d->menus.value(name);
}

QToolBar* GVAppWindow::getToolBar() const
{
    return d->mainToolBar;
}

// Searches the given window, not this one, by object name. Null for a null window or an unknown
// name.
QAction* GVAppWindow::getAction(const QString& name, GVMainWindow* window)
{
    QMainWindow* mw = window ? window->getQtMainWindow() : nullptr;
    return mw ? mw->findChild<QAction*>(name) : nullptr;
}

QTreeWidget* GVAppWindow::listView() const
{
    return d->listView;
}

QTextBrowser* GVAppWindow::textBrowser() const
{
    return d->textBrowser;
}

GVAdvertiser* GVAppWindow::getAdvertiser() const
{
    return d->advertiser;
}

// ---- broadcasts ----

void GVAppWindow::changeData(const QString& tableName)
{
    // Static entry to the signal; without an application window the news is silently dropped.
    if (g_app)
        g_app->chData(tableName);
}

void GVAppWindow::chData(const QString& tableName)
{
    emit onChangeData(tableName);
}

void GVAppWindow::informCreateEditWindow(GVEditWindow* editWindow)
{
    if (g_app)
        g_app->informCreateEditWindowP(editWindow);
}

void GVAppWindow::informCreateEditWindowP(GVEditWindow* editWindow)
{
    emit createEditWindow(editWindow);
}

void GVAppWindow::informCreateSettingsWindow(GVSettingsWindow* settingsWindow)
{
    if (g_app)
        g_app->informCreateSettingsWindowP(settingsWindow);
}

void GVAppWindow::informCreateSettingsWindowP(GVSettingsWindow* settingsWindow)
{
    emit createSettingsWindow(settingsWindow);
}

void GVAppWindow::setEditWindowReadOnly(GVEditWindow* editWindow)
{
    if (!editWindow)
        return;
    GVEditWindow::makeReadOnly(editWindow->tabDialog());
    // Only closing stays possible.
    if (QMainWindow* mw = editWindow->getQtMainWindow()) {
        // Takes in actions of nested widgets too, since findChildren searches the whole window.
        // Actions created after this call keep their state.
        for (QAction* a : mw->findChildren<QAction*>())
            if (a->objectName() != QLatin1String("exitAct"))
                a->setEnabled(false);
    }
    editWindow->setReadOnly(true);
}

void GVAppWindow::doAdvertiseChange()
{
    if (!d->advertiser)
        return;
    QWidget* label = nullptr;
    // In the tabbed layout one label in the main window serves; otherwise the label belongs to
    // whichever window is active. With no active window nothing is shown and the rotation does not
    // advance.
    if (settingIs("SETTINGS:TABLAYOUT", "0", "1")) {
        if (QMainWindow* mw = getQtMainWindow())
            label = mw->findChild<QWidget*>(QStringLiteral("advert_tabs"));
    } else if (QWidget* active = QApplication::activeWindow()) {
        label = active->findChild<QWidget*>(QStringLiteral("advert"));
    }
    if (GVXLinkLabel* link = qobject_cast<GVXLinkLabel*>(label))
        d->advertiser->showAdvert(link);
}

// ---- navigation list and start page ----

void GVAppWindow::initListView()
{
    QTreeWidget* tree = d->listView;
    if (!tree)
        return;
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { listViewCurrentChanged(current); });
    // Brings the tree's key presses to eventFilter, which turns the space bar into activation.
    tree->installEventFilter(this);
    tree->setRootIsDecorated(true);
    // The entries carry eight columns; those the form does not show stay hidden.
    const int shown = qMax(1, tree->columnCount());
    // A form with two columns gets columns 2 to 7 hidden; their text can still be read by number.
    if (shown < kNavColumnCount) {
        tree->setColumnCount(kNavColumnCount);
        for (int c = shown; c < kNavColumnCount; ++c)
            tree->setColumnHidden(c, true);
    }

    QFile f(QStringLiteral("crm_menu.xml"));
    QDomDocument doc;
    // A missing or malformed file leaves the tree empty, and init carries on.
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f)) {
        GV_TRACE(QStringLiteral("can not read navigation menu crm_menu.xml"));
        return;
    }

    auto makeItem = [](const QDomElement& e) {
        QTreeWidgetItem* item = new QTreeWidgetItem;
        for (int c = 0; c < 6; ++c)
            item->setText(c, e.attribute(QLatin1String(kNavColumns[c])));
        const QString icon = e.attribute(QStringLiteral("icon"));
        // An icon whose file is missing is left out, so the entry shows plain text.
        if (!icon.isEmpty() && QFileInfo::exists(icon))
            item->setIcon(0, QIcon(icon));
        return item;
    };
    // A std::function because the lambda calls itself, which it could not do through an auto
    // variable.
    std::function<void(QTreeWidgetItem*, const QDomElement&)> addEntries =
        [&](QTreeWidgetItem* parent, const QDomElement& e) {
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                // Skipping comes before the recursion, so a refused entry takes its whole subtree
                // with it, even children the user could browse.
                if (!hasAccess(c.attribute(QStringLiteral("action_unit")), QStringLiteral("BROWSE")))
                    continue;
                QTreeWidgetItem* item = makeItem(c);
                parent->addChild(item);
                addEntries(item, c);
            }
        };
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Top entries are added without a rights check; the loop at the end removes those left
        // without children.
        QTreeWidgetItem* top = makeItem(e);
        tree->addTopLevelItem(top);
        addEntries(top, e);
    }
    // Sorts each level by the ord column, compared as text: 10 comes before 9.
    tree->sortItems(3, Qt::AscendingOrder);
    // Goes backwards because taking an item out shifts the indexes after it. The taken item no
    // longer belongs to the tree, hence the delete.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
        if (tree->topLevelItem(i)->childCount() == 0)
            delete tree->takeTopLevelItem(i);
    }
}

bool GVAppWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->listView.data() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        activateListView(d->listView->currentItem());
        // Reports the key as handled, so the tree does not apply its own action for the space bar.
        return true;
    }
    return GVMainWindow::eventFilter(watched, event);
}

void GVAppWindow::listViewCurrentChanged(QTreeWidgetItem* element)
{
    if (!element || !d->textBrowser)
        return;
    const QString url = element->text(2);
    // Stops the tree and browser from triggering each other: a page change selects its entry,
    // which leads back here with the page already loaded.
    if (d->textBrowser->source().toString() != url)
        d->textBrowser->setSource(QUrl(url));
}

void GVAppWindow::activateListView(QTreeWidgetItem* element)
{
    if (!element || !d->unitManager)
        return;
    // Columns 4 and 5 hold the action_unit and action attributes of the menu entry.
    d->unitManager->unitMethodByName(element->text(4), element->text(5));
}

void GVAppWindow::linkClicked(const QString& link)
{
    if (!d->unitManager)
        return;
    // The first seven characters are dropped and the rest is split at slashes: "CLIENTS/BROWSE"
    // calls BROWSE on CLIENTS. A missing part is passed on as an empty string.
    const QStringList parts = link.mid(7).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    d->unitManager->unitMethodByName(parts.value(0), parts.value(1));
}

void GVAppWindow::browserSourceChanged(const QUrl& name)
{
    browserSourceChanged(name.toString());
}

void GVAppWindow::browserSourceChanged(const QString& name)
{
    if (!d->listView)
        return;
    for (QTreeWidgetItemIterator it(d->listView); *it; ++it) {
        // The text must match the address exactly, and the first match in tree order wins. Without
        // a match the selection stays as it was.
        if ((*it)->text(2) == name) {
            d->listView->setCurrentItem(*it);
            return;
        }
    }
}

void GVAppWindow::registerUnit(const QString& name, GVUnit* unit)
{
    // Lets a host register units before init, which then keeps this manager and loads its modules
    // into it.
    if (!d->unitManager)
        d->unitManager = new GVUnitManager;
    d->unitManager->registerUnit(name, unit);
}
