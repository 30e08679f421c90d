/*
 * Sets up the unit behind the mailing log: its table, a child unit for the recipients, a menu
 * entry, and slots that adapt find windows as they are created. initUnit() drives this, and its
 * later steps rely on the names set at its start. Contractor lists gain a toolbar button that
 * hands the selected ids to showMailingDialog(), which opens and fills the dialog. The dialog then
 * comes back here, asking findMail() and getSentMails() which addresses a message has already
 * reached, so the stored log decides what a later mailing leaves unchecked.
 */
#include "gvmailbulkunit.h"

#include "gvappwindow.h"
#include "gvdbfielddate.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldtime.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmailerdialog.h"
#include "gvmessagebox.h"
#include "gvpropunit.h"
#include "gvxmailingtable.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBar>

struct GVMailBulkUnit::Private
{
};

GVMailBulkUnit::GVMailBulkUnit() : d(std::make_unique<Private>()) {}

GVMailBulkUnit::~GVMailBulkUnit() = default;

int GVMailBulkUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    // The names come first: initDb() builds the table from tableName() and label(), and
    // addStandardActions() checks access by unitName().
    setUnitName(QStringLiteral("MAIL_BULK"));
    setTableName(QStringLiteral("GV_MAIL_BULK"));
    setLabel(tr("Dystrybucja poczty"));
    setUiForm(QStringLiteral("units/mail_bulk/form.ui"));
    initDb();
    registerRecipients(app);
    addStandardActions();
    if (app)
        connect(app, &GVAppWindow::createEditWindow, this, &GVMailBulkUnit::createCustomActions);
    connect(this, &GVUnit::findWindowCreated, this, &GVMailBulkUnit::onFindWindowCreated);
    // The contractor unit has to be obtainable at this moment; if it is not, no connection is made
    // and its lists get no mailing button.
    if (GVUnit* contractors = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")))
        connect(contractors, &GVUnit::findWindowCreated, this, &GVMailBulkUnit::onContractorFindWindowCreated);
    return 0;
}

int GVMailBulkUnit::initDb()
{
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), tr("Nazwa"), 255);
    name->setShowFind(1);
    name->setShowSearch(true);
    name->setShowCombo(true);
    name->setColWidth(300);
    table->addField(name);
    auto* mail = new GVDbFieldForeignId(QStringLiteral("MAIL_ITEMS"), QStringLiteral("MMS"), tr("identyfikator"),
                                        QStringLiteral("-1"));
    mail->setShowFind(0);
    table->addField(mail);
    // The subject is not a column of the mailing: it is reached through the foreign id field
    // above, which therefore has to exist first.
    auto* subject = new GVDbFieldForeignField(mail, QStringLiteral("SUBJECT"));
    subject->setLabel(tr("Temat"));
    subject->setShowFind(1);
    subject->setColWidth(200);
    table->addField(subject);
    auto* date = new GVDbFieldDate(QStringLiteral("M_DATE"), tr("Data"));
    date->setShowFind(1);
    table->addField(date);
    auto* time = new GVDbFieldTime(QStringLiteral("M_TIME"), tr("Czas"));
    time->setShowFind(1);
    table->addField(time);
    setDbTable(table);
    return 0;
}

// A mailing's recipient rows have no window of their own; as the mailing's children they go with
// it, in its delete's transaction.
void GVMailBulkUnit::registerRecipients(GVAppWindow* app)
{
    auto* recipients = new GVPropUnit;
    recipients->setParent(this);
    recipients->initUnit(app, false);
    recipients->setUnitName(QStringLiteral("MAIL_MITEM"));
    recipients->setTableName(QStringLiteral("GV_MAIL_MITEM"));
    recipients->setLabel(tr("Adresaci mailingu"));
    auto* table = new GVDbTable(recipients->tableName(), recipients->label());
    table->setParent(recipients);
    GVDbFieldId::addUnseen(table);
    // Holds the id of the mailing a recipient belongs to; it is the join field set below, and
    // getSentMails() filters on the same column.
    auto* mailing = new GVDbFieldInteger(QStringLiteral("ID_GV_MAIL_BULK"), label());
    mailing->setShowFind(0);
    table->addField(mailing);
    recipients->setDbTable(table);
    recipients->setJoinField(mailing);
    if (app)
        app->registerUnit(recipients->unitName(), recipients);
    registerChild(recipients->unitName());
}

void GVMailBulkUnit::addStandardActions()
{
    GVAppWindow* app = appWindow() ? appWindow() : GVAppWindow::get();
    if (!app || !app->hasAccess(unitName(), QString()))
        return;
    QMenu* menu = app->getMenu(QStringLiteral("MAIL"));
    setMenu(menu);
    // Left enabled without "BROWSE": the role map listing the unit is what grants the log.
    auto* action = new QAction(QIcon(QStringLiteral("icons/mail_items.png")), label(), app->getQtMainWindow());
    action->setObjectName(QStringLiteral("GVMailBulkUnit-action"));
    connect(action, &QAction::triggered, this, [this]() { showFindWindow(); });
    if (menu)
        menu->addAction(action);
}

// The window is ignored and every mailing may go, as far as this unit decides. Its own find
// windows still offer no delete, because onFindWindowCreated() removes that action.
bool GVMailBulkUnit::canDelete(GVFindWindow*)
{
    return true;
}

void GVMailBulkUnit::createCustomActions(GVEditWindow* ew)
{
    if (!ew)
        GV_FATAL(QStringLiteral("!ew"));
}

void GVMailBulkUnit::onFindWindowCreated(GVFindWindow* fw)
{
    if (!fw)
        GV_FATAL(QStringLiteral("!ew"));
    if (fw->unitName() != unitName())
        return;
    // The log is written only by mailings: no new, edit or delete.
    for (const char* name : {"fwDelAct", "fwNewAct", "fwEditAct"}) {
        QAction* action = fw->getAction(QString::fromLatin1(name));
        if (!action)
            GV_FATAL(QStringLiteral("!action"));
        // Destroying a QAction also takes it out of the menus and toolbars that show it, so
        // nothing else has to be cleaned up.
        delete action;
    }
}

void GVMailBulkUnit::onContractorFindWindowCreated(GVFindWindow* fw)
{
    GVAppWindow* app = appWindow() ? appWindow() : GVAppWindow::get();
    QMainWindow* mw = fw ? fw->getQtMainWindow() : nullptr;
    // A null fw leaves mw null, so the test stops before fw->getMode() is reached. Windows in a
    // mode other than Browse stay unchanged.
    if (!mw || !app || !app->hasAccess(unitName(), QString()) || fw->getMode() != GVFindWindow::Browse)
        return;
    auto* bar = mw->findChild<QToolBar*>(QStringLiteral("Edycja"));
    if (!bar)
        return;
    // A mailing goes to several contractors: the list lets the user pick more than one.
    fw->setSelectionMulti();
    // Every opening of the contractors' list adds the button: its picture is read once.
    auto* action = new QAction(GVMainWindow::icon(QStringLiteral("icons/mail_items.png")), tr("Wysyłka seryjna"), mw);
    action->setObjectName(QStringLiteral("mailBulkAct"));
    // The action belongs to the main window and the connection to this unit, so neither keeps the
    // find window alive; the guarded pointer reads null once it is gone.
    QPointer<GVFindWindow> window(fw);
    connect(action, &QAction::triggered, this, [this, window]() {
        if (!window)
            return;
        const QList<int> ids = window->getSelectedIds(0);
        if (ids.isEmpty()) {
            GVMessageBox::warning(window->getQtMainWindow(), tr("Uwaga"),
                                  tr("Zaznacz kontrahentów, do których ma trafić wysyłka."));
            return;
        }
        showMailingDialog(ids, CalledByContractor, -1);
    });
    bar->addAction(action);
}

GVMailerDialog* GVMailBulkUnit::showMailingDialog(const QList<int>& contractorIds, CalledBy calledBy, int campaign)
{
    // The dialog has no parent and deletes itself after it is cancelled, once pending results are
    // written, so a caller keeping the returned pointer should guard it.
    auto* dialog = new GVMailerDialog(calledBy, campaign);
    dialog->show();
    dialog->mailingTable()->fill(contractorIds);
    // Needs the rows from fill(): it checks them all, then unchecks those whose address the chosen
    // message has already reached.
    dialog->refreshSentEarlier();
    return dialog;
}

// One message may have gone out in several mailings, hence a list. An empty one means no mailing
// or a failed query, which is only traced.
QList<int> GVMailBulkUnit::findMail(int mailId) const
{
    QList<int> out;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID FROM GV_MAIL_BULK WHERE ID_GV_MAIL_ITEMS = ?"));
    q.addBindValue(mailId);
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("findMail: ") + q.lastError().text());
        return out;
    }
    while (q.next())
        out.append(q.value(0).toInt());
    return out;
}

// Only recipients marked as sent count, so an address that failed or was never started is missing
// here and stays checked in the next mailing of that message. Repeated addresses are kept; the
// dialog collects them in a set.
QStringList GVMailBulkUnit::getSentMails(int mailingId) const
{
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ADDRESS FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ? AND ID_GV_SENT = 1"));
    q.addBindValue(mailingId);
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("getSentMails: ") + q.lastError().text());
        return out;
    }
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

GV_UNIT_ENTRY(GVMailBulkUnit)
