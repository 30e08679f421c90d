#include "gvmainwindow.h"

#include "closeeventlistener.h"
#include "gvadvertiser.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsumtoolbar.h"
#include "gvtoolbarfilter.h"
#include "gvtoolbarpicture.h"
#include "gvuiloader.h"
#include "gvunit.h"
#include "gvxlinklabel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QIcon>
#include <QMargins>
#include <QTabWidget>
#include <QToolBar>

class GVMainWindowPrivate
{
public:
    QString unitName;
    QString windowType;
    CloseEventListener* listener = nullptr; // child of the window
    bool close = false;
    bool destroy = false;
    bool closed = false;
    // Shown before the window manager framed it: placed once more when the frame is known.
    bool awaitFrame = false;
};

namespace {
// Makes a window's native window as showing it does. Not winId(): that marks the window native,
// and Qt then makes every widget of the window's parent native too (the main window's menu, tool
// and status bars and central widget become windows of their own, each exposed and flushed apart).
struct WindowMaker : QWidget {
    static void make(QWidget* w) { (w->*&WindowMaker::create)(0, true, true); }
};

// The frame a window has on screen; none before the window manager has framed it.
QMargins frameOf(const QWidget* w)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The last frame seen: the window manager frames the program's windows alike.
QMargins& lastFrame()
{
    static QMargins frame;
    return frame;
}

bool tabLayout()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")) == QLatin1String("1");
}
} // namespace

GVMainWindow::GVMainWindow(QWidget* parent, const char* name)
    : QObject(parent), d(std::make_unique<GVMainWindowPrivate>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->listener = new CloseEventListener(this);

    // Closed windows wait here for the next window to be built, so that no window object is
    // deleted while one of its own slots or event handlers is still running.
    GVAppWindow* app = GVAppWindow::exists() ? GVAppWindow::get() : nullptr;
    if (!app)
        return;
    QList<GVMainWindow*>* windows = app->getMainWindowCollection();
    if (!windows)
        return;
    for (int i = 0; i < windows->size();) {
        GVMainWindow* w = windows->at(i);
        if (w && w->mustDestroy()) {
            windows->removeAt(i);
            delete w;
        } else {
            ++i;
        }
    }
    app->addGVMainWindow(this);
}

GVMainWindow::~GVMainWindow()
{
    delete me_qt.data();
    me_qt = nullptr;

    // The application window's own registration is gone by the time this base part of it runs.
    const bool appWindow = d->windowType == QLatin1String("GVAppWindow");
    GVAppWindow* app = appWindow || !GVAppWindow::exists() ? nullptr : GVAppWindow::get();
    if (app && app != this) {
        if (QList<GVMainWindow*>* windows = app->getMainWindowCollection())
            windows->removeAll(this);
        if (!d->unitName.isEmpty() && d->windowType == QLatin1String("GVEditWindow")) {
            if (GVUnit* unit = GVAppWindow::getUnit(d->unitName)) {
                unit->setEditWindow(nullptr);
                // The next edit window binds the fields afresh.
                if (GVDbTable* table = unit->dbTable()) {
                    for (int i = 0; i < table->fieldCount(); ++i) {
                        GVDbField* field = table->getField(i);
                        field->disconnect();
                        field->setWidget(nullptr);
                    }
                }
            }
        }
    }
    if (appWindow)
        QApplication::exit(0);
}

QString GVMainWindow::windowType() const
{
    return d->windowType;
}

void GVMainWindow::setWindowType(const QString& type)
{
    d->windowType = type;
}

bool GVMainWindow::getClosed() const
{
    return d->closed;
}

void GVMainWindow::setDestroy(bool v)
{
    d->destroy = v;
}

bool GVMainWindow::mustDestroy() const
{
    return d->destroy;
}

bool GVMainWindow::mustClose() const
{
    return d->close;
}

bool GVMainWindow::setClose(bool doClose)
{
    const bool old = d->close;
    d->close = doClose;
    return old;
}

QString GVMainWindow::unitName() const
{
    return d->unitName;
}

void GVMainWindow::setUnitName(const QString& v)
{
    d->unitName = v;
}

QMainWindow* GVMainWindow::getQtMainWindow() const
{
    return me_qt;
}

void GVMainWindow::setQtMainWindow(QMainWindow* w)
{
    me_qt = w;
}

void GVMainWindow::init(const QString& uiFname, const QString& jFname)
{
    Q_UNUSED(jFname);
    initQt(uiFname);
}

void GVMainWindow::initQt(const QString& uiFname)
{
    GVAppWindow* app = GVAppWindow::get();
    QMainWindow* appQt = (app && app != this) ? app->getQtMainWindow() : nullptr;

    if (uiFname.isEmpty()) {
        me_qt = new QMainWindow(appQt);
        me_qt->setObjectName(objectName());
        me_qt->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        QTabWidget* tabs = (app && app != this && tabLayout()) ? app->getTabs() : nullptr;
        QString error;
        QWidget* form = GVUiLoader::loadForm(uiFname, tabs ? static_cast<QWidget*>(tabs) : appQt, &error);
        QMainWindow* mw = qobject_cast<QMainWindow*>(form);
        if (!mw) {
            delete form;
            GV_TRACE(error);
            // The program cannot go on without its form; the user learns which file is wrong.
            GVMessageBox::critical(appQt, QStringLiteral("Błąd"),
                                   QStringLiteral("Nie można wczytać formularza %1: plik nie istnieje, jest "
                                                  "uszkodzony albo nie opisuje okna. Program zostanie zakończony.")
                                       .arg(QDir::toNativeSeparators(QFileInfo(uiFname).absoluteFilePath())));
            GV_FATAL(QStringLiteral("if (!me_qt) (Chyba nie ma UI)."));
            return;
        }
        mw->setObjectName(objectName().isEmpty() ? mw->objectName() : objectName());
        me_qt = mw;
        if (tabs) {
            QIcon icon;
            if (inherits("GVFindWindow"))
                icon = GVMainWindow::icon(QStringLiteral("icons/filefind.png"));
            else if (inherits("GVEditWindow"))
                icon = GVMainWindow::icon(QStringLiteral("icons/edit.png"));
            tabs->addTab(mw, icon, objectName());
        }

        if (QWidget* advert = mw->findChild<QWidget*>(QStringLiteral("advert"))) {
            if (tabLayout())
                advert->setHidden(true);
            else if (app && app->getAdvertiser())
                if (GVXLinkLabel* label = qobject_cast<GVXLinkLabel*>(advert))
                    app->getAdvertiser()->showAdvert(label);
        }
        me_qt->setAttribute(Qt::WA_DeleteOnClose);
    }

    me_qt->installEventFilter(d->listener);
    const bool labels = GVSettings::readEntry(QStringLiteral("SETTINGS:ICON_TEXT_LABEL"), QStringLiteral("1"))
                        == QLatin1String("1");
    me_qt->setToolButtonStyle(labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

QIcon GVMainWindow::icon(const QString& file)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(file);
    if (it == icons.constEnd())
        it = icons.insert(file, QIcon(file));
    return *it;
}

QString GVMainWindow::geometryKey() const
{
    return QString::fromLatin1(metaObject()->className()) + QLatin1Char(':') + d->unitName;
}

void GVMainWindow::show(bool maximized)
{
    if (!me_qt) {
        GV_FATAL(QStringLiteral("GVMainWindow::show(), me_qt is null, have you initialized window?"));
        return;
    }
    // A page of the tab widget is placed by the tab widget; stored geometry is for windows only.
    bool firstTime = false;
    if (me_qt->isWindow()) {
        const QStringList parts = GVSettings::readEntry(geometryKey(), QString()).split(QLatin1Char(','));
        // Sized before it is made: a window made at one size and given another before it is shown
        // has the window system configure it twice.
        if (parts.size() >= 4)
            me_qt->resize(parts.at(2).trimmed().toInt(), parts.at(3).trimmed().toInt());
        // Made before it is placed, so that a position means the same before and after showing:
        // that of the window's inside until the window manager has framed it.
        const QPoint at = me_qt->pos();
        WindowMaker::make(me_qt);
        if (parts.size() >= 4) {
            moveFrameTo(QPoint(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt()));
        } else if (windowType() != QLatin1String("GVAppWindow")) {
            firstTime = true;
            centreOverMainWindow();
        } else {
            moveFrameTo(at);
        }
        fitToScreen();
    }
    if (maximized)
        me_qt->showMaximized();
    else
        me_qt->show();
    // Laid out now, so the lists' real widths are known; nothing has been painted yet.
    if (!maximized && me_qt->isWindow()) {
        if (firstTime)
            placeFirstTime();
        fitToScreen();
        d->awaitFrame = frameOf(me_qt).isNull();
    }
    wrapToolBars();
    // Tool bars that paint themselves as Qt does; a class of a unit's own may paint otherwise.
    for (QToolBar* bar : me_qt->findChildren<QToolBar*>())
        if (bar->metaObject() == &QToolBar::staticMetaObject || qobject_cast<GVToolBarFilter*>(bar)
            || qobject_cast<GVSumToolBar*>(bar))
            GVToolBarPicture::install(bar);
    me_qt->raise();
}

namespace {
QRect availableArea(const QWidget* w)
{
    QScreen* screen = QGuiApplication::screenAt(w->geometry().center());
    if (!screen)
        screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The tool bars of the top row, in the order they were added.
QList<QToolBar*> topToolBars(const QMainWindow* mw)
{
    QList<QToolBar*> bars;
    for (QToolBar* bar : mw->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden() && mw->toolBarArea(bar) == Qt::TopToolBarArea)
            bars.append(bar);
    return bars;
}

int toolBarWidth(const QMainWindow* mw, const QToolBar* bar)
{
    return bar->sizeHint().width() + mw->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent)
           + mw->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing) + 2;
}

// The width a list needs to show every visible column without a horizontal scroll bar.
int neededTableWidth(const QTableView* table)
{
    const QHeaderView* header = table->horizontalHeader();
    int width = header->length() + 2 * table->frameWidth();
    if (table->verticalHeader()->isVisible())
        width += table->verticalHeader()->sizeHint().width();
    return width + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
} // namespace

// The window's frame: its own once the window manager has framed it (some time after show()),
// until then the main window's or the last one seen.
QMargins GVMainWindow::frameMargins() const
{
    QMargins m = frameOf(me_qt);
    if (m.isNull()) {
        GVAppWindow* app = GVAppWindow::exists() ? GVAppWindow::get() : nullptr;
        const QMainWindow* main = app && app != this ? app->getQtMainWindow() : nullptr;
        if (main && main->isWindow() && main->isVisible())
            m = frameOf(main);
    }
    if (m.isNull())
        m = lastFrame();
    else
        lastFrame() = m;
    return m;
}

QSize GVMainWindow::frameSize() const
{
    const QMargins m = frameMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Until the window manager has framed the window, Qt places the window's inside where the frame
// is asked for: the frame then sits above and left of it.
QPoint GVMainWindow::framePos() const
{
    if (!frameOf(me_qt).isNull())
        return me_qt->pos();
    const QMargins m = frameMargins();
    return me_qt->pos() - QPoint(m.left(), m.top());
}

void GVMainWindow::moveFrameTo(const QPoint& at)
{
    if (!frameOf(me_qt).isNull()) {
        me_qt->move(at);
        return;
    }
    const QMargins m = frameMargins();
    me_qt->move(at + QPoint(m.left(), m.top()));
}

// A window saved on a larger screen must still open with its title bar and buttons in reach:
// the window, frame included, lies within the available screen.
void GVMainWindow::fitToScreen()
{
    const QRect area = availableArea(me_qt);
    if (area.isEmpty())
        return;
    const QSize frame = frameSize();
    const QSize size = me_qt->size().boundedTo(area.size() - frame);
    if (size != me_qt->size())
        me_qt->resize(size);
    const QSize outer = size + frame;
    const QPoint at = framePos();
    const int x = qBound(area.left(), at.x(), area.right() + 1 - outer.width());
    const int y = qBound(area.top(), at.y(), area.bottom() + 1 - outer.height());
    if (QPoint(x, y) != at)
        moveFrameTo(QPoint(x, y));
}

void GVMainWindow::frameChanged()
{
    if (!d->awaitFrame || !me_qt || frameOf(me_qt).isNull())
        return;
    d->awaitFrame = false;
    if (!me_qt->isMaximized())
        fitToScreen();
}

bool GVMainWindow::hasStoredGeometry() const
{
    return GVSettings::readEntry(geometryKey(), QString()).split(QLatin1Char(',')).size() >= 4;
}

void GVMainWindow::growBy(const QSize& extra)
{
    if (!me_qt || !me_qt->isWindow() || me_qt->isMaximized())
        return;
    const QRect area = availableArea(me_qt);
    if (area.isEmpty())
        return;
    const QSize frame = frameSize();
    const QSize wanted = (me_qt->size() + extra.expandedTo(QSize(0, 0))).boundedTo(area.size() - frame);
    if (wanted.width() > me_qt->width() || wanted.height() > me_qt->height())
        me_qt->resize(wanted.expandedTo(me_qt->size()));
    if (!hasStoredGeometry())
        centreOverMainWindow();
    fitToScreen();
}

// A window opened for the first time is wide enough for its lists' columns and opens centred over
// the main window.
void GVMainWindow::placeFirstTime()
{
    int extra = 0;
    const QList<QTableView*> tables = me_qt->findChildren<QTableView*>();
    for (const QTableView* table : tables) {
        if (table->isHidden())
            continue;
        extra = qMax(extra, neededTableWidth(table) - table->width());
    }
    // Room for the tool bars side by side, where the screen has it; wrapToolBars() does the rest.
    int bars = 0;
    for (const QToolBar* bar : topToolBars(me_qt))
        bars += toolBarWidth(me_qt, bar);
    extra = qMax(extra, bars - me_qt->width());
    if (extra > 0)
        me_qt->resize(me_qt->width() + extra, me_qt->height());
    fitToScreen();
    centreOverMainWindow();
}

// Tool bars that do not fit beside each other start a new row, so that no button hides behind
// the overflow arrow.
void GVMainWindow::wrapToolBars()
{
    if (!me_qt)
        return;
    const int width = me_qt->width();
    int used = 0;
    for (QToolBar* bar : topToolBars(me_qt)) {
        me_qt->removeToolBarBreak(bar);
        const int w = toolBarWidth(me_qt, bar);
        if (used > 0 && used + w > width) {
            me_qt->insertToolBarBreak(bar);
            used = 0;
        }
        used += w;
    }
}

void GVMainWindow::centreOverMainWindow()
{
    GVAppWindow* app = GVAppWindow::get();
    const QMainWindow* main = app && app != this ? app->getQtMainWindow() : nullptr;
    const QRect over = main ? main->frameGeometry() : availableArea(me_qt);
    if (over.isEmpty())
        return;
    QRect g(QPoint(0, 0), me_qt->size() + frameSize());
    g.moveCenter(over.center());
    moveFrameTo(g.topLeft());
}

void GVMainWindow::setCaption(const QString& caption)
{
    if (me_qt && tabLayout()) {
        GVAppWindow* app = GVAppWindow::get();
        QTabWidget* tabs = app ? app->getTabs() : nullptr;
        const int index = tabs ? tabs->indexOf(me_qt) : -1;
        if (index >= 0) {
            tabs->setTabText(index, caption);
            return;
        }
    }
    if (me_qt)
        me_qt->setWindowTitle(caption);
}

void GVMainWindow::closeNow()
{
    if (me_qt)
        me_qt->close();
}

void GVMainWindow::onDestroy()
{
    d->closed = true;
    emit closed();
}

void GVMainWindow::closeCleanup()
{
}

QToolBar* GVMainWindow::getToolBar(const QString& name) const
{
    if (!me_qt)
        return nullptr;
    return qobject_cast<QToolBar*>(me_qt->findChild<QObject*>(name));
}

namespace {
// Tool bars are found by their names, some of them English; the window's tool bar menu shows
// their titles, which are Polish.
QString toolBarTitle(const QString& name)
{
    static const struct {
        const char* name;
        const char* title;
    } titles[] = {{"Additional", QT_TRANSLATE_NOOP("GVMainWindow", "Dodatkowe")},
                  {"SelectionToolbar", QT_TRANSLATE_NOOP("GVMainWindow", "Wybór")},
                  {"SplitedOK", QT_TRANSLATE_NOOP("GVMainWindow", "Zatwierdzanie")}};
    for (const auto& t : titles)
        if (name == QLatin1String(t.name))
            return QCoreApplication::translate("GVMainWindow", t.title);
    return name;
}
} // namespace

QToolBar* GVMainWindow::addToolBar(const QString& name)
{
    if (!me_qt)
        return nullptr;
    QToolBar* t = me_qt->addToolBar(toolBarTitle(name));
    t->setObjectName(name);
    return t;
}

QAction* GVMainWindow::getAction(const QString& name) const
{
    if (!me_qt)
        return nullptr;
    return me_qt->findChild<QAction*>(name);
}

void GVMainWindow::addAction(const QString& toolBar, const QString& name, const QPixmap& icon, const QString& text,
                             const QKeySequence& accel, QObject* receiver, const char* slot)
{
    QToolBar* t = getToolBar(toolBar);
    if (!t) {
        GV_FATAL(QStringLiteral("if (!t), ") + toolBar);
        return;
    }
    QAction* a = new QAction(QIcon(icon), text, me_qt);
    a->setShortcut(accel);
    a->setObjectName(name);
    if (!QObject::connect(a, SIGNAL(triggered()), receiver, slot))
        GV_FATAL(QStringLiteral("Nie udalo sie podlaczyc sygnalu w addAction"));
    t->addAction(a);
}

void GVMainWindow::addAction(const QString& toolBar, const QString& name, const QPixmap& icon, const QString& text,
                             const QKeySequence& accel)
{
    QToolBar* t = getToolBar(toolBar);
    if (!t) {
        GV_FATAL(QStringLiteral("if (!t)"));
        return;
    }
    QAction* a = new QAction(QIcon(icon), text, me_qt);
    a->setShortcut(accel);
    a->setObjectName(name);
    t->addAction(a);
}

int GVMainWindow::getToolBarNum() const
{
    return 0;
}

int GVMainWindow::getActionNum(const QString& name) const
{
    Q_UNUSED(name);
    GV_FATAL(QStringLiteral("not implemented"));
    return 0;
}
