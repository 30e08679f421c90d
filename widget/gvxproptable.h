#ifndef GVXPROPTABLE_H
#define GVXPROPTABLE_H

#include "gvglobal.h"
#include "gvrefcounter.h"
#include "gvsqlcursor.h"
#include "gvxtablebase.h"

#include <memory>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <QVariant>

class GVAppWindow;
class GVDbField;
class GVUnit;
class GVXTableItem;

// The editable grid of the child rows of one parent record: the rows of a unit's table whose
// foreign-key column holds the parent's id, one column per field, each cell typed by the field's
// SQL type. Additions, edits and removals are written back by saveData() when the parent is saved,
// inside the parent's transaction.
class GVAPPF_EXPORT GVXPropTable : public GVXTableBase
{
    Q_OBJECT
    Q_PROPERTY(QString unitName READ unitName WRITE setUnitName)
    Q_PROPERTY(bool allowEdit READ allowEdit WRITE setAllowEdit)
    Q_PROPERTY(bool allowInsert READ allowInsert WRITE setAllowInsert)
    Q_PROPERTY(bool allowDelete READ allowDelete WRITE setAllowDelete)
    Q_PROPERTY(bool autoUpdate READ getAutoUpdate WRITE setAutoUpdate)
    Q_PROPERTY(QString foreignFieldName READ foreignFieldName WRITE setForeignFieldName)
public:
    explicit GVXPropTable(QWidget* parent = nullptr, const char* name = nullptr);
    GVXPropTable(GVRefCounter<GVSqlCursor> cursor, bool, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXPropTable() override;

    void setAutoUpdate(bool on);
    bool getAutoUpdate() const;
    void setItemsAsNew();
    void clearProp();
    void doGetFromList();
    void removeSelectedRows();

    QString text(int row, int col) const override;
    // Date and amount cells take a text as their value, so a value written by text (a property
    // window) is the one that is saved and shown grouped.
    void setText(int row, int col, const QString& text) override;

    // The record-state map: record id to 1 (loaded), -1 (to insert), -2 (to delete).
    const QMap<int, int>& recordStates() const { return m_states; }
    // The record id of a row: the integer in its first cell (0 when empty).
    int rowKey(int row) const;

    using QWidget::setCursor;

public slots:
    virtual void refresh();
    virtual void refreshColumns();
    void setCursor();
    virtual void setCursor(GVRefCounter<GVSqlCursor> curs);
    void addColumn(const QString& fieldName);
    void addColumn(const QString& fieldName, const QString& label);
    void addColumn(const QString& fieldName, const QString& label, int width);
    virtual void addColumn(const QString& fieldName, const QString& label, int width, const QIcon& iconset);
    virtual void autoColumns();
    // Writes deletions, updates and insertions; false when a row was refused or a statement failed
    // (the transaction then rolls back and the grid keeps the user's rows).
    virtual bool saveData();
    virtual void addNewRow();
    virtual void delRow(int a);
    void setForeignId(int id);
    void setAppWin(GVAppWindow* app);
    QVariant cellValue(int row, QString fieldName);
    void setCellValue(int row, QString fieldName, QVariant val);
    GVXTableItem* cellItem(int row, const QString& fieldName);
    double columnSum(QString fieldName);
    virtual void setUnitName(const QString& txt);
    QString unitName() const;
    void setForeignFieldName(const QString& f_name) const;
    QString foreignFieldName() const;
    void setAllowEdit(bool edit) const;
    bool allowEdit() const;
    void setAllowInsert(bool insert) const;
    bool allowInsert() const;
    void setAllowDelete(bool del) const;
    bool allowDelete() const;
    QStringList fields() const;
    void sortColumn(int col, bool ascending = true, bool wholeRows = true) override;
    virtual void editPropPosition();

signals:
    void getFromList(int row, int col, GVXPropTable* table);
    void rowsDeleted();
    void beforeRefresh();
    void refreshed();
    void deleteRow(GVXPropTable* table, int row, bool* flag);

protected slots:
    void onDeleteRowDummy(GVXPropTable* table, int row, bool* flag);

private slots:
    void onTransactionFinished(bool committed);

protected:
    virtual void init();
    void keyPressEvent(QKeyEvent* e) override;

    int& dForeignId();
    QString& dForeignField();
    QString& dForeignSid();
    GVRefCounter<GVSqlCursor>& dCursor();
    int& dRows();
    QString& dUnitName();
    void clearFlds();
    int rowFromFieldName(const QString& name) const;

    // The unit named by unitName, after making the stored application window the process-wide one.
    GVUnit* lookupUnit() const;
    // The field of the unit's table behind a column, null when the table lacks it.
    GVDbField* columnField(GVUnit* unit, int col) const;
    // The cell of the field's type for a loaded or added row; null means a plain text cell.
    GVXTableItem* createCellItem(GVDbField* field);
    // Keeps what a row just added shows (empty texts, the working date, a zero amount): a save
    // tells a row the user filled in from one he left as it came.
    void rememberAddedRow(int row);
    // Whether the user has put nothing into the row: each cell is empty or still shows what it
    // showed when the row was added. Such a row is no record and is not written.
    bool rowLeftEmpty(int row) const;
    // A column that shows what another column refers to (a field of the referenced record): it
    // follows that column and is nothing the user entered.
    virtual bool isDerivedColumn(int col) const;
    // A row the save refused: its cell of the field the refusal names (else of the current column)
    // becomes current, so that what the user types after the box goes into it.
    void showRefusedCell(int row, GVDbField* field);
    // The first column of row whose cell names a record that is gone, among the cells that name
    // another record than the row named when read (changed(col)); -1 when none. A record a row
    // named when read stays while the row names it (the database refuses deleting it), or was
    // lost before the database checked and stays as it is.
    int goneRecordColumn(int row, const std::function<bool(int)>& changed) const;
    // What the user is told when the record the cell names is gone.
    QString goneRecordText(int row, int col) const;

    QMap<int, int> m_states;
    // Loaded rows as they came from the database: untouched rows are not written again.
    QHash<int, QStringList> m_loaded;

private:
    QString cellValueText(int row, int col, GVDbField* field) const;
    // The values a row would be written with, to tell edited rows from untouched ones.
    QStringList rowSignature(int row, const QList<GVDbField*>& colFields) const;
    void applyAfterSave(bool joined, bool reload, const QHash<int, QStringList>& written);
    void finishSave(bool reload, const QHash<int, QStringList>& written);
    void trackEdits();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXPROPTABLE_H
