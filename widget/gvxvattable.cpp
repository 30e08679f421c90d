/*
 * Grid of net, VAT and gross amounts with one row for each VAT rate and a totals row last, loaded
 * from and saved to the records of one document. An edit reaches recalculate through the table's
 * valueChanged signal; it derives the other two amounts from the edited one, then renewSummary
 * adds up the columns and emits sumChanged. The cell texts are the only store of the amounts, read
 * by amount and written by writeAmount. While recalculate works, the flag updating makes nested
 * calls return at once. The document id must be set before fillTable or save, as both pick their
 * records by it.
 */
#include "gvxvattable.h"

#include "gvamounttext.h"
#include "gvappwindow.h"
#include "gvdeferredboxes.h"
#include "gvtransactionguard.h"
#include "gvwaitlimit.h"
#include "gvwidgetregistry.h"
#include "gvxheldwrite.h"
#include "gvxtablebase.h"
#include "qcurrencytableitem.h"

#include <QHBoxLayout>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

GV_REGISTER_WIDGET(GVXVatTable)

namespace {
// The first four follow the order of the constructor's SELECT, which uses these numbers both as
// query positions and as table columns. Reordering one means reordering the other.
enum Column { ColId, ColRate, ColName, ColDescription, ColNet, ColVat, ColGross, ColumnCount };

const QString kRateTable = QStringLiteral("GV_VAT_RATE");
const QString kControlTable = QStringLiteral("GV_CALCULATE_CONTROL");

QString numberText(double v)
{
    // Fixed notation with two decimals and a point, whatever the locale: 1234.5 gives "1234.50".
    return QStringLiteral("%1").arg(v, 0, 'f', 2);
}

QTableWidgetItem* plainItem(const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

QCurrencyTableItem* amountItem(GVXTableBase* table, bool editable, const QColor& color, bool focus)
{
    auto* it = new QCurrencyTableItem(table, GVXTableItem::OnTyping, editable, color, focus, 2);
    // A cell the user may not change opens no editor at all, so no commit can overwrite it.
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}
} // namespace

struct GVXVatTable::Private
{
    QHBoxLayout* layout = nullptr;
    GVXTableBase* table = nullptr;
    // Stays -1 until setDocumentId is called.
    int documentId = -1;
};

// ---- amount texts ----

double GVXVatTable::getCurrency(QString s)
{
    return GVAmountText::getCurrency(s);
}

QString GVXVatTable::textFromCurrency(QString s)
{
    return GVAmountText::textFromCurrency(s);
}

QString GVXVatTable::currency(QString s)
{
    return GVAmountText::currency(s);
}

QString GVXVatTable::currency2(QString s)
{
    return GVAmountText::currency2(s);
}

// ---- the widget ----

GVXVatTable::GVXVatTable(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->table = new GVXTableBase(this, "cbox");
    d->table->setNumCols(ColumnCount);
    // The hidden columns are still needed: the id links a row to its database record and the rate
    // feeds the calculation.
    d->table->hideColumn(ColId);
    d->table->hideColumn(ColRate);
    d->table->hideColumn(ColName);
    d->table->setColumnWidth(ColDescription, 200);
    d->table->setColumnWidth(ColNet, 160);
    d->table->setColumnWidth(ColVat, 160);
    d->table->setColumnWidth(ColGross, 160);
    d->table->setHorizontalHeaderLabels({QString(), QString(), QString(), tr("STAWKA VAT"), tr("NETTO"),
                                         tr("VAT"), tr("BRUTTO")});
    d->layout->addWidget(d->table, 1);

    // Inside the form designer there is no database to read the rates from.
    if (GVAppWindow::get()) {
        QSqlQuery q;
        if (q.exec(QStringLiteral("SELECT ") + kRateTable + QStringLiteral(".ID,") + kRateTable
                   + QStringLiteral(".RATE,") + kRateTable + QStringLiteral(".NAME,") + kRateTable
                   + QStringLiteral(".DESCRIPTION FROM ") + kRateTable)) {
            while (q.next()) {
                const int row = d->table->numRows();
                d->table->setNumRows(row + 1);
                for (int c = ColId; c <= ColDescription; ++c)
                    d->table->setItem(row, c, plainItem(q.value(c).toString()));
                // With a zero rate no net amount can be worked back from the VAT, so that cell is
                // closed to the user.
                const bool taxed = q.value(ColRate).toDouble() != 0.0;
                d->table->setItem(row, ColNet, amountItem(d->table, true, QColor(0, 0, 0), true));
                d->table->setItem(row, ColVat, amountItem(d->table, taxed, QColor(0, 0, 0), true));
                d->table->setItem(row, ColGross, amountItem(d->table, true, QColor(0, 0, 0), true));
            }
        } else {
            GV_TRACE(QStringLiteral("VAT rates not read: ") + q.lastError().text());
        }
    }
    // The table reports the cell the user finished editing; the current cell may have moved on.
    connect(d->table, &GVXTableBase::valueChanged, this, &GVXVatTable::recalculate);

    // The totals row has to stay last, because the other methods take numRows() - 1 as the number
    // of rate rows. If no rates were read, it is the only row.
    const int sum = d->table->numRows();
    d->table->setNumRows(sum + 1);
    for (int c = ColId; c < ColDescription; ++c)
        d->table->setItem(sum, c, plainItem(QString()));
    d->table->setItem(sum, ColDescription, plainItem(tr("Podsumowanie")));
    for (int c = ColNet; c <= ColGross; ++c)
        d->table->setItem(sum, c, amountItem(d->table, false, QColor(255, 0, 0), false));
}

GVXVatTable::~GVXVatTable() = default;

GVXTableBase* GVXVatTable::getPrivateTable() const
{
    return d->table;
}

void GVXVatTable::setDocumentId(int id)
{
    d->documentId = id;
}

int GVXVatTable::documentId() const
{
    return d->documentId;
}

double GVXVatTable::amount(int row, int col) const
{
    return getCurrency(d->table->text(row, col));
}

void GVXVatTable::writeAmount(int row, int col, double value)
{
    // The cell formats again what it is given: two passes give the full grouping.
    d->table->setText(row, col, currency(numberText(value)));
}

void GVXVatTable::recalculateSum()
{
    // With no current cell both numbers are -1, and only the totals are renewed.
    recalculate(d->table->currentRow(), d->table->currentColumn());
}

// Returns false when the call is ignored: during an update of its own, for a column that holds no
// amount, or for the totals row. A negative row or column skips the calculation but still renews
// the totals and returns true.
bool GVXVatTable::recalculate(int row, int col)
{
    if (updating)
        return false;
    const int rateRows = d->table->numRows() - 1;
    if (row >= 0 && col >= 0) {
        if (col < ColNet || col > ColGross || row >= rateRows)
            return false;
        updating = true;
        const double rate = d->table->text(row, ColRate).toDouble();
        if (col == ColNet) {
            // Net is the base: at a rate of 0.22, 100 gives VAT 22 and gross 122. The edited cell
            // itself is not written again.
            const double net = GVAppWindow::round(amount(row, ColNet));
            const double vat = GVAppWindow::round(rate * net);
            const double gross = GVAppWindow::round(net + vat);
            writeAmount(row, ColGross, gross);
            writeAmount(row, ColVat, vat);
        } else if (col == ColVat) {
            const double vat = GVAppWindow::round(amount(row, ColVat));
            // Works back from the VAT: 22 / 0.22 gives net 100 and gross 122. A zero rate would
            // divide by zero, so net becomes 0 there and gross equals the VAT.
            const double net = rate == 0.0 ? 0.0 : GVAppWindow::round(vat / rate);
            const double gross = GVAppWindow::round(net + vat);
            writeAmount(row, ColGross, gross);
            writeAmount(row, ColNet, net);
        } else {
            const double gross = GVAppWindow::round(amount(row, ColGross));
            const double net = GVAppWindow::round(gross / (rate + 1));
            // At 0.22 a gross of 122 gives net 122 / 1.22 = 100 and VAT 22. The VAT is the
            // remainder and not rate times net, so that net and VAT add up to the gross the user
            // typed even after rounding.
            const double vat = GVAppWindow::round(gross - net);
            writeAmount(row, ColNet, net);
            writeAmount(row, ColVat, vat);
        }
    }
    // Raised here as well, for calls that skipped the calculation above. It drops only after
    // renewSummary, so a receiver of sumChanged that calls recalculate meanwhile gets false.
    updating = true;
    renewSummary();
    updating = false;
    return true;
}

// Adds up what the cells show, leaving out the last row, which is the total itself. The cells get
// the sums rounded to two decimals, while sumChanged carries them as added, in the order net, VAT,
// gross.
void GVXVatTable::renewSummary()
{
    const int last = d->table->numRows() - 1;
    if (last < 0)
        return;
    double net = 0.0;
    double vat = 0.0;
    double gross = 0.0;
    for (int r = 0; r < last; ++r) {
        net += amount(r, ColNet);
        vat += amount(r, ColVat);
        gross += amount(r, ColGross);
    }
    writeAmount(last, ColGross, gross);
    writeAmount(last, ColVat, vat);
    writeAmount(last, ColNet, net);
    emit sumChanged(net, vat, gross);
}

void GVXVatTable::fillTable()
{
    QSqlQuery q;
    // The loop below reads the columns by position: 2 is the rate id, 3 to 5 are net, VAT and
    // gross.
    q.prepare(QStringLiteral("select ") + kControlTable + QStringLiteral(".ID,") + kControlTable
              + QStringLiteral(".ID_GV_DOCUMENT,") + kControlTable + QStringLiteral(".ID_GV_VAT_RATE,")
              + kControlTable + QStringLiteral(".NET_VALUE,") + kControlTable + QStringLiteral(".VAT_VALUE, ")
              + kControlTable + QStringLiteral(".GROSS_VALUE from ") + kControlTable + QStringLiteral(" WHERE ")
              + kControlTable + QStringLiteral(".ID_GV_DOCUMENT=?"));
    q.addBindValue(d->documentId);
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("VAT rows not read: ") + q.lastError().text());
        return;
    }
    const int rateRows = d->table->numRows() - 1;
    while (q.next()) {
        const int rateId = q.value(2).toInt();
        for (int r = 0; r < rateRows; ++r) {
            // Matched by the hidden id, so the order of the records does not matter. A record
            // whose rate is not in the table is passed over.
            if (d->table->text(r, ColId).toInt() != rateId)
                continue;
            writeAmount(r, ColNet, GVAppWindow::round(q.value(3).toDouble()));
            writeAmount(r, ColVat, GVAppWindow::round(q.value(4).toDouble()));
            writeAmount(r, ColGross, GVAppWindow::round(q.value(5).toDouble()));
            break;
        }
    }
    // Loaded rows change the sums whatever cell is current.
    if (!recalculate(d->table->currentRow(), d->table->currentColumn()))
        renewSummary();
}

// Replaces the document's records as a whole: all are deleted, then one is inserted for each rate
// in use. Both steps share one transaction, so a failed insert does not leave the document with
// its old records gone. The result is true only if the commit succeeds.
bool GVXVatTable::save()
{
    // Told once the table's own transaction is rolled back.
    GVDeferredBoxes tellAfterwards;
    // Declared after tellAfterwards because locals are destroyed in reverse order: the transaction
    // ends first, and no message box keeps it open while waiting for the user.
    GVTransactionGuard tx;
    // Another program holding the document's rows is told in the limit's words; any other
    // refusal goes unsaid, to the transaction that is rolled back.
    const auto failed = [this, &tx](const QSqlQuery& q) {
        // The lambda returns false so that a failing step can report the error and leave save in
        // one statement.
        const bool held = GVXHeldWrite::told(this, q.lastError(), tr("Zapisywanie"));
        tx.fail(held ? GVWaitLimit::text() : q.lastError().text());
        return false;
    };
    QSqlQuery del;
    del.prepare(QStringLiteral("Delete from ") + kControlTable + QStringLiteral(" WHERE ") + kControlTable
                + QStringLiteral(".ID_GV_DOCUMENT=?"));
    del.addBindValue(d->documentId);
    if (!del.exec())
        return failed(del);
    const QString insert = QStringLiteral("INSERT INTO ") + kControlTable + QStringLiteral(" (") + kControlTable
        + QStringLiteral(".ID_GV_DOCUMENT,") + kControlTable + QStringLiteral(".ID_GV_VAT_RATE,") + kControlTable
        + QStringLiteral(".NET_VALUE,") + kControlTable + QStringLiteral(".VAT_VALUE,") + kControlTable
        + QStringLiteral(".GROSS_VALUE) VALUES (?,?,?,?,?)");
    const int rateRows = d->table->numRows() - 1;
    for (int r = 0; r < rateRows; ++r) {
        const double net = amount(r, ColNet);
        const double vat = amount(r, ColVat);
        const double gross = amount(r, ColGross);
        // Skipped only when all three are zero. A zero-rate row with net 100, VAT 0 and gross 100
        // is still stored, while a row emptied by the user simply has no record after the delete
        // above.
        if (net == 0.0 && vat == 0.0 && gross == 0.0)
            continue;
        QSqlQuery ins;
        ins.prepare(insert);
        ins.addBindValue(d->documentId);
        ins.addBindValue(d->table->text(r, ColId).toInt());
        // Amounts travel as locale-free number texts with two decimals, as the columns hold them.
        ins.addBindValue(numberText(GVAppWindow::round(net)));
        ins.addBindValue(numberText(GVAppWindow::round(vat)));
        ins.addBindValue(numberText(GVAppWindow::round(gross)));
        if (!ins.exec())
            return failed(ins);
    }
    return tx.commit();
}
