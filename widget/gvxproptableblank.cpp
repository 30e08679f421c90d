#include "gvxproptableblank.h"

#include "gvpropcolumn.h"
#include "gvpropcolumnlist.h"
#include "gvwidgetregistry.h"

#include <QMouseEvent>
#include <QPersistentModelIndex>

GV_REGISTER_WIDGET(GVXPropTableBlank)

struct GVXPropTableBlank::Private
{
    // The newest added row while nobody has typed into it; follows it when rows above go.
    QPersistentModelIndex untouched;
    // What its cells showed when it was added: a value filled in since makes it a row.
    QStringList shownWhenAdded;
};

namespace {
QStringList rowTexts(const GVXPropTableBlank* t, int row)
{
    QStringList texts;
    for (int c = 0; c < t->numCols(); ++c)
        texts << t->text(row, c);
    return texts;
}
} // namespace

GVXPropTableBlank::GVXPropTableBlank(QWidget* parent, const char* name)
    : GVXPropTableEx(parent, name), d(std::make_unique<Private>())
{
    GVXPropTableBlank::init();
}

GVXPropTableBlank::GVXPropTableBlank(GVRefCounter<GVSqlCursor> cursor, bool flag, QWidget* parent, const char* name)
    : GVXPropTableEx(cursor, flag, parent, name), d(std::make_unique<Private>())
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
    // A new row's date and amount cells show the working date and 0,00 until the user types; such
    // a cell still showing what it showed when the row was added is empty too. Once the user has
    // typed into the row, a date or an amount of 0 is his entry like any other.
    const bool fresh = d->untouched.isValid() && d->untouched.row() == last
                       && d->shownWhenAdded.size() == numCols();
    for (int c = 0; c < numCols(); ++c) {
        const QString t = text(last, c);
        if (t.isEmpty() || t == QLatin1String("-1") || t == QLatin1String("-2"))
            continue;
        if (fresh && t == d->shownWhenAdded.at(c))
            continue;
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

void GVXPropTableBlank::addNewRow()
{
    GVXPropTableEx::addNewRow();
    if (numRows() > 0) {
        d->untouched = QPersistentModelIndex(model()->index(numRows() - 1, 0));
        d->shownWhenAdded = rowTexts(this, numRows() - 1);
    }
}

void GVXPropTableBlank::onBlankValueChanged(int row, int)
{
    if (d->untouched.isValid() && d->untouched.row() == row)
        d->untouched = QPersistentModelIndex();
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
