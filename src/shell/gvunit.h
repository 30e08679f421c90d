#ifndef GVUNIT_H
#define GVUNIT_H

#include "gvglobal.h"
#include "gvrefcounter.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class GVAppWindow;
class GVDbTable;
class GVEditWindow;
class GVFindWindow;
class GVMainWindow;
class GVPropWindow;
class GVSettingsWindow;
class GVSqlCursor;
class GVSqlSelectCursor;
class GVUnitPrivate;
class GVXPropTable;
class Node;
class QDialog;
class QMenu;
class QWidget;

// Base class of every business module. A unit library's entry point constructs a derived object
// and calls its initUnit; the unit then describes its table, forms, menus and permissions, and the
// framework opens the unit's windows through it, calling the virtual operations below at fixed
// points of those flows.
class GVAPPF_EXPORT GVUnit : public QObject
{
    Q_OBJECT
public:
    // Layout of the unit's find window; Split selects "ui/findwindow-split.ui".
    enum GVDetailsType { Plain = 0, Details = 1, Split = 2 };
    Q_ENUM(GVDetailsType)

    GVUnit();
    ~GVUnit() override;

    void setSettingsForm(QString file);
    QString settingsForm() const;
    void setSettingsTable(GVDbTable* table);
    GVDbTable* settingsTable() const;
    void setPropUiWindow(QString file);
    QString propUiWindow() const;

    void addPermission(QString permission);
    QStringList getPermissions() const;
    void registerChild(QString child);
    QStringList getChildren() const;
    void addAlias(const QString& alias);
    QStringList getAliases() const;
    void setMenu(QMenu* menu);
    QMenu* getMenu() const;
    void setShowPopupMenu(bool can);
    bool canShowPopupMenu() const;
    void setSearchRoot(Node* root);
    Node* getSearchRoot() const;
    void setAdvancedSearch(bool on);
    bool getAdvancedSearch() const;
    void setUsePageSplit(bool on);
    bool usePageSplit() const;
    void setMultiSelect(bool on);
    bool getMultiSelect() const;
    void setSaveChangesMonit(const QString& text);
    QString getSaveChangesMonit() const;
    void setAdditionalInfo(const QString& info);
    QString getAdditionalInfo() const;
    void setFormChanged(bool changed);
    bool isFormChanged() const;
    void setIsProp(bool prop);
    bool getIsProp() const;
    GVEditWindow* editWindow() const;
    GVFindWindow* findWindow() const;

    // Marks the form of one edit window changed: sets the form-changed flag and emits
    // formChanged(), which only that window takes; with no window, every window listening takes it.
    void markFormChanged(GVEditWindow* window);
    // Whether the change formChanged() announces now belongs to window (always outside one).
    bool formChangeConcerns(const GVEditWindow* window) const;

    void registerAsChild(QString parent);
    void setFieldValue(QString name, QVariant value);
    QVariant getFieldValue(QString name);
    void propSaved();

    // Window flows.
    GVPropWindow* showPropWindow(GVXPropTable* table, int row);
    void bringWindowToFront(GVMainWindow* window);
    void emitRecordSaved();
    void updateVersion();

    // Cursor factories of the unit contract. The caller owns the select cursor.
    virtual GVRefCounter<GVSqlCursor> createSqlCursor();
    virtual GVSqlSelectCursor* createSqlSelectCursor();
    virtual GVRefCounter<GVSqlCursor> createSqlPropCursor();

public slots:
    int initUnit(GVAppWindow* app);
    void onFindWindowCreated(GVFindWindow* fw);

    void setUnitName(const QString& v);
    QString unitName() const;
    void setLabel(const QString& label);
    QString label() const;
    void setTableName(const QString& name);
    QString tableName() const;
    void setDbTable(GVDbTable* v);
    GVDbTable* dbTable() const;
    GVAppWindow* appWindow() const;
    void setUiForm(const QString& v);
    QString uiForm() const;
    void setPropUiForm(const QString& v);
    QString propUiForm() const;
    void setPopupMenu(QMenu* menu, bool showStandardPopupMenu = false);
    QMenu* getPopupMenu() const;
    void setFindWindowDetails(GVUnit::GVDetailsType d);
    GVUnit::GVDetailsType getFindWindowDetails() const;
    void setEditWindow(GVEditWindow* ew);

    // The unit contract, in this order.
    virtual void addFilters(GVFindWindow* fw);
    virtual void addRecordDetails(GVFindWindow* fw);
    virtual bool canSave();
    virtual bool insertToProp(GVXPropTable* table, int row);
    virtual QStringList getWhereClauses() const;
    virtual void addStandardActions();
    virtual bool canDelete(GVFindWindow* fw);
    virtual void showFindWindowAndSelect(QObject* obj, const char* slot, int mode = 0);
    virtual GVFindWindow* showFindWindow(bool select = false, const QString& calledBy = QString(), int mode = 0);
    virtual void showSearchWindow(GVFindWindow* fw);
    virtual void showEditWindow(GVFindWindow* fw = nullptr, int id = -1);
    virtual void showSettingsWindow();
    virtual void onSearch(GVFindWindow* fw);
    virtual void onEditWindowClosed();
    virtual void initSearch();
    virtual GVEditWindow* editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                                    const char* name);
    virtual GVFindWindow* findWindowConstructorCall(QWidget* parent, const char* name, int mode);
    virtual void findWindowInitCall(GVFindWindow* fw);
    virtual bool findWindowPostSetCursor(GVFindWindow* fw, GVSqlSelectCursor* cursor);
    virtual void addSumToolBar(GVFindWindow* fw);

    void addSettingsForm(GVSettingsWindow* window);
    void gotFormChangedSignal(QVariant value = QVariant(0), const QString& text = QString());
    void methodByName(const QString& name);
    GVMainWindow* checkWindowAlreadyOpened(QString winType);
    GVMainWindow* checkSelectFindWindowOpened(QString calledBy);
    void execPopupMenu(int row, int col, const QPoint& pos);

signals:
    void findWindowCreated(GVFindWindow* fw);
    void recordSaved();
    void recordDeleted(int id);
    void beforeShowEditWindow(int id);
    void afterShowEditWindow(int id);
    void formChanged();
    void findWindowReady(GVFindWindow* fw);

protected:
    // The two halves of showFindWindow, for a unit that keeps find windows of more than one kind
    // and finds the open one itself: an open find window brought to the front and announced
    // again (findWindowReady), and a new one built, shown and announced without looking for one.
    GVFindWindow* raiseFindWindow(GVFindWindow* fw);
    GVFindWindow* newFindWindow(bool select, const QString& calledBy, int mode);
    // From now on what is typed in window's forms marks window changed. A unit that keeps
    // several edit windows open calls it for each, once the window is built and loaded.
    void watchFormChanges(GVEditWindow* window);

private slots:
    void onFindWindowClosed();
    void onFieldValueChanged(QVariant value, const QString& name, QDialog* dialog);

private:
    std::unique_ptr<GVUnitPrivate> const d;
};

#endif // GVUNIT_H
