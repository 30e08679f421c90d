/*
 * Adds a page of child rows to the edit windows of a parent unit. initUnit() listens for new edit
 * windows, and addPropForm() picks those of the parent unit and builds a GVPropForm for them. The
 * parent's own field values are reached by looking the unit up by name. Parent name and join field
 * must both be set before such a window opens, otherwise it gets no page.
 */
#include "gvpropunit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvpropform.h"
#include "gvxproptable.h"

#include <QDialog>
#include <QPointer>

class GVPropUnitPrivate
{
public:
    QString parentUnitName;
    // Not deleted here; its SQL name becomes the foreign field name of the form.
    GVDbField* joinField = nullptr;
    QPointer<GVXPropTable> prop;
};

GVPropUnit::GVPropUnit() : GVUnit(), d(std::make_unique<GVPropUnitPrivate>())
{
    setIsProp(true);
}

GVPropUnit::~GVPropUnit() = default;

int GVPropUnit::initUnit(GVAppWindow* app, bool addForm)
{
    GVUnit::initUnit(app);
    // Unique, because a second connection would give an edit window two pages.
    if (addForm && app)
        connect(app, &GVAppWindow::createEditWindow, this, &GVPropUnit::addPropForm, Qt::UniqueConnection);
    return 0;
}

GVXPropTable* GVPropUnit::getProp()
{
    return d->prop;
}

void GVPropUnit::setProp(GVXPropTable* p)
{
    d->prop = p;
}

QString GVPropUnit::parentUnitName() const
{
    return d->parentUnitName;
}

void GVPropUnit::setParentUnitName(const QString& v)
{
    d->parentUnitName = v;
    registerAsChild(v);
}

GVDbField* GVPropUnit::joinField() const
{
    return d->joinField;
}

void GVPropUnit::setJoinField(GVDbField* v)
{
    d->joinField = v;
}

QVariant GVPropUnit::getParentFieldValue(QString name)
{
    GVUnit* parent = GVAppWindow::getUnit(d->parentUnitName);
    // An unknown parent yields the number 0, not an invalid variant.
    return parent ? parent->getFieldValue(name) : QVariant(0);
}

void GVPropUnit::setParentFieldValue(QString name, QVariant value)
{
    if (GVUnit* parent = GVAppWindow::getUnit(d->parentUnitName))
        parent->setFieldValue(name, value);
}

void GVPropUnit::addPropForm(GVEditWindow* ew)
{
    // The signal also arrives for edit windows of other units.
    if (!ew || ew->unitName() != d->parentUnitName)
        return;
    if (!d->joinField) {
        GV_TRACE(QStringLiteral("GVPropUnit::addPropForm, no join field in unit ") + unitName());
        return;
    }
    GVRefCounter<GVSqlCursor> cursor = createSqlCursor();
    // setSqlCursor() reads the columns from the cursor's table and treats a missing one as fatal.
    if (cursor && !cursor->dbTable())
        cursor->setDbTable(dbTable());
    connect(this, &GVUnit::formChanged, ew, &GVEditWindow::formChanged, Qt::UniqueConnection);

    GVRefCounter<GVPropForm> form(new GVPropForm(nullptr, nullptr));
    form->init(propUiForm());
    GVXPropTable* table = form->propTable();
    if (!form->dialog() || !table) {
        GV_TRACE(QStringLiteral("GVPropUnit::addPropForm, no property table in form ") + propUiForm());
        return;
    }
    setProp(table);
    // The default form's table names no unit; without one it could load and save nothing.
    if (table->unitName().isEmpty())
        table->setUnitName(unitName());
    table->setAppWin(GVAppWindow::get());
    form->setEditWindow(ew);
    ew->addDialog(form->dialog(), label());
    ew->addUnitName(unitName());
    form->setPropUnit(this);
    // Must precede setSqlCursor(), which leaves out the column of this name; refresh() needs the
    // id, the name and the cursor in place.
    form->setForeignFieldName(d->joinField->sqlFieldName());
    form->setSqlCursor(cursor, true);
    form->refresh();
    ew->addPropForm(form);
}
