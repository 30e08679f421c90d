#ifndef QCURRENCYTABLEITEM_H
#define QCURRENCYTABLEITEM_H

#include "gvglobal.h"
#include "gvxtableitem.h"

#include <QColor>
#include <QPointer>
#include <memory>

class GVXCurrencyEdit;

// A table cell holding an amount: shown as an amount text (1 234,50), edited in an amount editor.
class GVAPPF_EXPORT QCurrencyTableItem : public GVXTableItem
{
public:
    QCurrencyTableItem(GVXTableBase* table, EditType et, bool editable = true,
                       QColor color = QColor(0, 0, 0), bool focus = false, int precision = 2);
    ~QCurrencyTableItem() override;

    QWidget* createEditor() const override;
    void setContentFromEditor(QWidget* w) override;
    void setText(const QString& t) override;
    QString text() const override;
    void paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected) override;

    double getValue() const;
    void setValue(double v);
    void setCurrencyText(const QString& t);
    QString doubleValueText() const;
    // The editor made last; valid only while the cell is being edited.
    GVXCurrencyEdit* getCurrencyEdit() const;

    // Amount texts: blanks between groups of three digits and a decimal comma.
    static double getCurrency(QString s);
    static QString textFromCurrency(QString s);
    static QString currency(QString s);
    static QString currency2(QString s);

private:
    QString numberText(double v) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // QCURRENCYTABLEITEM_H
