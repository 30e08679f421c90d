/*
 * Runs a dictionary of attribute kinds: its table, its menu entry, and what it adds to its find
 * and edit windows. initUnit sets the unit up and connects the signals that drive the rest. A new
 * find window gets the details form, whose pane is kept in d->manager for the refresh and save
 * methods to share. An edit window that holds this unit gets a toolbar button, which passes the
 * kind's attribute table to the separate attribute unit.
 */
#include "gvfeature_kind_BASEunit.h"

#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldrequiredvarchar.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsqlrecord.h"
#include "gvtool.h"
#include "gvuiloader.h"
#include "gvxattrmanager.h"
#include "gvxproptable.h"
#include "gvxscrollview.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>

struct GVAttribKindBaseUnit::Private
{
    // The defaults pane of the newest find window; it goes with that window.
    QPointer<GVXAttrManager> manager;
    GVAttribKindBaseUnit::Config config;
};

GVAttribKindBaseUnit::GVAttribKindBaseUnit(const Config& config) : d(std::make_unique<Private>())
{
    // A copy, so the caller may pass a temporary, as the derived class does.
    d->config = config;
}

// Defaulted here, where Private is complete; in the header the unique_ptr could not delete it.
GVAttribKindBaseUnit::~GVAttribKindBaseUnit() = default;

int GVAttribKindBaseUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    // The names go in before initDb() and addStandardActions(), which read them back through
    // tableName(), label() and unitName().
    setUnitName(d->config.unitName);
    setTableName(d->config.tableName);
    setLabel(d->config.label);
    setUiForm(d->config.recordForm);
    initDb();
    addStandardActions();
    setFindWindowDetails(GVUnit::Split);
    if (app)
        connect(app, &GVAppWindow::createEditWindow, this, &GVAttribKindBaseUnit::createCustomActions);
    connect(this, &GVUnit::findWindowCreated, this, &GVAttribKindBaseUnit::myFindWindowCreated);
    // Both a save and a delete rebuild the pane, so that it follows the stored kinds.
    connect(this, &GVUnit::recordSaved, this, [this]() { refreshAttrView(); });
    connect(this, &GVUnit::recordDeleted, this, &GVAttribKindBaseUnit::refreshAttrView);
    return 0;
}

int GVAttribKindBaseUnit::initDb()
{
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    // A kind without a name would be a blank row in the list and a nameless node in every tree.
    auto* name = new GVDbFieldRequiredVarchar(QStringLiteral("NAME"), tr("Nazwa rodzaju cechy"), 50);
    name->setShowFind(1);
    name->setShowSearch(true);
    name->setColWidth(300);
    table->addField(name);
    auto* description = new GVDbFieldVarchar(QStringLiteral("DESCRIPTION"), tr("Opis"), 255);
    description->setShowFind(1);
    description->setColWidth(420);
    table->addField(description);
    setDbTable(table);
    return 0;
}

void GVAttribKindBaseUnit::addStandardActions()
{
    GVAppWindow* app = appWindow() ? appWindow() : GVAppWindow::get();
    // A user without access to the unit gets no entry at all; one who lacks only BROWSE gets a
    // disabled one.
    if (!app || !app->hasAccess(unitName(), QString()))
        return;
    QMenu* menu = app->getMenu(QStringLiteral("DEFINITIONS"));
    if (!menu) {
        GV_TRACE(QStringLiteral("no DEFINITIONS menu for ") + unitName());
        return;
    }
    auto* action = new QAction(QIcon(QStringLiteral("icons/cechy.png")), label(), app->getQtMainWindow());
    action->setObjectName(QStringLiteral("GVAttribKindBaseUnit-action"));
    // The list opens only for users allowed to browse it.
    action->setEnabled(app->hasAccess(unitName(), QStringLiteral("BROWSE")));
    connect(action, &QAction::triggered, this, [this]() { showFindWindow(); });
    menu->addAction(action);
}

void GVAttribKindBaseUnit::myFindWindowCreated(GVFindWindow* fw)
{
    if (!fw)
        return;
    QString error;
    QWidget* details = GVUiLoader::loadForm(d->config.detailsForm, fw->getQtMainWindow(), &error);
    if (!details)
        GV_FATAL(error);
    GVXScrollView* scroll = fw->getScrollView();
    if (!scroll)
        GV_FATAL(QStringLiteral("if (!scroll)"));
    d->manager = details->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults"));
    if (!d->manager)
        GV_FATAL(QStringLiteral("!d->manager"));
    d->manager->setDbField(nullptr);
    // Must precede refreshAttrView(), which applies the defaults only when the pane's user id is 0
    // or more.
    d->manager->setUserId(GVAppWindow::getLoggedUserId());
    refreshAttrView(0);
    scroll->addChild(details, 0, 0);
    fw->setShowScrollView(true);
    if (!fw->getAction(QStringLiteral("fwExitAct")))
        GV_FATAL(QStringLiteral("!action1"));
    // The ticks are the list's state: written however the list closes ("Zamknij", the frame, the
    // program quitting), while its pane still exists.
    QPointer<GVXAttrManager> pane = d->manager;
    // The lambda holds its own pane instead of reading d->manager, which a later find window
    // replaces: with two lists open, closing the first still saves the first one's ticks.
    connect(fw, &GVMainWindow::closed, this, [pane]() {
        if (pane && pane->getUserId() >= 0)
            pane->save();
    });
}

// The int is ignored; it lets the slot take the argument that recordDeleted carries.
void GVAttribKindBaseUnit::refreshAttrView(int)
{
    // Null before the first find window and again once its pane is destroyed; a record saved then
    // has nothing to refresh.
    GVXAttrManager* manager = d->manager;
    if (!manager)
        return;
    manager->clear();
    manager->fill();
    manager->openAll(true);
    // Without a logged user there are no defaults to tick.
    if (manager->getUserId() >= 0)
        manager->def();
}

void GVAttribKindBaseUnit::saveDefault()
{
    if (d->manager && d->manager->getUserId() >= 0)
        d->manager->save();
}

bool GVAttribKindBaseUnit::canSave()
{
    // Never blocks the save. The ticks are written now because recordSaved leads to
    // refreshAttrView(), which clears the pane.
    saveDefault();
    return true;
}

bool GVAttribKindBaseUnit::canDelete(GVFindWindow* fw)
{
    if (!fw)
        return true;
    // Fetched only to learn whether a row is selected; the unique_ptr frees it on every return.
    std::unique_ptr<GVSqlRecord> record(fw->getSelectedRecord());
    if (!record)
        return true;
    const int id = fw->getSelectedId();
    const QString assignments = QStringLiteral("GV_") + d->config.assignmentUnit;
    const QString attributes = d->config.attributeTable;
    // Joins the assignments to the attributes of this kind. With the contractors' configuration it
    // reads: FROM GV_CONTRACTOR_FEATURES, GV_ATTRIBUTE WHERE
    // GV_CONTRACTOR_FEATURES.ID_GV_ATTRIBUTE=GV_ATTRIBUTE.ID AND GV_ATTRIBUTE.ID_GV_FEATURE_KIND=
    // and it stops at the equals sign, as the id is passed separately.
    const QString tail = QStringLiteral("FROM ") + assignments + QStringLiteral(", ") + attributes
                         + QStringLiteral(" WHERE ") + assignments + QStringLiteral(".ID_") + attributes
                         + QStringLiteral("=") + attributes + QStringLiteral(".ID AND ") + attributes
                         + QStringLiteral(".ID_") + tableName() + QStringLiteral("=");
    return GVTool::checkRelation(id, tail, tr("Uwaga"),
                                 tr("Istnieją cechy tego typu przypisane do kontrahenta. Proszę skorzystac z "
                                    "wyszukiwania."));
}

void GVAttribKindBaseUnit::createCustomActions(GVEditWindow* ew)
{
    if (!ew) {
        GV_TRACE(QStringLiteral("No EditWindow"));
        return;
    }
    // The signal comes from the application window, so edit windows of other units must be passed
    // over here.
    if (!ew->containsUnit(unitName()))
        return;
    QMainWindow* mw = ew->getQtMainWindow();
    if (!mw)
        return;
    // The toolbar and its action are children of the edit window's QMainWindow and are destroyed
    // with it.
    auto* bar = new QToolBar(mw);
    bar->setObjectName(tr("Dodaj"));
    bar->setWindowTitle(tr("Dodaj"));
    mw->addToolBar(bar);
    auto* action = new QAction(QIcon(QStringLiteral("icons/plus.png")), tr("Dodaj pozycję"), mw);
    action->setShortcut(QKeySequence(tr("Insert", "Dodaj pozycję")));
    connect(action, &QAction::triggered, this, &GVAttribKindBaseUnit::insertPosition);
    bar->addAction(action);
}

void GVAttribKindBaseUnit::insertPosition()
{
    gotFormChangedSignal(QVariant(0), QString());
    GVUnit* attributes = GVAppWindow::getUnit(d->config.attributeUnit);
    if (!attributes) {
        // A module list without the attribute unit is a set-up the user can fix.
        GVMessageBox::warning(nullptr, tr("Uwaga"),
                              tr("Moduł cech %1 nie jest załadowany.").arg(d->config.attributeUnit));
        return;
    }
    GVEditWindow* ew = editWindow();
    QTabWidget* tabs = ew ? ew->tabDialog() : nullptr;
    // The table is found by object name, such as :PROPS:GV_ATTRIBUTE2 in the representatives'
    // build, so the record form must use that name. A missing window or tab widget also gives null
    // and ends in the trace below.
    GVXPropTable* table =
        tabs ? tabs->findChild<GVXPropTable*>(QStringLiteral(":PROPS:") + d->config.attributeTable) : nullptr;
    if (!table) {
        GV_TRACE(QStringLiteral("no attribute table in the edit window of ") + unitName());
        return;
    }
    attributes->insertToProp(table, -1);
}
