/*
 * Manages the register of representatives: initUnit describes the table, adds the menu and toolbar
 * actions and hooks the unit's own signals, which drive much of the rest. A list window gets a
 * details pane that follows the selected row, and actions that open contacts, contractors and
 * features. An edit window gets an action that adds telephones and e-mails, and a check for
 * similar last names that runs when that field loses the focus. When a record is saved,
 * onRecordSaved can link it to the contractor given beforehand to setAppendToContractor. The state
 * shared by these steps sits in Private.
 */
#include "gvrepresentativeunit.h"

#include "gvappwindow.h"
#include "gvattribute_set.h"
#include "gvcontactunit.h"
#include "gvcontractorstopwordsunit.h"
#include "gvdbfield.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvmessagebox.h"
#include "gvrecordcheck.h"
#include "gvreferenceerror.h"
#include "gvsqlcursor.h"
#include "gvsqlrecord.h"
#include "gvsqlselectcursor.h"
#include "gvtool.h"
#include "gvtoolbarvarcharfilter.h"
#include "gvwaitlimit.h"
#include "gvxdatatable.h"
#include "gvxproptable.h"
#include "gvxscrollview.h"
#include "multiplenode.h"
#include "singlenode.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {
const char* const DetailsFormName = "representativeDetails";

GVUnit* contactUnit()
{
    return GVAppWindow::getUnit(QStringLiteral("CONTACT"));
}

// What a save of a representative ends with, told once it has been committed: nothing written
// waits for the user, and a save that did not go through tells its own reason instead.
void tellAfterSave(QWidget* parent, const QString& text)
{
    GVAppWindow* app = GVAppWindow::get();
    if (!app || !GVAppWindow::isTransactionActive()) {
        GVMessageBox::warning(parent, GVRepresentativeUnit::tr("Uwaga"), text);
        return;
    }
    // The connection hangs on the application window, not on parent, so the message still comes if
    // the edit window is destroyed first; parent then reads as null. It goes after the first
    // transactionFinished, and a rollback ends it without a message.
    QObject::connect(
        app, &GVAppWindow::transactionFinished, app,
        [parent = QPointer<QWidget>(parent), text](bool committed) {
            if (committed)
                GVMessageBox::warning(parent, GVRepresentativeUnit::tr("Uwaga"), text);
        },
        Qt::SingleShotConnection);
}
} // namespace

struct GVRepresentativeUnit::Private
{
    // Contractor the next saved representative is linked to; 0 or less means no link is wanted.
    int appendToContractor = -1;
    // When set, the request ends with the first save after which the link exists; otherwise it
    // stays for later saves too.
    bool appendOnce = false;
    bool checkArmed = false;
    // Set once the user has been told of similar names, and reset by the next edit of the last
    // name or by a new edit window.
    bool checkDone = false;
    // Set to 1 just before the contractor list is opened; the slot that narrows that list treats
    // another value as fatal. contactReason does the same for contacts.
    int contractorReason = 0;
    int contactReason = 0;
    // The representative the contact or contractor window is being opened for.
    int reasonId = -1;
    QPointer<QLineEdit> firstNameWidget;
    QPointer<QLineEdit> lastNameWidget;
};

GVRepresentativeUnit::GVRepresentativeUnit() : d(std::make_unique<Private>()) {}

GVRepresentativeUnit::~GVRepresentativeUnit() = default;

// The names and the label have to be set before initDb, which builds the table from tableName()
// and label(), and before addStandardActions, which checks access under unitName() and puts
// label() on the menu entry.
int GVRepresentativeUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("REPRESENTATIVE"));
    setTableName(QStringLiteral("GV_REPRESENTATIVE"));
    setLabel(tr("Reprezentanci"));
    setUiForm(QStringLiteral("units/representative/form.ui"));
    initDb();
    addStandardActions();
    setAdvancedSearch(true);
    setFindWindowDetails(GVUnit::Split);
    if (app)
        connect(app, &GVAppWindow::createEditWindow, this, &GVRepresentativeUnit::createCustomActions);
    connect(this, &GVUnit::recordSaved, this, &GVRepresentativeUnit::onRecordSaved);
    connect(this, &GVUnit::findWindowCreated, this, &GVRepresentativeUnit::myFindWindowCreated);
    connect(this, &GVUnit::findWindowReady, this, &GVRepresentativeUnit::myFindWindowReady);
    return 0;
}

int GVRepresentativeUnit::initDb()
{
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), tr("Imię"), 50);
    name->setShowFind(1);
    name->setShowSearch(true);
    name->setShowReport(true);
    name->setColWidth(200);
    name->setDoubleShow(true);
    table->addField(name);
    auto* lastName = new GVDbFieldVarchar(QStringLiteral("LASTNAME"), tr("Nazwisko"), 50);
    lastName->setShowFind(1);
    lastName->setShowSearch(true);
    lastName->setShowReport(true);
    lastName->setDoubleCompare(true);
    lastName->setDoubleShow(true);
    lastName->setColWidth(200);
    table->addField(lastName);
    auto* description = new GVDbFieldVarchar(QStringLiteral("DESCRIPTION"), tr("Opis"), 255);
    description->setShowFind(1);
    description->setShowReport(true);
    description->setColWidth(320);
    table->addField(description);
    auto* note = new GVDbFieldVarchar(QStringLiteral("NOTE"), tr("Notatki"), 500);
    note->setShowFind(1);
    note->setHidden(true);
    note->setColWidth(200);
    table->addField(note);
    setDbTable(table);
    return 0;
}

void GVRepresentativeUnit::addStandardActions()
{
    GVAppWindow* app = appWindow() ? appWindow() : GVAppWindow::get();
    if (!app || !app->hasAccess(unitName(), QString()))
        return;
    QMainWindow* mw = app->getQtMainWindow();
    auto* list = new QAction(QIcon(QStringLiteral("icons/repr.png")), label(), mw);
    list->setObjectName(QStringLiteral("GVRepresentativeUnit-action"));
    list->setEnabled(app->hasAccess(unitName(), QStringLiteral("BROWSE")));
    connect(list, &QAction::triggered, this, [this]() { showFindWindow(); });
    if (QMenu* menu = app->getMenu(QStringLiteral("REGISTERS")))
        menu->addAction(list);
    auto* add = new QAction(QIcon(QStringLiteral("icons/repr.png")), tr("Nowy reprezentant"), mw);
    add->setObjectName(QStringLiteral("GVRepresentativeUnit-newAction"));
    add->setShortcut(QKeySequence(tr("Ctrl+E", "newRepres")));
    connect(add, &QAction::triggered, this, &GVRepresentativeUnit::newRepr);
    if (QToolBar* bar = app->getToolBar())
        bar->addAction(add);
    // Every list's "Edytuj" has Ctrl+E too; with the lists as pages of this window Qt would run
    // neither. The key creates a representative where the start page has the focus.
    if (QWidget* start = mw ? mw->findChild<QWidget*>(QStringLiteral("startPage")) : nullptr) {
        start->addAction(add);
        add->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
}

void GVRepresentativeUnit::addFilters(GVFindWindow* fw)
{
    if (!fw)
        return;
    fw->addFilter(new GVToolBarVarcharFilter(QStringLiteral("1"), fw, {tr("Imię"), tr("Nazwisko"), tr("Opis")}));
}

bool GVRepresentativeUnit::canSave()
{
    return true;
}

bool GVRepresentativeUnit::insertToProp(GVXPropTable*, int)
{
    return false;
}

void GVRepresentativeUnit::newRepr()
{
    showEditWindow(nullptr, -1);
}

// The id -2 marks an entry that may be neither edited nor deleted; canDelete refuses it too. Other
// ids, among them newRepr's -1 for a new record, go on to the base class.
void GVRepresentativeUnit::showEditWindow(GVFindWindow* fw, int id)
{
    if (id == -2) {
        GVMessageBox::warning(nullptr, tr("Uwaga"), tr("Tej pozycji nie można edytować."));
        return;
    }
    GVUnit::showEditWindow(fw, id);
}

// Without a list or a selected record there is nothing to refuse, so the answer is true. The
// condition handed to checkRelation ends in an open "=", the place for the id passed beside it, so
// the representative's column has to stay last.
bool GVRepresentativeUnit::canDelete(GVFindWindow* fw)
{
    if (!fw)
        return true;
    std::unique_ptr<GVSqlRecord> record(fw->getSelectedRecord());
    if (!record)
        return true;
    const int id = fw->getSelectedId();
    if (id == -2) {
        GVMessageBox::warning(fw->getQtMainWindow(), tr("Uwaga"), tr("Tej pozycji nie można skasowac."));
        return false;
    }
    // Only a link to a contractor that exists holds the representative: one left pointing at a
    // deleted contractor shows in no list and no window can remove it; his delete takes it.
    return GVTool::checkRelation(id,
                                 QStringLiteral("FROM GV_CONTRACTOR_AGENTS WHERE EXISTS (SELECT 1 FROM GV_CONTRACTOR "
                                                "WHERE GV_CONTRACTOR.ID = GV_CONTRACTOR_AGENTS.ID_GV_CONTRACTOR) "
                                                "AND GV_CONTRACTOR_AGENTS.ID_GV_REPRESENTATIVE="),
                                 tr("Uwaga"),
                                 tr("Ten reprezentant jest przypisany do jakiegoś kontrahenta. Proszę skorzystac z "
                                    "wyszukiwania."));
}

// Builds the details pane and the extra toolbar of a new list window. The pane's form is a child
// of the list window, where loadDetails looks it up, while its dialog is placed in the scroll
// view; both parents are needed.
void GVRepresentativeUnit::myFindWindowCreated(GVFindWindow* fw)
{
    if (!fw)
        return;
    // One details pane per list: a picker's list and the register's list each show their own row.
    auto* form = new GVForm(nullptr, nullptr, false);
    form->setEscActive(false);
    form->init(QStringLiteral("./units/representative/details.ui"), QString());
    form->setParent(fw);
    form->setObjectName(QLatin1String(DetailsFormName));
    form->setUnit(this);
    form->setSqlCursor(createSqlCursor(), true);
    GVXScrollView* scroll = fw->getScrollView();
    if (!scroll)
        GV_FATAL(QStringLiteral("if (!scroll)"));
    if (QDialog* dlg = form->dialog()) {
        dlg->setParent(scroll->viewport(), Qt::Widget);
        scroll->addChild(dlg, 0, 0);
    }
    fw->setShowScrollView(true);
    connect(fw, &GVFindWindow::currentChanged, this, &GVRepresentativeUnit::onCurrentChanged, Qt::UniqueConnection);
    connect(fw, &GVFindWindow::selectorFilled, this, &GVRepresentativeUnit::onSelectorFilled, Qt::UniqueConnection);

    fw->addToolBar(QStringLiteral("Additional"));
    // The slots are given by name with SLOT(), so renaming onContactActivated or one of its
    // neighbours is not caught by the compiler; the action just stops working.
    fw->addAction(QStringLiteral("Additional"), QStringLiteral("Contact"), QPixmap(QStringLiteral("icons/stock_contact.png")),
                  tr("Kontakt"), QKeySequence(tr("Ctrl+C", "Kontakt")), this, SLOT(onContactActivated()));
    fw->addAction(QStringLiteral("Additional"), QStringLiteral("ContactShow"),
                  QPixmap(QStringLiteral("icons/stock_contact2.png")), tr("Historia"),
                  QKeySequence(tr("Ctrl+H", "Historia")), this, SLOT(onContactShowActivated()));
    // Ctrl+F belongs to the advanced search of the list when it has one.
    const QKeySequence contractors = fw->getAction(QStringLiteral("akcjaSzukaj"))
                                         ? QKeySequence()
                                         : QKeySequence(tr("Ctrl+F", "Kontrahenci"));
    fw->addAction(QStringLiteral("Additional"), QStringLiteral("Contractor"), QPixmap(QStringLiteral("icons/kdmconfig.png")),
                  tr("Kontrahenci"), contractors, this, SLOT(onContrActivated()));
    fw->addAction(QStringLiteral("Additional"), QStringLiteral("Attr"), QPixmap(QStringLiteral("icons/cechy.png")),
                  tr("Cechy"), QKeySequence(), this, SLOT(onAttr()));
}

// currentChanged, selectorFilled and findWindowReady can all report the same row. If the pane
// holds 12 and 12 comes again, nothing is read; 15 makes it load that record, and -1, no row,
// clears it.
void GVRepresentativeUnit::loadDetails(GVFindWindow* fw, int id)
{
    auto* form = fw ? fw->findChild<GVForm*>(QLatin1String(DetailsFormName), Qt::FindDirectChildrenOnly) : nullptr;
    if (!form || id == form->id())
        return;
    if (id == -1)
        form->clear();
    else
        form->update(id);
}

void GVRepresentativeUnit::onCurrentChanged(GVFindWindow* fw, int id)
{
    loadDetails(fw, id);
}

void GVRepresentativeUnit::onSelectorFilled(GVXDataTable* selector)
{
    if (!selector)
        return;
    // The signal carries only the table, so the window is taken from sender(), which is set only
    // while a signal is being delivered; a plain call falls back to the unit's current list.
    GVFindWindow* fw = qobject_cast<GVFindWindow*>(sender());
    if (!fw)
        fw = findWindow();
    if (!fw)
        return;
    loadDetails(fw, fw->getSelectedId());
}

void GVRepresentativeUnit::myFindWindowReady(GVFindWindow* fw)
{
    if (!fw)
        return;
    if (GVXDataTable* list = fw->getSelector())
        if (list->model() && list->model()->rowCount() > 0)
            list->selectRow(0);
    loadDetails(fw, fw->getSelectedId());
}

int GVRepresentativeUnit::selectedRepresentative() const
{
    GVFindWindow* fw = findWindow();
    return fw ? fw->getSelectedId() : -1;
}

void GVRepresentativeUnit::onContactActivated()
{
    GVUnit* contact = contactUnit();
    // The test by class name is what makes the static_cast below valid, so the two have to name
    // the same class.
    if (!contact || !contact->inherits("GVContactUnit")) {
        GV_TRACE(QStringLiteral("if (!contactUnit) Musisz zaladowac unit kontakow. Skontaktuj sie z adminem."));
        return;
    }
    const int id = selectedRepresentative();
    if (id < 1) {
        GVFindWindow* fw = findWindow();
        GVMessageBox::warning(fw ? fw->getQtMainWindow() : nullptr, tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    // newContact is the one function of the contact library this unit links to; the class is
    // known by its name, so nothing else of the library is needed to load this one.
    static_cast<GVContactUnit*>(contact)->newContact(id, GVContactUnit::Representative, -1);
}

// Opens the contacts of the selected representative. The reason and the id are stored before the
// call, because contFindWindowCreated runs during it when a new window is created and reads them
// there.
void GVRepresentativeUnit::onContactShowActivated()
{
    const int id = selectedRepresentative();
    GVFindWindow* own = findWindow();
    if (id < 0) {
        GVMessageBox::warning(own ? own->getQtMainWindow() : nullptr, tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    GVUnit* contact = contactUnit();
    if (!contact) {
        GVMessageBox::warning(own ? own->getQtMainWindow() : nullptr, tr("Uwaga"),
                              tr("Moduł kontaktów nie jest załadowany."));
        return;
    }
    d->contactReason = 1;
    d->reasonId = id;
    disconnect(contact, &GVUnit::findWindowCreated, this, &GVRepresentativeUnit::contFindWindowCreated);
    connect(contact, &GVUnit::findWindowCreated, this, &GVRepresentativeUnit::contFindWindowCreated);
    GVFindWindow* fw = nullptr;
    // A contact unit that keeps a history apart from its register is asked for it by name: the
    // register does not get narrowed, and "Nowy" in the history makes a contact of this
    // representative. Any other contact unit shows its list, narrowed as it is created.
    static const QByteArray history = QMetaObject::normalizedSignature("showHistory(int,int,QString)");
    if (contact->metaObject()->indexOfMethod(history.constData()) >= 0) {
        QString whose;
        QSqlQuery name;
        name.prepare(QStringLiteral("SELECT NAME, LASTNAME FROM GV_REPRESENTATIVE WHERE ID = ?"));
        name.addBindValue(id);
        // A failed query or a missing row leaves whose empty, and the history opens all the same.
        // The outer trim takes away the joining space when one part is empty: "" and "ABC" give
        // "ABC".
        if (name.exec() && name.next())
            whose = (name.value(0).toString().trimmed() + QLatin1Char(' ') + name.value(1).toString().trimmed()).trimmed();
        // A direct call is needed to get the window back in fw; if the call fails, fw stays null
        // and the filtering below is skipped.
        QMetaObject::invokeMethod(contact, "showHistory", Qt::DirectConnection, Q_RETURN_ARG(GVFindWindow*, fw),
                                  Q_ARG(int, int(GVContactUnit::Representative)), Q_ARG(int, id), Q_ARG(QString, whose));
    } else {
        fw = contact->showFindWindow(false, QString(), 0);
    }
    // An already open list is not created again: filter it here instead.
    if (disconnect(contact, &GVUnit::findWindowCreated, this, &GVRepresentativeUnit::contFindWindowCreated) && fw) {
        // The disconnect above succeeds only if contFindWindowCreated has not run, since that slot
        // removes the connection itself; so true means no window was created. It also comes before
        // the test of fw, which leaves no connection behind when nothing opened.
        // contReasonActionClicked changes only the cursor, hence the refresh.
        contReasonActionClicked(fw);
        fw->refresh();
    }
}

void GVRepresentativeUnit::contFindWindowCreated(GVFindWindow* fw)
{
    GVUnit* contact = GVAppWindow::getUnit(QStringLiteral("CONTACT"));
    // Dropped at the first window, so contact lists opened later for other purposes are not
    // narrowed; onContactShowActivated also reads from it that the slot has run.
    if (contact)
        disconnect(contact, &GVUnit::findWindowCreated, this, &GVRepresentativeUnit::contFindWindowCreated);
    if (d->contactReason != 1)
        GV_FATAL(QStringLiteral("Nie podano przyczyny..."));
    contReasonActionClicked(fw);
}

// The earlier condition is cleared first: after representative 7 a call for 9 would otherwise ask
// for contacts of 7 and 9 at once and find none.
void GVRepresentativeUnit::contReasonActionClicked(GVFindWindow* fw)
{
    GVSqlSelectCursor* cur = fw ? fw->sqlCursor() : nullptr;
    if (!cur)
        GV_FATAL(QStringLiteral("if (!cur)"));
    cur->clearAdditionalClauses();
    cur->addWhereClause(QStringLiteral("GV_CONTACT.ID_GV_REPRESENTATIVE=") + QString::number(d->reasonId), GVSqlAnd);
}

// Works like onContactShowActivated, but on findWindowReady, and reasonActionClicked refreshes the
// list itself.
void GVRepresentativeUnit::onContrActivated()
{
    const int id = selectedRepresentative();
    GVFindWindow* own = findWindow();
    if (id < 0) {
        GVMessageBox::warning(own ? own->getQtMainWindow() : nullptr, tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    GVUnit* contractor = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    if (!contractor) {
        GVMessageBox::warning(own ? own->getQtMainWindow() : nullptr, tr("Uwaga"),
                              tr("Moduł kontrahentów nie jest załadowany."));
        return;
    }
    d->contractorReason = 1;
    d->reasonId = id;
    disconnect(contractor, &GVUnit::findWindowReady, this, &GVRepresentativeUnit::contrFindWindowCreated);
    connect(contractor, &GVUnit::findWindowReady, this, &GVRepresentativeUnit::contrFindWindowCreated);
    contractor->showFindWindow(false, QString(), 0);
    // If no findWindowReady came during the call, the connection is still there and is taken away
    // now, so a list opened later is not narrowed.
    disconnect(contractor, &GVUnit::findWindowReady, this, &GVRepresentativeUnit::contrFindWindowCreated);
}

void GVRepresentativeUnit::contrFindWindowCreated(GVFindWindow* fw)
{
    GVUnit* contractor = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    if (contractor)
        disconnect(contractor, &GVUnit::findWindowReady, this, &GVRepresentativeUnit::contrFindWindowCreated);
    if (d->contractorReason != 1)
        GV_FATAL(QStringLiteral("Nie podano przyczyny..."));
    reasonActionClicked(fw);
}

// Narrows the contractor list through the link table. For representative 7 the first condition
// keeps the links of 7 and the second ties each to its contractor; without the second, each of
// those links would be paired with every contractor.
void GVRepresentativeUnit::reasonActionClicked(GVFindWindow* fw)
{
    GVSqlSelectCursor* cur = fw ? fw->sqlCursor() : nullptr;
    if (!cur)
        GV_FATAL(QStringLiteral("if (!cur)"));
    cur->clearAdditionalClauses();
    cur->addFromClause(QStringLiteral("GV_CONTRACTOR_AGENTS"));
    cur->addWhereClause(QStringLiteral("GV_CONTRACTOR_AGENTS.ID_GV_REPRESENTATIVE=") + QString::number(d->reasonId),
                        GVSqlAnd);
    cur->addWhereClause(QStringLiteral("GV_CONTRACTOR_AGENTS.ID_GV_CONTRACTOR=GV_CONTRACTOR.ID"), GVSqlAnd);
    fw->refresh();
}

// Passes the features unit a query for the ids of the representatives the list shows, not only the
// selected one.
void GVRepresentativeUnit::onAttr()
{
    auto* features = qobject_cast<GVAttributeSetUnit*>(GVAppWindow::getUnit(QStringLiteral("REPR_FEATURES")));
    GVFindWindow* fw = findWindow();
    if (!features) {
        GVMessageBox::warning(fw ? fw->getQtMainWindow() : nullptr, tr("Uwaga"),
                              tr("Moduł cech reprezentantów nie jest załadowany."));
        return;
    }
    GVSqlSelectCursor* cur = fw ? fw->sqlCursor() : nullptr;
    const QString last = cur ? cur->lastQuery() : QString();
    // The first " FROM " is taken, so the column list must not contain one. In "SELECT ID FROM T"
    // it is found at 9, and last.mid(10) gives "FROM T", which follows the new column list.
    const int from = last.indexOf(QLatin1String(" FROM "));
    if (from < 0) {
        GVMessageBox::warning(fw ? fw->getQtMainWindow() : nullptr, tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    // The list's own statement, its filter values bound as the list bound them.
    features->showAttribChooser(QStringLiteral("SELECT GV_REPRESENTATIVE.ID ") + last.mid(from + 1),
                                cur->lastQueryValues());
}

void GVRepresentativeUnit::createCustomActions(GVEditWindow* ew)
{
    if (!ew)
        GV_FATAL(QStringLiteral("!ew"));
    if (!ew->containsUnit(unitName()))
        return;
    QMainWindow* mw = ew->getQtMainWindow();
    if (mw) {
        auto* bar = new QToolBar(mw);
        bar->setObjectName(tr("Dodaj"));
        bar->setWindowTitle(tr("Dodaj"));
        mw->addToolBar(bar);
        auto* action = new QAction(QIcon(QStringLiteral("icons/plus.png")), tr("Dodaj pozycję"), mw);
        action->setShortcut(QKeySequence(tr("Insert", "Dodaj pozycję")));
        connect(action, &QAction::triggered, this, &GVRepresentativeUnit::insertPosition);
        bar->addAction(action);
    }
    // The telephone and e-mail tables keep their rows' ids in columns the user has no use for.
    for (const char* name : {"REPRESENTATIVE_TEL", "REPRESENTATIVE_EMAIL"}) {
        GVUnit* prop = GVAppWindow::getUnit(QLatin1String(name));
        GVDbTable* table = prop ? prop->dbTable() : nullptr;
        // The table's widget goes by ":PROPS:" and the table name, the same form insertPosition
        // spells out; a window without it is passed over.
        auto* widget = mw && table ? mw->findChild<GVXPropTable*>(QStringLiteral(":PROPS:") + table->tableName()) : nullptr;
        if (!widget)
            continue;
        const QStringList columns = widget->fields();
        for (int c = 0; c < columns.size(); ++c) {
            // The fields come as "TABLE.COLUMN", and section from part 1 keeps what follows the
            // first dot: "GV_REPRESENTATIVE_TEL.ID" gives "ID". The field's place in the list is
            // also its column number in hideColumn.
            const GVDbField* field = table->getField(columns.at(c).section(QLatin1Char('.'), 1));
            if (field && field->getUnvisible())
                widget->hideColumn(c);
        }
    }
    // The filter comes off the field of the previous window, as only the latest last-name field is
    // remembered.
    if (d->lastNameWidget)
        d->lastNameWidget->removeEventFilter(this);
    d->firstNameWidget = mw ? mw->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:NAME")) : nullptr;
    d->lastNameWidget = mw ? mw->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:LASTNAME")) : nullptr;
    if (!d->firstNameWidget || !d->lastNameWidget)
        GV_FATAL(QStringLiteral("if (!d->firstNameWidget || !d->lastNameWidget)"));
    d->checkDone = false;
    d->lastNameWidget->installEventFilter(this);
    connect(d->lastNameWidget, &QLineEdit::textChanged, this, &GVRepresentativeUnit::onTextChanged, Qt::UniqueConnection);
    connect(ew, &GVMainWindow::closed, this, &GVRepresentativeUnit::onEWClosed, Qt::UniqueConnection);
}

bool GVRepresentativeUnit::eventFilter(QObject* watched, QEvent* event)
{
    // The box waits until the focus has moved: shown from inside the focus change it would
    // re-enter focus handling.
    if (event->type() == QEvent::FocusOut && watched == d->lastNameWidget)
        QTimer::singleShot(0, this, &GVRepresentativeUnit::onNameLostFocusFirst);
    return GVUnit::eventFilter(watched, event);
}

void GVRepresentativeUnit::insertPosition()
{
    gotFormChangedSignal(QVariant(0), QString());
    GVEditWindow* ew = editWindow();
    QTabWidget* dialogTabs = ew ? ew->tabDialog() : nullptr;
    auto* tabs = dialogTabs ? dialogTabs->findChild<QTabWidget*>(QStringLiteral("REPRESENTATIVE_TABS")) : nullptr;
    if (!tabs) {
        GV_TRACE(QStringLiteral("No TABS"));
        return;
    }
    QString unit;
    QString table;
    // The tab's position decides the table, so the pages of REPRESENTATIVE_TABS have to stay in
    // this order, telephones first and e-mails second; another page adds nothing.
    switch (tabs->currentIndex()) {
    case 0:
        unit = QStringLiteral("REPRESENTATIVE_TEL");
        table = QStringLiteral(":PROPS:GV_REPRESENTATIVE_TEL");
        break;
    case 1:
        unit = QStringLiteral("REPRESENTATIVE_EMAIL");
        table = QStringLiteral(":PROPS:GV_REPRESENTATIVE_EMAIL");
        break;
    default:
        return;
    }
    GVUnit* prop = GVAppWindow::getUnit(unit);
    if (!prop) {
        GV_TRACE(QStringLiteral("No UNIT (%1)").arg(unit));
        return;
    }
    prop->insertToProp(tabs->findChild<GVXPropTable*>(table), -1);
}

void GVRepresentativeUnit::onTextChanged(const QString&)
{
    d->checkArmed = true;
    d->checkDone = false;
}

void GVRepresentativeUnit::onEWClosed()
{
    // The check waits in a timer, so it may fire after the window has closed; with the mark
    // cleared, lostFocus then returns at once.
    d->checkArmed = false;
}

void GVRepresentativeUnit::onNameLostFocusFirst()
{
    if (!d->lastNameWidget || !d->firstNameWidget)
        return;
    const QString lastName = d->lastNameWidget->text();
    if (!lastName.isEmpty())
        lostFocus(d->firstNameWidget->text(), lastName);
}

// Looks for similar last names and tells the user once for each edit. The first name takes no part
// in the search. A name found acceptable does not set checkDone, so leaving the field again
// searches again.
void GVRepresentativeUnit::lostFocus(const QString& firstName, const QString& lastName)
{
    Q_UNUSED(firstName)
    if (!d->checkArmed)
        return;
    QStringList similar;
    GVStopwordsConfig config;
    config.exact = false;
    config.mode = 1;
    config.limit = GVStopwordsConfig::DefaultLimit;
    config.maxLength = 50;
    config.text2 = lastName;
    config.text4 = unitName();
    config.result = &similar;
    if (!GVAppWindow::getUnit(QStringLiteral("CONTRACTOR_STOPWORDS")))
        GV_FATAL(QStringLiteral("!cewUnit. CONTRACTOR_STOPWORDS nie jest zaladowany!"));
    // checkDone is tested first, which spares the search after the notice was shown. A true answer
    // from the search means there is nothing to report.
    if (d->checkDone || GVContractorStopwordsUnit::checkIfNameOkV2(&config))
        return;
    // The box shows ten names at most: of 14 found the last four are dropped.
    while (similar.size() > 10)
        similar.removeLast();
    // Set before the box opens, so a focus change caused by the box cannot bring a second notice.
    d->checkDone = true;
    GVMessageBox::information(nullptr, tr("Reprezentanci"),
                              tr("Istnieją reprezentanci o <b>podobnym</b> nazwisku:<br><br>")
                                  + similar.join(QStringLiteral(",<br>")));
}

// Has to be called before the save it is meant for, as onRecordSaved reads the values then. With
// once false each later save is linked too, until another value is set or the contractor is found
// gone.
void GVRepresentativeUnit::setAppendToContractor(int contractorId, bool once)
{
    d->appendToContractor = contractorId;
    d->appendOnce = once;
}

int GVRepresentativeUnit::getAppendToContractor() const
{
    return d->appendToContractor;
}

// Links the saved representative to the contractor asked for. It checks the id, then that the
// contractor exists, then that the link is not there yet, and only then inserts it; each failure
// leaves through its own message and before the refresh.
void GVRepresentativeUnit::onRecordSaved()
{
    if (d->appendToContractor <= 0)
        return;
    GVEditWindow* ew = editWindow();
    if (!ew)
        GV_FATAL(QStringLiteral("if (!wditWin)"));
    const int id = ew->currentId();
    QWidget* parent = ew->getQtMainWindow();
    const QString failed = tr("Nie udalo sie dodac reprezentanta do kontrahenta.");
    if (id < 0) {
        tellAfterSave(parent, failed);
        return;
    }
    // The contractor may have been deleted since the link was asked for, here or by another
    // program: a plain read tells the user, and the database refuses a link to a contractor
    // deleted after it (a delete not yet committed makes the link wait for it, within limits). A
    // representative whose contractor is gone is saved without the link; nothing is held on the
    // contractor, so other programs' saves naming him go on.
    const QString gone = tr("Kontrahent, do którego miał zostać dołączony reprezentant, już nie istnieje. "
                            "Reprezentant został zapisany bez powiązania z kontrahentem.");
    // The request is dropped, as no later save could fulfil it. Holding gone by reference is
    // enough, because the lambda is called only within this method and tellAfterSave keeps a copy
    // of the text.
    const auto contractorGone = [this, parent, &gone] {
        d->appendToContractor = -1;
        d->appendOnce = false;
        tellAfterSave(parent, gone);
    };
    // Only a definite Gone ends here; another result goes on, and the queries below find out for
    // themselves.
    if (GVRecordCheck::exists(QStringLiteral("GV_CONTRACTOR"), d->appendToContractor) == GVRecordCheck::Gone) {
        contractorGone();
        return;
    }
    QSqlQuery count;
    count.prepare(QStringLiteral("SELECT COUNT (*) FROM GV_CONTRACTOR_AGENTS WHERE GV_CONTRACTOR_AGENTS.ID_GV_CONTRACTOR=? "
                                 "AND GV_CONTRACTOR_AGENTS.ID_GV_REPRESENTATIVE=?"));
    count.addBindValue(d->appendToContractor);
    count.addBindValue(id);
    if (!count.exec() || !count.next()) {
        tellAfterSave(parent, failed);
        return;
    }
    // A pair already linked counts 1 and is not inserted again, so saving the same representative
    // twice leaves one link.
    if (count.value(0).toInt() == 0) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral(
            "INSERT INTO GV_CONTRACTOR_AGENTS (GV_CONTRACTOR_AGENTS.ID_GV_CONTRACTOR, GV_CONTRACTOR_AGENTS.ID_GV_REPRESENTATIVE, "
            "GV_CONTRACTOR_AGENTS.NAME, GV_CONTRACTOR_AGENTS.LASTNAME, GV_CONTRACTOR_AGENTS.DESCRIPTION) "
            "VALUES (?, ?, '', '', '')"));
        insert.addBindValue(d->appendToContractor);
        insert.addBindValue(id);
        const bool linked = insert.exec() && insert.numRowsAffected() >= 0;
        if (!linked) {
            // A wait cut at the limit comes first: the engine words it as a record gone.
            const GVReferenceError refused(insert.lastError());
            if (GVWaitLimit::heldByOther(insert.lastError())) {
                // Another program has kept the contractor changing too long: the save is not
                // committed, and the user saves again in a moment.
                ew->formSaveFailed();
                // Shown at once, because tellAfterSave would keep silent about a transaction that
                // is not committed. The request is left standing, so the next save tries the link
                // again.
                GVMessageBox::critical(parent, tr("Zapisywanie"), GVWaitLimit::text());
            } else if (refused.kind() == GVReferenceError::NamesGone
                       && refused.column() == QLatin1String("ID_GV_CONTRACTOR")) {
                // Deleted after the read: as if gone before. The refused statement leaves the
                // transaction usable, and the representative is saved.
                contractorGone();
            } else {
                GV_TRACE(QStringLiteral("GV_CONTRACTOR_AGENTS not inserted: ") + insert.lastError().text());
                tellAfterSave(parent, failed);
            }
            return;
        }
    }
    // Reached only when the link exists, new or old; the failures that leave earlier, apart from a
    // gone contractor, keep the request for the next save.
    if (d->appendOnce)
        d->appendToContractor = -1;
    if (GVFindWindow* fw = ew->findWindow())
        fw->refresh();
}

// Builds the tree the advanced search offers. From the representative it branches to features with
// their attributes and kinds, to contractors through the agents link, to telephones with their
// type and to e-mails.
void GVRepresentativeUnit::initSearch()
{
    auto* root = new SingleNode(this);
    root->setName(tr("Reprezentant"));
    auto* features = new MultipleNode(QStringLiteral("REPR_FEATURES"));
    auto* attributes = new SingleNode(QStringLiteral("ATTRIBUTE2"));
    attributes->setElementFieldName(QStringLiteral("ID_GV_FEATURE2_KIND"));
    auto* kinds = new SingleNode(QStringLiteral("FEATURE2_KIND"));
    kinds->setTableType(Node::Elements);
    attributes->addChild(kinds);
    features->addChild(attributes);
    root->addChild(features);
    auto* agents = new MultipleNode(QStringLiteral("CONTRACTOR_AGENTS"));
    auto* contractor = new SingleNode(QStringLiteral("CONTRACTOR"));
    contractor->setName(tr("Kontrahent"));
    contractor->setTableType(Node::Other);
    agents->addChild(contractor);
    root->addChild(agents);
    auto* phones = new MultipleNode(QStringLiteral("REPRESENTATIVE_TEL"));
    phones->addChild(new SingleNode(QStringLiteral("TELEPHONE_TYPE")));
    root->addChild(phones);
    root->addChild(new MultipleNode(QStringLiteral("REPRESENTATIVE_EMAIL")));
    root->addLeaves();
    root->print();
    setSearchRoot(root);
}

GV_UNIT_ENTRY(GVRepresentativeUnit)
