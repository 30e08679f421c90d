#ifndef GVFINDTABLEITEMEX_H
#define GVFINDTABLEITEMEX_H

#include "gvxtableitem.h"

#include <memory>

// A cell that holds a record id and shows that record's text; edited with a find widget that
// offers only its find button.
class GVAPPF_EXPORT GVFindTableItemEx : public GVXTableItem
{
public:
    GVFindTableItemEx(GVXTableBase* table, EditType et);
    ~GVFindTableItemEx() override;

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
    // What the cell paints.
    QString displayText() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVFINDTABLEITEMEX_H
