/*
 * Holds one attribute row whose tick drives everything: setOn and clicks both end in setData,
 * which compares the state before and after the write and hands a real change to stateChange. That
 * step may ask for confirmation in edit mode, then reports the row to the owning view through
 * valueChanged.
 */
#include "gvxattrviewcheckitem.h"

#include "gvmessagebox.h"
#include "gvxattrview.h"

#include <QCoreApplication>

struct GVXAttrViewCheckItem::Private
{
    int id;
    bool editMode = false;
};

GVXAttrViewCheckItem::GVXAttrViewCheckItem(QTreeWidgetItem* parent, int id, const QString& text)
    : QTreeWidgetItem(parent)
    , d(std::make_unique<Private>())
{
    d->id = id;
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setText(0, text);
    // Set through the base: the initial state is no change to report.
    QTreeWidgetItem::setData(0, Qt::CheckStateRole, Qt::Unchecked);
}

GVXAttrViewCheckItem::~GVXAttrViewCheckItem() = default;

bool GVXAttrViewCheckItem::operator<(const QTreeWidgetItem& other) const
{
    return GVXAttrView::lessByText(this, &other);
}

int GVXAttrViewCheckItem::getId() const
{
    return d->id;
}

void GVXAttrViewCheckItem::setEditMode(bool on)
{
    d->editMode = on;
}

bool GVXAttrViewCheckItem::editMode() const
{
    return d->editMode;
}

bool GVXAttrViewCheckItem::isOn() const
{
    return checkState(0) == Qt::Checked;
}

void GVXAttrViewCheckItem::setOn(bool on)
{
    setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void GVXAttrViewCheckItem::setData(int column, int role, const QVariant& value)
{
    if (column != 0 || role != Qt::CheckStateRole) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    // Comparing before and after keeps a write of the same state silent; a partially checked state
    // counts as off.
    const bool was = isOn();
    QTreeWidgetItem::setData(column, role, value);
    const bool now = isOn();
    if (was != now)
        stateChange(now);
}

void GVXAttrViewCheckItem::stateChange(bool on)
{
    // A refused removal re-enters setData through setOn(true): off to on is a change, so
    // stateChange(true) makes the one report, and the return prevents a second.
    if (d->editMode && !on && !ask()) {
        // Ticking again reports the item to the view through its own state change.
        setOn(true);
        return;
    }
    if (GVXAttrView* v = view())
        v->valueChanged(this);
}

bool GVXAttrViewCheckItem::ask()
{
    const int answer = GVMessageBox::question(
        nullptr, QCoreApplication::translate("GVXAttrViewCheckItem", "Cechy"),
        QCoreApplication::translate("GVXAttrViewCheckItem", "Czy napewno chcesz usunąć przyporządkowanie tej cechy?"),
        QStringList() << QCoreApplication::translate("GVXAttrViewCheckItem", "&Tak")
                      << QCoreApplication::translate("GVXAttrViewCheckItem", "&Nie"),
        -1, 1);
    // Only answer 0, the place of the first button, agrees to the removal; any other result
    // restores the tick.
    return answer == 0;
}

GVXAttrView* GVXAttrViewCheckItem::view() const
{
    // Null while the row is in no tree or in another kind of tree; stateChange then reports
    // nothing.
    return qobject_cast<GVXAttrView*>(treeWidget());
}
