/*
 * Edits one row of a property table in a window of its own. Given a unit, the constructor loads
 * the window, puts the unit's form in as a tab and connects the field changes to the unit. The OK
 * button runs saveToProp(), which asks through save() and on a yes emits addToProp(); writing the
 * row is left to whoever listens. closeCleanup() undoes the ties to the unit and its fields.
 */
#include "gvpropwindow.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvform.h"
#include "gvpropunit.h"
#include "gvunit.h"
#include "gvxproptable.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

class GVPropWindowPrivate
{
public:
    GVPropWindowPrivate(GVXPropTable* table, int row) : prop(table), id(row) {}

    QPointer<QTabWidget> tabs;
    QPointer<GVXPropTable> prop;
    int id = -1;
    // True until the first real page has replaced the placeholder tab of the form.
    bool firstPage = true;
    QPointer<GVUnit> unit;
};

GVPropWindow::GVPropWindow(GVUnit* unit, GVXPropTable* prop, int id, QWidget* parent, const char* name)
    : GVMainWindow(parent, name), d(std::make_unique<GVPropWindowPrivate>(prop, id))
{
    setWindowType(QStringLiteral("GVPropWindow"));
    d->unit = unit;
    if (unit) {
        setUnitName(unit->unitName());
        init(QStringLiteral("ui/propwindow.ui"));
        addStandardActions();
        setCaption(unit->label());
        show(false);

        auto* form = new GVForm(nullptr, nullptr, false);
        // Makes the window the owner of the form, which is then deleted with it.
        form->setParent(this);
        form->init(unit->propUiWindow());
        form->setPropWindow(this);
        form->setUnit(unit);
        // Points the unit's getProp() at the table this window was opened on.
        if (auto* pu = qobject_cast<GVPropUnit*>(unit))
            pu->setProp(prop);
        addForm(form, unit->label());
        if (form->dialog())
            form->dialog()->setFocus();
        if (GVDbTable* table = unit->dbTable()) {
            for (int i = 0; i < table->fieldCount(); ++i)
                if (GVDbField* f = table->getField(i))
                    connect(f, SIGNAL(changeValue(QVariant,QString,QDialog*)), unit,
                            SLOT(gotFormChangedSignal()), Qt::UniqueConnection);
        }
    }
    // Without a connected slot save() would return false and the OK button would do nothing. With
    // several slots Qt returns the answer of the one called last, so a slot connected later can
    // overrule this yes.
    connect(this, &GVPropWindow::save, this, &GVPropWindow::canSave);
}

GVPropWindow::~GVPropWindow() = default;

// The unit and its fields outlive the window: what this window connected and bound goes with it,
// so the next property window of the unit starts clean. The unit's connections to other windows
// (the parent edit window hears its changes) stay.
void GVPropWindow::closeCleanup()
{
    GVMainWindow::closeCleanup();
    // A window built without a unit has no pointer, so the lookup by name is tried.
    GVUnit* unit = d->unit ? d->unit.data() : GVAppWindow::getUnit(unitName());
    if (!unit)
        return;
    // These are the receivers to cut off. me_qt is added by itself because findChildren() follows
    // parent links, which need not lead to it.
    QList<QObject*> own{this};
    own += findChildren<QObject*>();
    if (me_qt) {
        own.append(me_qt);
        own += me_qt->findChildren<QObject*>();
    }
    for (QObject* o : std::as_const(own))
        QObject::disconnect(unit, nullptr, o, nullptr);
    if (GVDbTable* table = unit->dbTable()) {
        for (int i = 0; i < table->fieldCount(); ++i) {
            if (GVDbField* f = table->getField(i)) {
                // Cuts whatever listens to the field, including the link to the unit made in the
                // constructor; the next window connects it again.
                f->disconnect();
                // The field would otherwise keep pointing at a widget that goes with this window.
                f->setWidget(nullptr);
            }
        }
    }
}

void GVPropWindow::init(const QString& uiFname, const QString& jFname)
{
    GVMainWindow::init(uiFname, jFname);
    if (me_qt)
        d->tabs = me_qt->findChild<QTabWidget*>(QStringLiteral("Tabs"));
}

void GVPropWindow::addForm(GVForm* form, const QString& label)
{
    if (!form)
        return;
    form->fillPropWindow(this);
    addDialog(form->dialog(), label);
}

int GVPropWindow::addDialog(QDialog* dialog, const QString& label)
{
    QTabWidget* tabs = getTabWidgwet();
    if (!dialog)
        return 0;
    if (d->firstPage) {
        d->firstPage = false;
        if (QWidget* placeholder = tabs->currentWidget()) {
            // removeTab() takes the page out without deleting it, hence the deleteLater() below.
            tabs->removeTab(tabs->currentIndex());
            placeholder->deleteLater();
        }
    }
    tabs->addTab(dialog, label);
    // The first tab stays in front however many pages are added.
    tabs->setCurrentIndex(0);
    return 0;
}

void GVPropWindow::addStandardActions()
{
    if (!me_qt)
        return;
    if (auto* ok = me_qt->findChild<QPushButton*>(QStringLiteral("pbOk")))
        connect(ok, &QPushButton::clicked, this, &GVPropWindow::saveToProp, Qt::UniqueConnection);
}

void GVPropWindow::saveToProp()
{
    if (emit save(this))
        emit addToProp(this);
}

bool GVPropWindow::canSave(GVPropWindow*)
{
    return true;
}

GVXPropTable* GVPropWindow::prop() const
{
    return d->prop;
}

int GVPropWindow::id() const
{
    return d->id;
}

QTabWidget* GVPropWindow::getTabWidgwet() const
{
    QTabWidget* tabs = me_qt ? me_qt->findChild<QTabWidget*>(QStringLiteral("Tabs")) : nullptr;
    if (!tabs)
        GV_FATAL(QStringLiteral("!tabs"));
    return tabs;
}
