#include "gvxconnector.h"

#include "gvtool.h"

#include <QEvent>

GVXConnector::GVXConnector(QWidget* parent, const char* name) : QFrame(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    installEventFilter(this);
}

GVXConnector::~GVXConnector() = default;

QString GVXConnector::getDirectorWidgetName() const { return m_directorWidgetName; }

void GVXConnector::setDirectorWidgetName(const QString& name)
{
    m_directorWidgetName = name;
    if (!m_directorWidgetName.isEmpty() && !m_actorWidgetNames.isEmpty())
        addNewWidget(QList<QWidget*>(m_pendingWidgets.cbegin(), m_pendingWidgets.cend()));
}

void GVXConnector::resetDirectorWidgetName() { m_directorWidgetName.clear(); }

QString GVXConnector::getActorWidgetNames() const { return m_actorWidgetNames; }

void GVXConnector::setActorWidgetNames(const QString& names)
{
    m_actorWidgetNames = names;
    GVTool::splitFields(names, &m_actorNameList);
    if (!m_directorWidgetName.isEmpty() && !m_actorWidgetNames.isEmpty())
        addNewWidget(QList<QWidget*>(m_pendingWidgets.cbegin(), m_pendingWidgets.cend()));
}

void GVXConnector::resetActorWidgetNames() { m_actorWidgetNames.clear(); }

QWidget* GVXConnector::getDirectorWidget() const { return m_director; }

QList<QWidget*> GVXConnector::getActorWidget() const
{
    QList<QWidget*> actors;
    for (const QPointer<QWidget>& w : m_actors)
        if (w)
            actors << w;
    return actors;
}

void GVXConnector::setDirectorWidget(QWidget* widget) { m_director = widget; }

void GVXConnector::addActorWidget(QWidget* widget) { m_actors.append(widget); }

void GVXConnector::reset()
{
    m_director = nullptr;
    m_actors.clear();
    m_pendingWidgets.clear();
    m_actorNameList.clear();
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
    if (m_scanPending)
        return;
    m_scanPending = true;
    QMetaObject::invokeMethod(this, &GVXConnector::scanChildren, Qt::QueuedConnection);
}

void GVXConnector::scanChildren()
{
    m_scanPending = false;
    addNewWidget(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void GVXConnector::addNewWidget(const QList<QWidget*>& list)
{
    if (list.isEmpty())
        return;
    if (m_directorWidgetName.isEmpty() || m_actorWidgetNames.isEmpty()) {
        for (QWidget* w : list)
            if (w && !m_pendingWidgets.contains(w))
                m_pendingWidgets.append(w);
        return;
    }
    for (QWidget* w : list) {
        if (!w)
            continue;
        const QString name = w->objectName();
        if (name == m_directorWidgetName) {
            if (!m_director) {
                setDirectorWidget(w);
                directorAdd(w);
            }
        } else if (m_actorNameList.contains(name) && !m_actors.contains(w)) {
            addActorWidget(w);
            actorAdd(w);
        }
    }
}
