#ifndef GVXTABLEITEM_H
#define GVXTABLEITEM_H

#include "gvglobal.h"

#include <QPalette>
#include <QRect>
#include <QTableWidgetItem>

class GVXTableBase;
class QPainter;
class QWidget;

// A table cell that keeps its own text, opens its own editor and paints itself. The table's
// delegate routes editing and painting here, so typed cells (amounts, dates, texts) can hold a
// value beside the text and edit it with the framework's widgets.
class GVAPPF_EXPORT GVXTableItem : public QTableWidgetItem
{
public:
    enum EditType { Never, OnTyping, WhenCurrent, Always };

    GVXTableItem(GVXTableBase* table, EditType et, const QString& text = QString());
    ~GVXTableItem() override;

    GVXTableBase* table() const { return m_table; }
    EditType editType() const { return m_editType; }
    void setReplaceable(bool b) { m_replaceable = b; }
    bool isReplaceable() const { return m_replaceable; }
    int col() const { return column(); }

    // The stored cell text, whatever editor is open.
    QString cellText() const;
    virtual QString text() const;
    virtual void setText(const QString& text);

    virtual QWidget* createEditor() const;
    virtual void setContentFromEditor(QWidget* w);
    // Paints the cell into r (origin 0,0 is the cell's top left corner).
    virtual void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected);

    QTableWidgetItem* clone() const override;

protected:
    // The open editor of this cell, or null while the cell is not being edited.
    QWidget* openEditor() const;
    // Background and pen as the plain cell paints them.
    static void paintBackground(QPainter* p, const QPalette& pal, const QRect& r, bool selected);

private:
    GVXTableBase* m_table;
    EditType m_editType;
    bool m_replaceable = true;
};

#endif // GVXTABLEITEM_H
