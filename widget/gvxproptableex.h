#ifndef GVXPROPTABLEEX_H
#define GVXPROPTABLEEX_H

#include "gvglobal.h"
#include "gvxproptable.h"
#include "gvxtableitem.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <memory>

class GVDbField;
class GVPropColumnList;
class GVSqlSelectCursor;
class QSqlRecord;

// The extended property table: the child rows of a record read through the unit's list query, so
// that fields of referenced records show beside the keys, written back row by row: changed rows
// in place, new ones inserted, removed ones deleted. Without a foreign field name it lists every row of the unit's table.
class GVAPPF_EXPORT GVXPropTableEx : public GVXPropTable
{
    Q_OBJECT
    Q_PROPERTY(bool topHeaderVisible READ getTopHeaderVisible WRITE setTopHeaderVisible)
    Q_PROPERTY(bool leftHeaderVisible READ getLeftHeaderVisible WRITE setLeftHeaderVisible)
    Q_PROPERTY(bool semiTransparent READ getSemiTransparent WRITE setSemiTransparent)
    Q_PROPERTY(bool adjustRows READ getAdjustRows WRITE setAdjustRows RESET resetAdjustRows)
    Q_PROPERTY(bool paintFocusVar READ getPaintFocus WRITE setPaintFocus RESET resetPaintFocus)
    Q_PROPERTY(AdjustColumns adjustColumns READ getAdjustColumns WRITE setAdjustColumns)
    Q_PROPERTY(AutoSelectMode autoSelect READ getAutoSelect WRITE setAutoSelect RESET resetAutoSelect)
    Q_PROPERTY(uint autoSelectRowNum READ getAutoSelectRowNum WRITE setAutoSelectRowNum RESET resetAutoSelectRowNum)
    Q_PROPERTY(QString excludeFields READ getExcludeFields WRITE setExcludeFields RESET resetExcludeFields)
    Q_PROPERTY(QString hideFields READ getHideFields WRITE setHideFields RESET resetHideFields)
    Q_PROPERTY(QString fieldsSpecialItems READ getFieldsSpecialItems WRITE setFieldsSpecialItems RESET resetFieldsSpecialItems)
    Q_PROPERTY(QString fieldsIcons READ getFieldsIcons WRITE setFieldsIcons RESET resetFieldsIcons)
public:
    enum AdjustColumns { ADJUST_NONE = 0, ADJUST_MINIMUM = 1, ADJUST_MAXIMUM = 2 };
    Q_ENUM(AdjustColumns)
    enum AutoSelectMode { NONE = 0, FIRST = 1, LAST = 2, NUMBER = 3 };
    Q_ENUM(AutoSelectMode)

    explicit GVXPropTableEx(QWidget* parent = nullptr, const char* name = nullptr);
    GVXPropTableEx(GVSqlSelectCursor* cursor, QWidget* parent = nullptr, const char* name = nullptr);
    GVXPropTableEx(GVRefCounter<GVSqlCursor> cursor, bool flag, QWidget* parent = nullptr,
                   const char* name = nullptr);
    ~GVXPropTableEx() override;

    // Read cursor: a new list cursor of the table's unit, owned by the caller.
    GVSqlSelectCursor* createSqlSelectCursor();
    void setSqlSelectCursor(GVSqlSelectCursor* cursor);
    GVSqlSelectCursor* getSqlSelectCursor() const;

    const GVPropColumnList& getColumnList() const;
    QMap<int, QStringList> getSpecialItems() const;

    QString text(int row, int col) const override;
    GVXTableItem* createSpecialTableItem(int col, GVXTableBase* table, GVXTableItem::EditType type, bool flag);

    QString getExcludeFields() const;
    void setExcludeFields(const QString& text);
    void resetExcludeFields();
    QString getHideFields() const;
    void setHideFields(const QString& text);
    void resetHideFields();
    QString getFieldsSpecialItems() const;
    void setFieldsSpecialItems(const QString& text);
    void resetFieldsSpecialItems();
    QString getFieldsIcons() const;
    void setFieldsIcons(const QString& text);
    void resetFieldsIcons();

    void setTopHeaderVisible(bool visible);
    bool getTopHeaderVisible() const;
    void setLeftHeaderVisible(bool visible);
    bool getLeftHeaderVisible() const;

    void setAdjustColumns(AdjustColumns mode);
    AdjustColumns getAdjustColumns() const;
    void performAdjustColumns(AdjustColumns mode, int = 0);
    void setAdjustRows(bool on);
    bool getAdjustRows() const;
    void resetAdjustRows();
    void performAdjustRows();
    void performAdjustWidth();
    void performAdjustHeight();
    void performAdjustSize();
    void setSemiTransparent(bool on);
    bool getSemiTransparent() const;
    void setPaintFocus(bool on);
    bool getPaintFocus() const;
    void resetPaintFocus();

    // While blind the table paints nothing and sends no selection signals of its own.
    void setBlind(bool on);
    bool getBlind() const;

    int getSelectedRow() const;
    int getSelectedId() const;
    int getIdFromRow(int row) const;
    bool setSelectedRow(int row);
    bool setSelectedId(int id);
    void saveSelection();
    void loadSelection();
    QStringList getSelectedValues(const QString& fieldName) const;
    void setAutoSelect(AutoSelectMode mode);
    AutoSelectMode getAutoSelect() const;
    void resetAutoSelect();
    void setAutoSelectRowNum(uint row);
    uint getAutoSelectRowNum() const;
    void resetAutoSelectRowNum();
    void performAutoSelect();

    // Palette a cell is painted with; tables that mark rows give their own.
    virtual QPalette cellPalette(int row, int col, const QPalette& given) const;

    // A typed cell text already reports itself through setText.
    void commitText(int row, int col, const QString& text) override;

    using GVXPropTable::addColumn;
    using GVXPropTable::setCursor;

public slots:
    void refresh() override;
    virtual void touch();
    void refreshColumns() override;
    void addColumn(const QString& fieldName, const QString& label, int width, const QIcon& iconset) override;
    void addColumn(GVDbField* field);
    void autoColumns() override;
    // Writes the rows of the table as the parent's child rows: changed rows in place, new rows
    // inserted, removed rows deleted; false when a statement failed (nothing is then left half
    // written: the transaction rolls back).
    bool saveData() override;
    void addNewRow() override;
    void setText(int row, int col, const QString& text) override;
    virtual void refreshRow(int row);
    virtual void clearRows();
    virtual bool canSave();
    void setUnitName(const QString& name) override;
    void setCursor(GVRefCounter<GVSqlCursor> curs) override;

signals:
    void selectionChangedRow(int row);
    void selectionChangedId(int id);
    void doubleClickedRow(int row);
    void doubleClickedId(int id);

private slots:
    void onSelectionChanged();
    void onValueChanged(int row, int col);
    void onDoubleClicked(int row, int col);

protected:
    void init() override;
    void resizeEvent(QResizeEvent* event) override;
    // The canSave warning; the blank-row table gives its own check of the same text.
    void showInvalidDataWarning();
    bool isDerivedColumn(int col) const override;

    QString errorMark;
    QString tableLabel;

private:
    void createRowItems(int row, GVUnit* unit);
    void setIconCell(int row, int col, const QString& value);
    void setLoadedCell(int row, int col, GVDbField* field, const QVariant& value);
    void appendUnjoinedRows(const QStringList& names, QList<QVector<QVariant>>* records);
    QString storedValue(int row, int col, QVariant* value) const;
    QStringList storedTexts(int row) const;
    bool fillBuffer(QSqlRecord* buf, int row, const QString& idName, bool update) const;
    int keyColumn(const QString& idName) const;
    void rememberStoredRows();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXPROPTABLEEX_H
