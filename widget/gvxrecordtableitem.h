#ifndef GVXRECORDTABLEITEM_H
#define GVXRECORDTABLEITEM_H

#include "gvxtableitem.h"

#include <memory>

// A cell that holds a record id and shows that record's text, as the picker of the record's unit
// lists it. The kinds differ only in the picker they edit with.
class GVAPPF_EXPORT GVXRecordTableItem : public GVXTableItem
{
public:
    ~GVXRecordTableItem() override;

    void setField(const QString& field);
    void setTableName(const QString& tableName);
    void setUnitName(const QString& unitName);

    QString text() const override;
    void setText(const QString& text) override;
    QWidget* createEditor() const override;

    // The picker for this cell: in the table's viewport, or without a parent.
    virtual QWidget* performCreateEditor(bool inTable) const = 0;
    // What the cell paints.
    QString displayText() const;
    // The table of the records the cell names, and the record it names (-1 none).
    QString tableName() const;
    int id() const;

protected:
    GVXRecordTableItem(GVXTableBase* table, EditType et);

    QString field() const;
    QString unitName() const;
    // The statement the cell's picker lists its rows with: the cell shows the text its picker
    // would show for the cell's id.
    virtual QString lookupQuery() const = 0;
    // Takes a choice made in the picker without looking its text up again.
    void takeChoice(const QString& display, int id);
    // A choice the user made in the cell's editor (id -1: none). The cell takes it when the editor
    // closes even if the record has left the editor's list by then, so that the save refuses it.
    static void noteChoice(QWidget* editor, int id, const QString& display);
    // Takes what the editor names when it closes. An editor naming none the user did not choose
    // there (the record it was opened on, or the one chosen, is gone from its list) leaves the cell
    // the record the user had: only the user empties a cell.
    void takeFromEditor(const QWidget* editor, int id, const QString& display);
    void copyFrom(const GVXRecordTableItem& other);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXRECORDTABLEITEM_H
