#include "gvxproptableblank.h"

#include "gvdatetableitem.h"
#include "gvpropcolumn.h"
#include "gvpropcolumnlist.h"
#include "gvwidgetregistry.h"
#include "qcurrencytableitem.h"

#include <QMouseEvent>

GV_REGISTER_WIDGET(GVXPropTableBlank)

GVXPropTableBlank::GVXPropTableBlank(QWidget* parent, const char* name) : GVXPropTableEx(parent, name)
{
    GVXPropTableBlank::init();
}

GVXPropTableBlank::GVXPropTableBlank(GVRefCounter<GVSqlCursor> cursor, bool flag, QWidget* parent, const char* name)
    : GVXPropTableEx(cursor, flag, parent, name)
{
    GVXPropTableBlank::init();
}

GVXPropTableBlank::~GVXPropTableBlank() = default;

void GVXPropTableBlank::init()
{
    connect(this, &GVXTableBase::valueChanged, this, &GVXPropTableBlank::onBlankValueChanged);
}

bool GVXPropTableBlank::checkBlankRow() const
{
    const int last = numRows() - 1;
    if (last < 0)
        return false;
    for (int c = 0; c < numCols(); ++c) {
        // An amount cell nobody typed into shows 0,00.
        if (auto* amount = dynamic_cast<QCurrencyTableItem*>(gvItem(last, c)); amount && amount->getValue() == 0.0)
            continue;
        // A new row's date cell shows the working date.
        if (dynamic_cast<GVDateTableItem*>(gvItem(last, c)))
            continue;
        const QString t = text(last, c);
        if (!t.isEmpty() && t != QLatin1String("-1") && t != QLatin1String("-2"))
            return false;
    }
    return true;
}

void GVXPropTableBlank::addBlankRow()
{
    if (!checkBlankRow())
        addNewRow();
}

void GVXPropTableBlank::refresh()
{
    GVXPropTableEx::refresh();
    addBlankRow();
}

void GVXPropTableBlank::onBlankValueChanged(int, int)
{
    addBlankRow();
    performAdjustColumns(getAdjustColumns());
}

void GVXPropTableBlank::removeRow(int row)
{
    if (row != numRows() - 1)
        GVXPropTableEx::removeRow(row);
    performAdjustColumns(getAdjustColumns());
}

QPalette GVXPropTableBlank::cellPalette(int row, int col, const QPalette& given) const
{
    if (row != numRows() - 1)
        return GVXPropTableEx::cellPalette(row, col, given);
    QPalette marked(given);
    marked.setColor(QPalette::Window, QColor(255, 0, 0));
    marked.setColor(QPalette::WindowText, QColor(255, 0, 0));
    // Cells fill with Base: a light red there shows the row, and the typed text stays readable.
    marked.setColor(QPalette::Base, QColor(255, 215, 215));
    return marked;
}

bool GVXPropTableBlank::canSave()
{
    for (GVPropColumn* col : getColumnList()) {
        if (!col->isForeign())
            continue;
        for (int r = 0; r < numRows() - 1; ++r) {
            if (text(r, col->index()).trimmed().toInt() < 1) {
                showInvalidDataWarning();
                return false;
            }
        }
    }
    return true;
}

bool GVXPropTableBlank::saveData()
{
    // The blank row holds nothing to save, whatever its date and amount cells show.
    const int rows = dRows();
    dRows() = qMin(rows, numRows()) - (checkBlankRow() ? 1 : 0);
    const bool saved = GVXPropTableEx::saveData();
    dRows() = rows;
    return saved;
}

void GVXPropTableBlank::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        editCell(currentRow(), currentColumn());
    else if (event->button() == Qt::RightButton)
        editPropPosition();
    GVXPropTableEx::mousePressEvent(event);
}

void GVXPropTableBlank::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
