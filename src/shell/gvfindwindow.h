#ifndef GVFINDWINDOW_H
#define GVFINDWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"

#include <memory>
#include <QList>
#include <QMap>
#include <QString>

class GVFindWindowPrivate;
class GVSqlCursor;
class GVSqlRecord;
class GVSqlSelectCursor;
class GVSumToolBar;
class GVToolBarFilter;
class GVUnit;
class GVXDataTable;
class GVXScrollView;
class QSqlRecord;
class QTableWidget;
class QWidget;

// The record list of one unit: a list table over the unit's select cursor, the standard record
// actions, toolbar filters, paging, a details pane, and the selection modes other windows use to
// choose records. It refreshes itself when the application announces a change of its table.
class GVAPPF_EXPORT GVFindWindow : public GVMainWindow
{
    Q_OBJECT
public:
    enum Mode { Browse = 0, ChooseOne = 1, ChooseOnClick = 2, ChooseVisible = 3, SplitSelect = 4 };

    GVFindWindow(QWidget* parent = nullptr, const char* name = nullptr, int mode = 0);
    ~GVFindWindow() override;

    QList<GVToolBarFilter*> getFilters() const;
    void addFilter(GVToolBarFilter* filter);
    QMap<QString, QString> getFields() const;
    int getFindRowsCount() const;
    virtual void setMode(int mode);
    int getMode() const;
    void setSelector(GVXDataTable* selector);
    GVXDataTable* getSelector() const;
    void setCalledBy(const QString& calledBy);
    QString getCalledBy() const;
    QString getSelectorFilter() const;
    void addSumToolBar(GVSumToolBar* sum);
    int getSelectorCurrentId() const;
    void setShowScrollView(bool show);
    bool getShowScrollView() const;
    GVXScrollView* getScrollView() const;
    QWidget* getSplitter() const;
    void updateSearchAction();
    // Current page counted from 0; 0 when the list does not page.
    int getCurrentPage() const;
    void setSplitedSelect(bool on);
    void splitedSelectOn();
    void splitedSelectOff();
    bool getSplitedSelect() const;
    void splitedRewrite(int id, int row);
    QTableWidget* getSplitedTable() const;
    void setDefaultCriteriaSet();
    bool getCanDelete() const;

public slots:
    void init();
    void init(const QString& uiFname);
    void init(const QString& uiFname, const QString& jFname);
    void init(const QString& uiFname, const QString& jFname, bool showScrollView);
    virtual void initPrivate();
    void addColumn(const QString& fieldName, const QString& label = QString(), int width = 20);
    void addField(const QString& fieldName, const QString& label = QString(), int show_find = 0,
                  bool hidden = false, int width = 20, bool hidden2 = false);
    virtual void refresh();
    void searchColumn(const QString& label);
    void sortColumn(const QString& field);
    void setFindInFieldFilter();
    void setFindStringInFieldFilter(QString filterString);
    void setSelectionMulti();
    void onSplittedOKActivated();
    GVSqlRecord* getSelectedRecord();
    int getSelectedId(int* topRow = nullptr);
    QList<int> getSelectedIds(int idColumn = 0);
    int getSelectedIdsNum(int idColumn = 0);
    GVSqlSelectCursor* sqlCursor();
    void setSqlCursor(GVSqlSelectCursor* cursor);
    void setUnit(GVUnit* unit);
    GVUnit* unit() const;
    virtual void addStandardActions();
    virtual void newObject();
    virtual void editObject();
    void dataChanged(const QString& tableName);
    // Runs a refresh that was asked for while the transaction was open.
    void transactionFinished(bool committed);
    void close();
    void emitSelectorRowIdByUser(int selectorsRowId = -100);
    void setCanDelete(bool canDelete = true, QString errorLab = tr("BLAD !"),
                      QString errorStr = tr("Nie mozna usunac wybranej pozycji!"));
    QString getFilterSetByUser() const;
    void setSelection(int id);
    // Selects a record just saved when the list has it among its loaded rows; a long list is
    // not read on for it, and the record stays current in its edit window all the same.
    void selectSavedRecord(int id);
    // The record id of the list's table is being saved in the open transaction: once that is
    // committed, the change the save announces is mended in the list by reading that record back
    // alone, not the whole list.
    void recordSaved(int id);
    void onDestroy() override;
    virtual void deleteObject();
    void onSearch();
    void currentRecordChanged(QSqlRecord* record);
    void rowDoubleClicked();
    void rowClicked();
    void changePage();
    void onSelectionChanged();
    virtual void refreshClicked();
    void multiSelect();

signals:
    void findWindowCreated(GVFindWindow* fw);
    void currentChanged(GVFindWindow* fw, int id);
    void currentRecordSelected(int id);
    void beforeRecordDelete(int id);
    void recordDeleted();
    void recordDeleted2(int id_emit);
    void selectorFilterSignal(QString filter);
    void selectorFilled(GVXDataTable* selector);
    void search(GVFindWindow* fw);
    void multiSelected(GVXDataTable* selector);
    void splitSelected(GVXDataTable* selector, const QList<int> ids);

protected:
    void closeCleanup() override;

private:
    bool checkAccess(const QString& action);
    QString joinedFilters(QVariantList* values = nullptr) const;
    void applyFilter(const QString& filter, const QVariantList& values = QVariantList());
    void selectId(int id, bool loadedOnly);
    void applyDefaultCriteriaSet();
    // Tells every list of the deleted record's table, and broadcasts the change of each table the
    // delete took rows from; true when this window's own list takes the record out.
    bool announceDelete(GVSqlCursor* cursor, int id);
    bool takeDeleted(const QString& table, int id);

    std::unique_ptr<GVFindWindowPrivate> const d;
};

#endif // GVFINDWINDOW_H
