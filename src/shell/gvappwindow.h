#ifndef GVAPPWINDOW_H
#define GVAPPWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class GVAdvertiser;
class GVAppWindowPrivate;
class GVEditWindow;
class GVSettingsWindow;
class GVUnit;
class GVUnitManager;
class QAction;
class QMenu;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

// The one application window of the process: the hub for units, access rights and menus. Its
// logged user, transactions, database location and money and text helpers are the services of
// the lower layers (GVSession, GVTransactions, GVDbLocation, GVMoney, GVText), offered here too.
class GVAPPF_EXPORT GVAppWindow : public GVMainWindow
{
    Q_OBJECT
public:
    explicit GVAppWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVAppWindow() override;

    static GVAppWindow* get();
    // Whether an application window is set, without tracing its absence (windows built before it).
    static bool exists();
    static void set(GVAppWindow* app);

    // Access rights and logged user.
    void setRole(const QMap<QString, QStringList>& roles);
    QMap<QString, QStringList> getRole() const;
    bool hasAccess(const QString& unit, const QString& action) const;
    void setLoggedUserId(int id);
    static int getLoggedUserId();
    static QString getLoggedUserName();
    // The cached name of the logged user (the session keeps it).
    static QString& userName;

    // Database error list and transactions on the default connection.
    static QStringList* getDbErrorList();
    static void addDbError(const QString& error);
    static void clearDbErrorList();
    static bool isTransactionActive();

    // Settings root and database location.
    static QString getAppKey();
    static QString getDBPath();
    static QString getDBHost();
    static QString getFullDBPath();

    // Money, rounding, text and date helpers.
    static double round(double value);
    static QString doubleToMoney(double value);
    static QString doubleToMoney2(double value);
    static QString upper(const QString& text);
    void setSystemDate(const QDate& date);
    QDate systemDate() const;
    static QDate getSystemDate();
    static int getActualCirculatingYearIdFromSettings();
    static QDate getActualCirculatingYearDateFromSettings();

    // Units, windows, menus and actions.
    static GVUnit* getUnit(const QString& name);
    QList<GVMainWindow*>* getMainWindowCollection() const;
    QTabWidget* getTabs() const;
    QMenu* getMenu(const QString& name) const;
    using GVMainWindow::getToolBar;
    QToolBar* getToolBar() const;
    using GVMainWindow::getAction;
    static QAction* getAction(const QString& name, GVMainWindow* window);
    QTreeWidget* listView() const;
    QTextBrowser* textBrowser() const;

    // Synchronous broadcasts to every unit and window.
    static void changeData(const QString& tableName);
    static void informCreateEditWindow(GVEditWindow* editWindow);
    static void informCreateSettingsWindow(GVSettingsWindow* settingsWindow);
    void chData(const QString& tableName);
    void informCreateEditWindowP(GVEditWindow* editWindow);
    void informCreateSettingsWindowP(GVSettingsWindow* settingsWindow);

    static void startTransaction();
    // Ends the open transaction without writing anything of it.
    static void rollbackTransaction();
    static void registerChild(QString parent, QString child);
    static void setEditWindowReadOnly(GVEditWindow* editWindow);
    GVAdvertiser* getAdvertiser() const;
    // Registers a unit object under a name without loading a library (linked-in units, tests).
    void registerUnit(const QString& name, GVUnit* unit);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void init(const QString& uiFname = QString(), const QString& jFname = QString());
    void initPrivate();
    void initListView();
    void listViewCurrentChanged(QTreeWidgetItem* element);
    GVUnitManager* getUnitManager() const;
    bool stopTransaction();
    void addGVMainWindow(GVMainWindow* window);
    void linkClicked(const QString& link);
    void activateListView(QTreeWidgetItem* element);
    void browserSourceChanged(const QString& name);
    void browserSourceChanged(const QUrl& name);
    void addMenu(QMenu* popup, const QString& name);
    void closeTab();
    void doAdvertiseChange();

signals:
    void onChangeData(const QString& tableName);
    void createEditWindow(GVEditWindow* editWindow);
    void createSettingsWindow(GVSettingsWindow* settingsWindow);
    void initialised();
    // After stopTransaction: whether the transaction's work was committed or rolled back.
    void transactionFinished(bool committed);

protected:
    std::unique_ptr<GVAppWindowPrivate> const d;
};

#endif // GVAPPWINDOW_H
