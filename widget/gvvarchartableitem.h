#ifndef GVVARCHARTABLEITEM_H
#define GVVARCHARTABLEITEM_H

#include "gvglobal.h"
#include "gvxtableitem.h"

#include <QObject>
#include <QPointer>
#include <memory>

class GVXLineEdit;

// A table cell holding a text, edited in a line edit with the cell's alignment. Blanks at both
// ends are kept.
class GVAPPF_EXPORT GVVarCharTableItem : public QObject, public GVXTableItem
{
    Q_OBJECT
public:
    GVVarCharTableItem(GVXTableBase* table, EditType et, bool editable = true,
                       int alignment = Qt::AlignLeft | Qt::AlignVCenter);
    ~GVVarCharTableItem() override;

    QWidget* createEditor() const override;
    void setContentFromEditor(QWidget* w) override;
    void setText(const QString& t) override;
    // The open editor's text while the cell is edited, else the cell text.
    QString text() const override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVVARCHARTABLEITEM_H
