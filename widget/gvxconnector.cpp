/*
 * Finds one director and several actors among the frame's direct children by object name. Added
 * children trigger a queued scan, and scanChildren passes them to addNewWidget, which either parks
 * them until both name properties are set or assigns them their roles. Setting the second name
 * property offers the parked widgets again, so names and children may arrive in either order.
 */
#include "gvxconnector.h"

#include "gvtool.h"

#include <QEvent>

struct GVXConnector::Private
{
    QString directorWidgetName;
    QString actorWidgetNames;
    QStringList actorNameList;
    // Widgets are held by QPointer here and in the lists below, so a destroyed child leaves a null
    // entry instead of a dangling pointer.
    QPointer<QWidget> director;
    QList<QPointer<QWidget>> actors;
    QList<QPointer<QWidget>> pendingWidgets;
    bool scanPending = false;
};

GVXConnector::GVXConnector(QWidget* parent, const char* name)
    : QFrame(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    installEventFilter(this);
}

GVXConnector::~GVXConnector() = default;

QString GVXConnector::getDirectorWidgetName() const { return d->directorWidgetName; }

void GVXConnector::setDirectorWidgetName(const QString& name)
{
    d->directorWidgetName = name;
    // Parked widgets stay in the list after this; offering them again is harmless, because
    // addNewWidget skips a filled director place and known actors.
    if (!d->directorWidgetName.isEmpty() && !d->actorWidgetNames.isEmpty())
        addNewWidget(QList<QWidget*>(d->pendingWidgets.cbegin(), d->pendingWidgets.cend()));
}

void GVXConnector::resetDirectorWidgetName() { d->directorWidgetName.clear(); }

QString GVXConnector::getActorWidgetNames() const { return d->actorWidgetNames; }

void GVXConnector::setActorWidgetNames(const QString& names)
{
    d->actorWidgetNames = names;
    GVTool::splitFields(names, &d->actorNameList);
    if (!d->directorWidgetName.isEmpty() && !d->actorWidgetNames.isEmpty())
        addNewWidget(QList<QWidget*>(d->pendingWidgets.cbegin(), d->pendingWidgets.cend()));
}

// The split name list stays, but addNewWidget tests this string first and parks widgets while it
// is empty.
void GVXConnector::resetActorWidgetNames() { d->actorWidgetNames.clear(); }

QWidget* GVXConnector::getDirectorWidget() const { return d->director; }

QList<QWidget*> GVXConnector::getActorWidget() const
{
    QList<QWidget*> actors;
    for (const QPointer<QWidget>& w : d->actors)
        if (w)
            actors << w;
    return actors;
}

void GVXConnector::setDirectorWidget(QWidget* widget) { d->director = widget; }

void GVXConnector::addActorWidget(QWidget* widget) { d->actors.append(widget); }

void GVXConnector::reset()
{
    d->director = nullptr;
    d->actors.clear();
    d->pendingWidgets.clear();
    d->actorNameList.clear();
}

bool GVXConnector::eventFilter(QObject* object, QEvent* event)
{
    if (object == this) {
        // A child arrives before the form loader has named it: look at the children once the
        // loader is done, and again before the frame is first shown.
        if (event->type() == QEvent::ChildAdded)
            scheduleScan();
        else if (event->type() == QEvent::Polish)
            scanChildren();
    }
    return QFrame::eventFilter(object, event);
}

void GVXConnector::scheduleScan()
{
    // Several children added before control returns to the event loop share one scan.
    if (d->scanPending)
        return;
    d->scanPending = true;
    QMetaObject::invokeMethod(this, &GVXConnector::scanChildren, Qt::QueuedConnection);
}

void GVXConnector::scanChildren()
{
    // Cleared before the scan, so a child added by directorAdd or actorAdd can queue another one.
    d->scanPending = false;
    addNewWidget(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void GVXConnector::addNewWidget(const QList<QWidget*>& list)
{
    if (list.isEmpty())
        return;
    if (d->directorWidgetName.isEmpty() || d->actorWidgetNames.isEmpty()) {
        for (QWidget* w : list)
            if (w && !d->pendingWidgets.contains(w))
                d->pendingWidgets.append(w);
        return;
    }
    for (QWidget* w : list) {
        if (!w)
            continue;
        const QString name = w->objectName();
        // With director "a" and actors "b" and "c", children a, b and d give director a and actor
        // b, while d is ignored. A name in both roles counts as the director's, and the first
        // match keeps the place.
        if (name == d->directorWidgetName) {
            if (!d->director) {
                // Stored before directorAdd runs, so getDirectorWidget already returns it there;
                // actors follow the same order.
                setDirectorWidget(w);
                directorAdd(w);
            }
        } else if (d->actorNameList.contains(name) && !d->actors.contains(w)) {
            addActorWidget(w);
            actorAdd(w);
        }
    }
}
