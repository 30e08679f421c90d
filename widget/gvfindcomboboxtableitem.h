#ifndef GVFINDCOMBOBOXTABLEITEM_H
#define GVFINDCOMBOBOXTABLEITEM_H

#include "gvxtableitem.h"

#include <memory>

// A cell that holds a record id and shows that record's text; edited with a read-only find
// combo box without the empty row, so its choice is always a listed record.
class GVAPPF_EXPORT GVFindComboBoxTableItem : public GVXTableItem
{
public:
    GVFindComboBoxTableItem(GVXTableBase* table, EditType et);
    ~GVFindComboBoxTableItem() override;

    void setField(const QString& field);
    void setTableName(const QString& tableName);
    void setUnitName(const QString& unitName);

    QString text() const override;
    void setText(const QString& text) override;
    QWidget* createEditor() const override;
    void setContentFromEditor(QWidget* w) override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;
    QTableWidgetItem* clone() const override;

    QWidget* performCreateEditor(bool inTable) const;
    QString displayText() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVFINDCOMBOBOXTABLEITEM_H
