#include "gvappwindow.h"
#include "gvappwindow_p.h"

#include "gvadvertiser.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlquery.h"
#include "gvtimer.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "gvxlinklabel.h"
#include "gvxtextbrowser.h"
#include "gvxvattable.h"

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
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

namespace {
GVAppWindow* g_app = nullptr;
QStringList* g_dbErrors = nullptr;
bool g_transactionActive = false;
} // namespace

QString GVAppWindow::userName;

GVAppWindow::GVAppWindow(QWidget* parent, const char* name) : GVMainWindow(parent, name)
{
    initPrivate();
    g_app = this;
    if (!g_dbErrors)
        g_dbErrors = new QStringList;
    setWindowType(QStringLiteral("GVAppWindow"));
    GVTimer::createTimer();
}

GVAppWindow::~GVAppWindow()
{
    GVTimer::destroyTimer();
    if (d)
        delete d->windows;
    delete d;
    d = nullptr;
    if (g_app == this)
        g_app = nullptr;
}

void GVAppWindow::initPrivate()
{
    if (d)
        return;
    d = new GVAppWindowPrivate;
    d->systemDate = QDate::currentDate();
    // Windows may be built before init (hosts that link their units in, tests).
    d->windows = new QList<GVMainWindow*>;
}

GVAppWindow* GVAppWindow::get()
{
    if (!g_app)
        GV_TRACE(QStringLiteral("GVAppWindow::get() : no application window"));
    return g_app;
}

void GVAppWindow::set(GVAppWindow* app)
{
    g_app = app;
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
}

int GVAppWindow::getLoggedUserId()
{
    return g_app ? g_app->d->loggedUserId : 0;
}

QString GVAppWindow::getLoggedUserName()
{
    if (!userName.isEmpty())
        return userName;
    const int id = getLoggedUserId();
    if (!id)
        GV_FATAL(QStringLiteral("if (!senderId). Check if USERS module is loaded."));
    GVSqlQuery q(QStringLiteral("SELECT GV_USER.NAME FROM GV_USER WHERE GV_USER.ID=")
                 + QString::number(id));
    if (!q.next())
        GV_FATAL(QStringLiteral("There is no such user."));
    userName = q.value(0).toString();
    return userName;
}

// ---- errors and transactions ----

QStringList* GVAppWindow::getDbErrorList()
{
    if (!g_dbErrors)
        g_dbErrors = new QStringList;
    return g_dbErrors;
}

void GVAppWindow::addDbError(const QString& error)
{
    getDbErrorList()->append(error);
}

void GVAppWindow::clearDbErrorList()
{
    getDbErrorList()->clear();
}

bool GVAppWindow::isTransactionActive()
{
    return g_transactionActive;
}

void GVAppWindow::startTransaction()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        db.open();
    if (db.transaction())
        g_transactionActive = true;
    else
        GV_TRACE(QStringLiteral("startTransaction : ") + db.lastError().text());
    clearDbErrorList();
}

void GVAppWindow::rollbackTransaction()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.rollback())
        GV_TRACE(QStringLiteral("rollbackTransaction : ") + db.lastError().text());
    g_transactionActive = false;
    clearDbErrorList();
    if (GVAppWindow* app = get())
        emit app->transactionFinished(false);
}

bool GVAppWindow::stopTransaction()
{
    QSqlDatabase db = QSqlDatabase::database();
    QStringList* errors = getDbErrorList();
    QString text;
    if (errors->isEmpty()) {
        g_transactionActive = false;
        if (db.commit()) {
            emit transactionFinished(true);
            return true;
        }
        // A commit the server refused leaves nothing written; say so instead of reporting success.
        text = db.lastError().text() + QStringLiteral("<br>");
    } else {
        for (const QString& e : *errors)
            text += e + QStringLiteral("<br>");
    }
    GVMessageBox::critical(getQtMainWindow(), QStringLiteral("Blad bazy danych"), text);
    db.rollback();
    g_transactionActive = false;
    emit transactionFinished(false);
    return false;
}

// ---- settings and database location ----

QString GVAppWindow::getAppKey()
{
    return GVSettings::root();
}

QString GVAppWindow::getDBPath()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/db/gv.gdb"));
}

QString GVAppWindow::getDBHost()
{
    // Empty means the embedded engine on a local file.
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_HOST"), QString());
}

QString GVAppWindow::getFullDBPath()
{
    const QString host = getDBHost();
    return host.isEmpty() ? getDBPath() : host + QLatin1Char(':') + getDBPath();
}

// ---- money, rounding, text, dates ----

double GVAppWindow::round(double value)
{
    const QString sign = value < 0 ? QStringLiteral("-") : value > 0 ? QStringLiteral("+") : QString();
    QString text = QString::number(value, 'f', 6);
    if (text.startsWith(QLatin1Char('-')))
        text[0] = QLatin1Char('0');
    if (!text.contains(QLatin1Char('.')))
        return value;
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString intPart = text.left(dot);
    const QString fraction = text.mid(dot + 1, 3);
    if (fraction.size() < 3)
        return (sign + intPart + QLatin1Char('.') + fraction).toDouble();
    const int digit = fraction.at(2).digitValue();
    int cents = fraction.left(2).toInt();
    if (digit >= 5)
        ++cents;
    qint32 n = intPart.toInt();
    if (cents == 100) {
        cents = 0;
        ++n;
    }
    return (sign + QString::number(n) + QLatin1Char('.')
            + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'))).toDouble();
}

QString GVAppWindow::doubleToMoney(double value)
{
    QString text = QString::number(value, 'f', 2);
    text[text.size() - 3] = QLatin1Char(',');
    return text;
}

QString GVAppWindow::doubleToMoney2(double value)
{
    return GVXVatTable::currency2(QStringLiteral("%1").arg(value, 0, 'f', 2));
}

QString GVAppWindow::upper(const QString& text)
{
    static const QString keep = QStringLiteral("ąęóśłżźćń");
    QString r;
    r.reserve(text.size());
    for (const QChar c : text)
        r.append(keep.contains(c) ? c : c.toUpper());
    return r;
}

void GVAppWindow::setSystemDate(const QDate& date)
{
    d->systemDate = date;
}

QDate GVAppWindow::systemDate() const
{
    return d->systemDate;
}

QDate GVAppWindow::getSystemDate()
{
    return g_app ? g_app->systemDate() : QDate::currentDate();
}

int GVAppWindow::getActualCirculatingYearIdFromSettings()
{
    GVSqlQuery q(QStringLiteral("select gv_meta_dictionary.DICTIONARY_TYPE from gv_meta_dictionary  "
                                "where gv_meta_dictionary.ID = -10 ;"));
    if (!q.next())
        return -1;
    const int id = q.value(0).toInt();
    return id < 1 ? -1 : id;
}

QDate GVAppWindow::getActualCirculatingYearDateFromSettings()
{
    QDate date = getSystemDate();
    GVSqlQuery q(QStringLiteral(" select GV_PERIOD.PERIOD_END  FROM GV_PERIOD where GV_PERIOD.NUMBER = 1 "
                                "AND GV_PERIOD.ID_GV_CIRCULATING_YEAR = ")
                 + QString::number(getActualCirculatingYearIdFromSettings()) + QStringLiteral(" ;"));
    if (q.next())
        date = q.value(0).toDate();
    return date;
}

// ---- start-up ----

namespace {
const char* const kNavColumns[] = {"name", "description", "url", "ord", "action_unit", "action"};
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
    GVMainWindow::init(uiFname, jFname);
    QMainWindow* mw = getQtMainWindow();
    mw->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Popups the host registered without a place get one in the menu bar, in registration order.
    for (auto it = d->menus.begin(); it != d->menus.end(); ++it) {
        QMenu* menu = it.value();
        if (menu && !menu->parent()) {
            menu->setParent(mw, menu->windowFlags());
            mw->menuBar()->addMenu(menu);
        }
    }

    d->mainToolBar = new QToolBar(QStringLiteral("Main toolbar"), mw);
    d->mainToolBar->setObjectName(QStringLiteral("Main toolbar"));
    mw->addToolBar(Qt::LeftToolBarArea, d->mainToolBar);

    d->textBrowser = mw->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    if (!d->textBrowser) {
        GV_FATAL(QStringLiteral("main window form has no QTextBrowser \"textBrowser\""));
        return;
    }
    if (GVXTextBrowser* browser = qobject_cast<GVXTextBrowser*>(d->textBrowser.data()))
        connect(browser, &GVXTextBrowser::customLinkClicked, this, &GVAppWindow::linkClicked);
    connect(d->textBrowser.data(), &QTextBrowser::sourceChanged, this,
            qOverload<const QUrl&>(&GVAppWindow::browserSourceChanged));
    d->textBrowser->setSearchPaths(QStringList() << QStringLiteral("."));
    d->textBrowser->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    d->listView = mw->findChild<QTreeWidget*>(QStringLiteral("listView"));
    if (!d->listView) {
        GV_FATAL(QStringLiteral("main window form has no QTreeWidget \"listView\""));
        return;
    }

    const QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                           : QRect(0, 0, 1024, 768);
    mw->resize(780, 540);
    mw->move(desktop.width() / 2 - 390, desktop.height() / 2 - 270);

    if (!d->unitManager)
        d->unitManager = new GVUnitManager;
    d->unitManager->loadModules(QStringLiteral("units/crm.xml"), this);

    for (QAction* a : mw->menuBar()->actions()) {
        if (a->menu() && a->menu()->actions().isEmpty())
            a->setVisible(false);
    }

    initListView();
    d->textBrowser->setSource(QUrl(QStringLiteral("crm.html")));

    QWidget* advertTabs = mw->findChild<QWidget*>(QStringLiteral("advert_tabs"));
    d->advertiser = new GVAdvertiser(mw, "advertiser");
    if (GVXLinkLabel* label = qobject_cast<GVXLinkLabel*>(advertTabs)) {
        label->setHidden(false);
        d->advertiser->showAdvert(label);
    }
    connect(d->advertiser.data(), &GVAdvertiser::advertTimeout, this, &GVAppWindow::doAdvertiseChange);

    if (QTabWidget* tabs = getTabs()) {
        QPushButton* close = new QPushButton(QIcon(QStringLiteral("icons/fileclose.png")), QString(), tabs);
        close->setObjectName(QStringLiteral("closeTabButton"));
        close->setFlat(true);
        close->setFocusPolicy(Qt::NoFocus);
        close->setMaximumSize(16, 16);
        connect(close, &QPushButton::clicked, this, &GVAppWindow::closeTab);
        tabs->setCornerWidget(close, Qt::TopRightCorner);
    }

    emit initialised();

    if (settingIs("SETTINGS:MAINTOOLBAR_HIDDEN", "0", "1"))
        d->mainToolBar->hide();
}

// ---- units, windows, menus ----

GVUnit* GVAppWindow::getUnit(const QString& name)
{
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

void GVAppWindow::addGVMainWindow(GVMainWindow* window)
{
    if (d->windows && window && !d->windows->contains(window))
        d->windows->append(window);
}

QList<GVMainWindow*>* GVAppWindow::getMainWindowCollection() const
{
    return d ? d->windows : nullptr;
}

QTabWidget* GVAppWindow::getTabs() const
{
    QMainWindow* mw = getQtMainWindow();
    return mw ? qobject_cast<QTabWidget*>(mw->findChild<QWidget*>(QStringLiteral("MAINTAB"))) : nullptr;
}

void GVAppWindow::closeTab()
{
    QTabWidget* tabs = getTabs();
    if (tabs && tabs->currentIndex() > 0 && tabs->currentWidget())
        tabs->currentWidget()->close();
}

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
    tree->installEventFilter(this);
    tree->setRootIsDecorated(true);
    // The entries carry eight columns; those the form does not show stay hidden.
    const int shown = qMax(1, tree->columnCount());
    if (shown < kNavColumnCount) {
        tree->setColumnCount(kNavColumnCount);
        for (int c = shown; c < kNavColumnCount; ++c)
            tree->setColumnHidden(c, true);
    }

    QFile f(QStringLiteral("crm_menu.xml"));
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f)) {
        GV_TRACE(QStringLiteral("can not read navigation menu crm_menu.xml"));
        return;
    }

    auto makeItem = [](const QDomElement& e) {
        QTreeWidgetItem* item = new QTreeWidgetItem;
        for (int c = 0; c < 6; ++c)
            item->setText(c, e.attribute(QLatin1String(kNavColumns[c])));
        const QString icon = e.attribute(QStringLiteral("icon"));
        if (!icon.isEmpty() && QFileInfo::exists(icon))
            item->setIcon(0, QIcon(icon));
        return item;
    };
    std::function<void(QTreeWidgetItem*, const QDomElement&)> addEntries =
        [&](QTreeWidgetItem* parent, const QDomElement& e) {
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (!hasAccess(c.attribute(QStringLiteral("action_unit")), QStringLiteral("BROWSE")))
                    continue;
                QTreeWidgetItem* item = makeItem(c);
                parent->addChild(item);
                addEntries(item, c);
            }
        };
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QTreeWidgetItem* top = makeItem(e);
        tree->addTopLevelItem(top);
        addEntries(top, e);
    }
    tree->sortItems(3, Qt::AscendingOrder);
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
        return true;
    }
    return GVMainWindow::eventFilter(watched, event);
}

void GVAppWindow::listViewCurrentChanged(QTreeWidgetItem* element)
{
    if (!element || !d->textBrowser)
        return;
    const QString url = element->text(2);
    if (d->textBrowser->source().toString() != url)
        d->textBrowser->setSource(QUrl(url));
}

void GVAppWindow::activateListView(QTreeWidgetItem* element)
{
    if (!element || !d->unitManager)
        return;
    d->unitManager->unitMethodByName(element->text(4), element->text(5));
}

void GVAppWindow::linkClicked(const QString& link)
{
    if (!d->unitManager)
        return;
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
        if ((*it)->text(2) == name) {
            d->listView->setCurrentItem(*it);
            return;
        }
    }
}

void GVAppWindow::registerUnit(const QString& name, GVUnit* unit)
{
    if (!d->unitManager)
        d->unitManager = new GVUnitManager;
    d->unitManager->registerUnit(name, unit);
}
