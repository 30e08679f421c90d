#ifndef GVROLESUNIT_P_H
#define GVROLESUNIT_P_H

#include <QPointer>
#include <QString>

class GVImportRun;
class GVXPropTable;
class QTreeWidget;

// State of the role unit: the widgets of the role edit window filled last, and the import's state.
class GVRolesUnitPrivate
{
public:
    QPointer<GVXPropTable> propTable;
    QPointer<QTreeWidget> modulesTree;
    QPointer<QTreeWidget> modulesEnabledTree;
    // Name of the import's source connection while it is registered.
    QString sourceDb;
    QString lastSummary;
    // The last run could not open its source file.
    bool sourceNotOpened = false;
    // The last run met another program's change not yet committed and was rolled back.
    bool heldByOther = false;
    // The run in progress, null between runs.
    GVImportRun* run = nullptr;
    // Whether this run's sales step has emptied the document tables the later document steps add to.
    bool documentsEmptied = false;
};

#endif // GVROLESUNIT_P_H
