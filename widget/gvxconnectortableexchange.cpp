/*
 * Hands the id of the record selected in the director table to the actor tables. directorAdd
 * checks the director's type and hooks onto its selection signal. From then on each selection
 * change asks the base class for its current actors and refreshes them one by one, so an actor
 * added later takes part from the next change on.
 */
#include "gvxconnectortableexchange.h"

#include "gvwidgetregistry.h"
#include "gvxproptableex.h"

GV_REGISTER_WIDGET(GVXConnectorTableExChange)

GVXConnectorTableExChange::GVXConnectorTableExChange(QWidget* parent, const char* name)
    : GVXConnector(parent, name)
{
}

GVXConnectorTableExChange::~GVXConnectorTableExChange() = default;

void GVXConnectorTableExChange::directorAdd(QWidget* widget)
{
    directorTable = qobject_cast<GVXPropTableEx*>(widget);
    if (!directorTable) {
        GV_TRACE(QStringLiteral("GVXConnectorTableExChange: the director is no GVXPropTableEx: ") + widget->objectName());
        return;
    }
    // The unique connection keeps one refresh per selection change even if the same table is added
    // again.
    connect(directorTable, &QTableWidget::itemSelectionChanged, this,
            &GVXConnectorTableExChange::onTableASelectionChanged, Qt::UniqueConnection);
}

void GVXConnectorTableExChange::actorAdd(QWidget* widget)
{
    if (!qobject_cast<GVXPropTable*>(widget))
        GV_TRACE(QStringLiteral("GVXConnectorTableExChange: the actor is no GVXPropTable: ") + widget->objectName());
}

void GVXConnectorTableExChange::onTableASelectionChanged()
{
    // Null after a director of the wrong type, and also once the table has been destroyed, because
    // QPointer clears itself.
    if (!directorTable)
        return;
    const int id = directorTable->getSelectedId();
    const QList<QWidget*> actors = getActorWidget();
    for (QWidget* w : actors) {
        auto* table = qobject_cast<GVXPropTable*>(w);
        if (!table)
            continue;
        table->setForeignId(id);
        table->autoColumns();
        table->refresh();
    }
}
