#ifndef GVXVATTABLE_H
#define GVXVATTABLE_H

#include "gvglobal.h"
#include <QString>
#include <QWidget>
#include <memory>

class GVXTableBase;

// VAT summary of one document: a row per VAT rate with net, VAT and gross amounts, the other two
// following from the one typed, and a summary row under them. Also the one place where amount
// texts ("1 234,50") are written and read.
class GVAPPF_EXPORT GVXVatTable : public QWidget
{
    Q_OBJECT
public:
    explicit GVXVatTable(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXVatTable() override;

    GVXTableBase* getPrivateTable() const;
    void setDocumentId(int id);
    int documentId() const;
    void fillTable();
    // Replaces the document's stored rows; false (and a rolled-back or marked transaction) when
    // a statement failed.
    bool save();

    // Amount texts: the value of an amount or number text (0 when it is not a number).
    static double getCurrency(QString s);
    // The number text ("1234.50") of an amount text ("1 234,50").
    static QString textFromCurrency(QString s);
    // Formats an amount text, or a number text on its first of two passes into a cell.
    static QString currency(QString s);
    // Formats a number text as an amount text in one pass.
    static QString currency2(QString s);

public slots:
    void recalculateSum();

signals:
    void sumChanged(double netSum, double vatSum, double grosSum);

private:
    // Derives the row's other amounts from the cell at (row, col) and renews the summary; false
    // when it left the summary alone.
    bool recalculate(int row, int col);
    void renewSummary();
    void writeAmount(int row, int col, double value);
    double amount(int row, int col) const;

    struct Private;
    std::unique_ptr<Private> const d;
    bool updating = false;
};

#endif // GVXVATTABLE_H
