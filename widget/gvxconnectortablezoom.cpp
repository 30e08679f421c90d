/*
 * Copies cells of the director table's selected row into text editors, one editor per column.
 * actorAdd files each editor under the column number taken from its object name, and
 * onTableASelectionChanged fills all filed editors. Both add methods end with that fill, which
 * does nothing while there is no director, so director and actors may arrive in either order.
 */
#include "gvxconnectortablezoom.h"

#include "gvwidgetregistry.h"
#include "gvxproptableex.h"

#include <QTextEdit>

GV_REGISTER_WIDGET(GVXConnectorTableZoom)

GVXConnectorTableZoom::GVXConnectorTableZoom(QWidget* parent, const char* name) : GVXConnector(parent, name)
{
}

GVXConnectorTableZoom::~GVXConnectorTableZoom() = default;

void GVXConnectorTableZoom::directorAdd(QWidget* widget)
{
    directorTable = qobject_cast<GVXPropTableEx*>(widget);
    if (!directorTable) {
        GV_TRACE(QStringLiteral("GVXConnectorTableZoom: the director is no GVXPropTableEx: ") + widget->objectName());
        return;
    }
    connect(directorTable, &QTableWidget::itemSelectionChanged, this,
            &GVXConnectorTableZoom::onTableASelectionChanged, Qt::UniqueConnection);
    // An edited cell changes the text without changing the selection, so the editors need this
    // signal as well.
    connect(directorTable, &GVXTableBase::valueChanged, this, &GVXConnectorTableZoom::onValueChangedDummy,
            Qt::UniqueConnection);
    onTableASelectionChanged();
}

void GVXConnectorTableZoom::actorAdd(QWidget* widget)
{
    // "memo:3" gives column 3. A name without a colon or without a number after it gives 0, the
    // first column. A second actor for the same column replaces the first.
    const int column = widget->objectName().section(QLatin1Char(':'), 1, 1).toInt();
    columnActors[column] = widget;
    onTableASelectionChanged();
}

void GVXConnectorTableZoom::onTableASelectionChanged()
{
    if (!directorTable)
        return;
    const int row = directorTable->getSelectedRow();
    for (auto it = columnActors.cbegin(); it != columnActors.cend(); ++it) {
        const int col = it.key();
        // With no valid row, or a column the table does not have, the editor is emptied instead of
        // keeping the text of the former row.
        const QString text = row >= 0 && row < directorTable->numRows() && col < directorTable->numCols()
                                 ? directorTable->text(row, col)
                                 : QString();
        if (auto* edit = qobject_cast<QTextEdit*>(it.value().data()))
            edit->setPlainText(text);
        else if (it.value())
            GV_TRACE(QStringLiteral("GVXConnectorTableZoom: the actor is no text editor: ") + it.value()->objectName());
    }
}

void GVXConnectorTableZoom::onValueChangedDummy(int, int)
{
    onTableASelectionChanged();
}
