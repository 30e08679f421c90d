#ifndef GVAPPWINDOW_P_H
#define GVAPPWINDOW_P_H

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class GVAdvertiser;
class GVMainWindow;
class GVUnitManager;
class QMenu;
class QTextBrowser;
class QToolBar;
class QTreeWidget;

// Private record of GVAppWindow.
class GVAppWindowPrivate
{
public:
    GVUnitManager* unitManager = nullptr; // created by init, never freed
    QMap<QString, QStringList> roles;
    QMap<QString, QPointer<QMenu>> menus; // not owned
    int loggedUserId = 0;
    QList<GVMainWindow*>* windows = nullptr; // created by init; does not own the windows
    QPointer<QTreeWidget> listView;
    QPointer<QTextBrowser> textBrowser;
    QPointer<QToolBar> mainToolBar;
    QDate systemDate;
    QPointer<GVAdvertiser> advertiser;
};

#endif // GVAPPWINDOW_P_H
