#include "gvcontactunit.h"

#include "gvappwindow.h"
#include "gvdbfielddate.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldtime.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvrecordcheck.h"
#include "gvreferenceerror.h"
#include "gvrepresentativepropunit.h"
#include "gvsettings.h"
#include "gvwaitlimit.h"
#include "standinchildrows.h"
#include "standinmenu.h"

#include <QAction>
#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

// Whose a new contact is: a contractor's or representative's, or nobody's (the register's).
struct GVContactUnit::Owner
{
    bool some = false;
    GVContactUnit::Type type = GVContactUnit::Contractor;
    int id = -1;
    // The person's name, for the window's title.
    QString whose;

    bool operator==(const Owner& o) const { return some == o.some && (!some || (type == o.type && id == o.id)); }
    bool operator!=(const Owner& o) const { return !(*this == o); }
};

struct GVContactUnit::Private
{
    int lastId = -1;
    GVContactUnit::Type lastType = GVContactUnit::Contractor;
    // The history open now and whose it is.
    QPointer<GVFindWindow> history;
    GVContactUnit::Owner historyOwner;
    // The contact window whose new contact belongs to someone, and to whom.
    QPointer<GVEditWindow> ownedWindow;
    GVContactUnit::Owner owner;
    // The owner of the contact window being built now.
    GVContactUnit::Owner pending;
};

namespace {

// A history is a list of its own: the framework's look-up of the unit's list never takes it.
const QString HistoryWindowType = QStringLiteral("GVContactHistory");

QString ownerTable(GVContactUnit::Type type)
{
    return type == GVContactUnit::Representative ? QStringLiteral("GV_REPRESENTATIVE") : QStringLiteral("GV_CONTRACTOR");
}

QString ownerColumn(GVContactUnit::Type type)
{
    return type == GVContactUnit::Representative ? QStringLiteral("ID_GV_REPRESENTATIVE")
                                                 : QStringLiteral("ID_GV_CONTRACTOR");
}

QString goneText(GVContactUnit::Type type)
{
    return type == GVContactUnit::Representative
               ? GVContactUnit::tr("Reprezentant, do którego należy ten kontakt, został usunięty. Kontakt nie został "
                                   "zapisany.")
               : GVContactUnit::tr("Kontrahent, do którego należy ten kontakt, został usunięty. Kontakt nie został "
                                   "zapisany.");
}

// The person's name as the lists show it; empty when it cannot be read.
QString personName(GVContactUnit::Type type, int id)
{
    QSqlQuery q;
    q.prepare(type == GVContactUnit::Representative
                  ? QStringLiteral("SELECT TRIM(COALESCE(NAME, '') || ' ' || COALESCE(LASTNAME, '')) FROM GV_REPRESENTATIVE "
                                   "WHERE ID = ?")
                  : QStringLiteral("SELECT TRIM(COALESCE(NAME, '')) FROM GV_CONTRACTOR WHERE ID = ?"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toString().trimmed() : QString();
}

GVDbFieldVarchar* shownVarchar(const char* name, const char* label, int length, int width)
{
    auto* f = new GVDbFieldVarchar(QString::fromLatin1(name), QString::fromUtf8(label), length);
    f->setShowFind(1);
    f->setShowSearch(true);
    f->setColWidth(width);
    return f;
}

GVDbFieldInteger* hiddenInteger(const char* name, const char* label)
{
    auto* f = new GVDbFieldInteger(QString::fromLatin1(name), QString::fromUtf8(label));
    f->setShowFind(0);
    return f;
}

// A helper unit known by name: the search tree and the representative form reach it that way.
void registerHelper(GVAppWindow* app, GVUnit* owner, GVUnit* unit, const char* name, const char* table,
                    const char* label)
{
    unit->setParent(owner);
    unit->setUnitName(QString::fromLatin1(name));
    unit->setTableName(QString::fromLatin1(table));
    unit->setLabel(QString::fromUtf8(label));
    if (app)
        app->registerUnit(unit->unitName(), unit);
}

} // namespace

GVContactUnit::GVContactUnit() : d(std::make_unique<Private>()) {}

GVContactUnit::~GVContactUnit() = default;

int GVContactUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("CONTACT"));
    setTableName(QStringLiteral("GV_CONTACT"));
    setLabel(QStringLiteral("Kontakty"));
    setUiForm(QStringLiteral("units/contact/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    table->addField(hiddenInteger("ID_GV_REPRESENTATIVE", "Reprezentant"));
    table->addField(hiddenInteger("ID_GV_CONTRACTOR", "Kontrahent"));
    // When the contact took place: a new one starts at the moment it is opened (the form's date
    // and time editors start there), and the user may set an earlier one.
    auto* date = new GVDbFieldDate(QStringLiteral("CONTACT_DATE"), QStringLiteral("Data"));
    date->setShowFind(1);
    date->setColWidth(90);
    table->addField(date);
    auto* time = new GVDbFieldTime(QStringLiteral("CONTACT_TIME"), QStringLiteral("Czas"));
    time->setShowFind(1);
    time->setColWidth(70);
    table->addField(time);
    table->addField(shownVarchar("NOTE", "Notatka", 1000, 400));
    setDbTable(table);
    if (app)
        connect(app, &GVAppWindow::createEditWindow, this, &GVContactUnit::stampNewContact);

    // Telephone types: a dictionary the telephones point to.
    auto* types = new GVUnit;
    registerHelper(app, this, types, "TELEPHONE_TYPE", "GV_TELEPHONE_TYPE", "Rodzaje telefonów");
    auto* typesTable = new GVDbTable(types->tableName(), types->label());
    typesTable->setParent(types);
    GVDbFieldId::addUnseen(typesTable);
    typesTable->addField(shownVarchar("NAME", "Rodzaj telefonu", 50, 200));
    types->setDbTable(typesTable);

    // Links between contractors and their representatives: a contractor's delete takes its links
    // (the representatives stay, in their own register); a linked representative is not deleted.
    auto* agents = new GVPropUnit;
    agents->initUnit(app, false);
    registerHelper(app, this, agents, "CONTRACTOR_AGENTS", "GV_CONTRACTOR_AGENTS", "Reprezentanci kontrahenta");
    auto* agentsTable = new GVDbTable(agents->tableName(), agents->label());
    agentsTable->setParent(agents);
    GVDbFieldId::addUnseen(agentsTable);
    auto* contractor = new GVDbFieldForeignId(QStringLiteral("CONTRACTOR"), QStringLiteral("CA"),
                                              QStringLiteral("Kontrahent"));
    contractor->setShowFind(0);
    agentsTable->addField(contractor);
    auto* representative = new GVDbFieldForeignId(QStringLiteral("REPRESENTATIVE"), QStringLiteral("RA"),
                                                  QStringLiteral("Reprezentant"));
    representative->setShowFind(0);
    agentsTable->addField(representative);
    agents->setDbTable(agentsTable);
    agents->setJoinField(contractor);
    agents->setParentUnitName(QStringLiteral("CONTRACTOR"));

    struct Child { const char* unit; const char* table; const char* label; const char* nameLabel; int length; };
    static const Child children[] = {
        {"REPRESENTATIVE_TEL", "GV_REPRESENTATIVE_TEL", "Telefony", "Numer telefonu", 40},
        {"REPRESENTATIVE_EMAIL", "GV_REPRESENTATIVE_EMAIL", "E-maile", "Adres e-mail", 100},
    };
    for (const Child& c : children) {
        auto* unit = new GVRepresentativePropUnit;
        unit->GVPropUnit::initUnit(app, false);
        registerHelper(app, this, unit, c.unit, c.table, c.label);
        auto* t = new GVDbTable(unit->tableName(), unit->label());
        t->setParent(unit);
        GVDbFieldId::addUnseen(t);
        auto* parent = new GVDbFieldForeignId(QStringLiteral("REPRESENTATIVE"), QStringLiteral("R"),
                                              QStringLiteral("Reprezentant"));
        parent->setShowFind(0);
        parent->setHidden(true);
        t->addField(parent);
        if (QByteArray(c.unit) == "REPRESENTATIVE_TEL") {
            auto* type = new GVDbFieldForeignId(QStringLiteral("TELEPHONE_TYPE"), QStringLiteral("T"),
                                                QStringLiteral("Rodzaj telefonu"));
            type->setShowFind(0);
            type->setHidden(true);
            t->addField(type);
        }
        t->addField(shownVarchar("NAME", c.nameLabel, c.length, 220));
        unit->setDbTable(t);
        unit->setJoinField(parent);
        unit->setParentUnitName(QStringLiteral("REPRESENTATIVE"));
    }
    // The same links seen from the representative: his delete, refused while a link names an
    // existing contractor, takes those left naming a deleted one, in its own transaction. A link
    // another program saved after the register's check stays and the database refuses the delete.
    GVPropUnit* links = standinChildRows(app, this, "REPRESENTATIVE_AGENTS", "GV_CONTRACTOR_AGENTS",
                                         "ID_GV_REPRESENTATIVE", "Kontrahenci reprezentanta");
    links->dbTable()->setTakenWithParent(QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM GV_CONTRACTOR WHERE GV_CONTRACTOR.ID = GV_CONTRACTOR_AGENTS.ID_GV_CONTRACTOR)"));
    links->setParentUnitName(QStringLiteral("REPRESENTATIVE"));
    addStandardActions();
    return 0;
}

void GVContactUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

void GVContactUnit::newContact(int id, Type type, int campaign)
{
    Q_UNUSED(campaign)
    // One contact is written at a time: an open one keeps the person it was opened for, and the
    // user's typing in it stays.
    if (GVEditWindow* open = openEditWindow()) {
        GVUnit::showEditWindow(nullptr, -1);
        GVMessageBox::warning(open->getQtMainWindow(), tr("Uwaga"),
                              tr("Najpierw zapisz albo zamknij otwarty kontakt."));
        return;
    }
    d->lastId = id;
    d->lastType = type;
    Owner owner;
    owner.some = true;
    owner.type = type;
    owner.id = id;
    showNewContact(nullptr, owner);
}

GVFindWindow* GVContactUnit::showHistory(int type, int id, const QString& whose)
{
    const QString caption = whose.trimmed().isEmpty() ? tr("%1 - historia").arg(label())
                                                      : tr("%1 - historia: %2").arg(label(), whose.trimmed());
    d->historyOwner.some = true;
    d->historyOwner.type = type == Representative ? Representative : Contractor;
    d->historyOwner.id = id;
    d->historyOwner.whose = whose.trimmed();
    if (isHistory(d->history)) {
        d->history->setCaption(caption);
        return raiseFindWindow(d->history);
    }
    GVFindWindow* fw = newFindWindow(false, QString(), 0);
    if (!fw)
        return nullptr;
    fw->setWindowType(HistoryWindowType);
    fw->setCaption(caption);
    d->history = fw;
    return fw;
}

bool GVContactUnit::isHistory(const GVFindWindow* fw) const
{
    return fw && fw == d->history && !d->history->getClosed();
}

GVEditWindow* GVContactUnit::openEditWindow()
{
    if (auto* ew = qobject_cast<GVEditWindow*>(checkWindowAlreadyOpened(QStringLiteral("GVEditWindow"))))
        return ew;
    GVEditWindow* ew = editWindow();
    return ew && !ew->getClosed() ? ew : nullptr;
}

void GVContactUnit::showEditWindow(GVFindWindow* fw, int id)
{
    if (id >= 0) {
        GVUnit::showEditWindow(fw, id);
        return;
    }
    if (!isHistory(fw)) {
        showNewContact(fw, Owner());
        return;
    }
    // The history of a person deleted meanwhile, here or by another program, stays to be read but
    // takes no new contact. A failed read lets the save's own check decide.
    if (GVRecordCheck::exists(ownerTable(d->historyOwner.type), d->historyOwner.id) == GVRecordCheck::Gone) {
        GVMessageBox::warning(fw->getQtMainWindow(), tr("Uwaga"),
                              d->historyOwner.type == Representative
                                  ? tr("Reprezentant, do którego należy ta historia, został usunięty. Nie można "
                                       "dodać do niej nowego kontaktu.")
                                  : tr("Kontrahent, do którego należy ta historia, został usunięty. Nie można "
                                       "dodać do niej nowego kontaktu."));
        return;
    }
    showNewContact(fw, d->historyOwner);
}

void GVContactUnit::showNewContact(GVFindWindow* fw, const Owner& owner)
{
    // The framework brings an open contact window to the front with what it holds. A new contact
    // in it is the owner's now, unless the user has typed it for another: then it keeps that
    // owner, as "Kontakt" keeps it, and the user saves or closes it first.
    GVEditWindow* open = openEditWindow();
    if (open && open->currentId() < 0 && ownerOf(open) != owner) {
        const QAction* save = open->getAction(QStringLiteral("saveAct"));
        if (save && save->isEnabled()) {
            GVUnit::showEditWindow(fw, -1);
            GVMessageBox::warning(open->getQtMainWindow(), tr("Uwaga"),
                                  tr("Najpierw zapisz albo zamknij otwarty kontakt."));
            return;
        }
        setOwner(open, owner);
    }
    d->pending = owner;
    GVUnit::showEditWindow(fw, -1);
    d->pending = Owner();
}

GVEditWindow* GVContactUnit::editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                                       const char* name)
{
    GVEditWindow* ew = GVUnit::editWindowConstructorCall(unit, fw, id, parent, name);
    if (!ew)
        return ew;
    // After the form's own handler: the contact has been inserted by then.
    connect(ew, &GVEditWindow::onSaveObjectNew, this, [this, ew] { writeOwner(ew); });
    if (id < 0)
        setOwner(ew, d->pending);
    return ew;
}

GVContactUnit::Owner GVContactUnit::ownerOf(const GVEditWindow* ew) const
{
    return ew && ew == d->ownedWindow ? d->owner : Owner();
}

void GVContactUnit::setOwner(GVEditWindow* ew, const Owner& owner)
{
    d->ownedWindow = ew;
    d->owner = owner;
    if (owner.some && owner.whose.isEmpty())
        d->owner.whose = personName(owner.type, owner.id);
    if (owner.some && d->owner.whose.isEmpty())
        d->owner.whose = owner.type == Representative ? tr("reprezentant nr %1").arg(owner.id)
                                                      : tr("kontrahent nr %1").arg(owner.id);
    // The framework's title, with whose contact it is, as the history's title says whose it is.
    const bool tabLayout =
        GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")) == QLatin1String("1");
    const QString caption = tabLayout ? label() : label() + QStringLiteral(" - edycja");
    ew->setCaption(owner.some ? tr("%1: %2").arg(caption, d->owner.whose) : caption);
}

void GVContactUnit::writeOwner(GVEditWindow* ew)
{
    const Owner owner = ownerOf(ew);
    if (!owner.some || ew->saveFailed() || ew->currentId() < 0)
        return;
    // The form shows only the note: the owner goes into the row the window has inserted, inside
    // the window's transaction. The database refuses a person deleted since canSave read him, also
    // by another program whose delete is not committed yet (the write waits for it, within limits).
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE GV_CONTACT SET ") + ownerColumn(owner.type) + QStringLiteral(" = ? WHERE ID = ?"));
    q.addBindValue(owner.id);
    q.addBindValue(ew->currentId());
    if (q.exec() && q.numRowsAffected() == 1)
        return;
    const bool held = GVWaitLimit::heldByOther(q.lastError());
    QString text;
    if (held) {
        text = GVWaitLimit::text();
    } else if (GVReferenceError(q.lastError()).kind() == GVReferenceError::NamesGone) {
        text = goneText(owner.type);
    } else {
        GV_TRACE(QStringLiteral("GV_CONTACT ") + ownerColumn(owner.type) + QLatin1Char(' ') + q.lastError().text());
        text = tr("Kontakt nie został zapisany z powodu błędu bazy danych.");
    }
    // Nothing of the contact is stored; the window keeps the note. The save tells it once its
    // transaction is over.
    ew->formSaveFailed();
    if (held)
        GVMessageBox::critical(ew->getQtMainWindow(), tr("Zapisywanie"), text);
    else
        GVMessageBox::warning(ew->getQtMainWindow(), tr("Uwaga"), text);
}

bool GVContactUnit::canSave()
{
    GVEditWindow* ew = editWindow();
    const Owner owner = ownerOf(ew);
    // Only the save that inserts the contact names its owner; a later one leaves the row's owner.
    if (!ew || !owner.some || ew->currentId() >= 0)
        return true;
    // Read, not held: the user learns before anything is written. A person deleted after this
    // read is refused by the database as the owner is written; a failed read leaves it to that.
    if (GVRecordCheck::exists(ownerTable(owner.type), owner.id) != GVRecordCheck::Gone)
        return true;
    GVMessageBox::warning(ew->getQtMainWindow(), tr("Uwaga"), goneText(owner.type));
    return false;
}

void GVContactUnit::stampNewContact(GVEditWindow* ew)
{
    if (!ew || ew->unitName() != unitName() || ew->currentId() >= 0)
        return;
    // A contact written by hand names its writer and when it was recorded, as those the bulk
    // mailing records do. Only the first save of the new record sets them: a later one keeps them.
    const int user = GVAppWindow::getLoggedUserId();
    connect(ew, &GVEditWindow::saveObjectSignal, this, [user](int contactId) {
        const QTime now = QTime::currentTime();
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE GV_CONTACT SET ID_GV_USERS = COALESCE(ID_GV_USERS, ?), "
                                 "REAL_DATE = COALESCE(REAL_DATE, ?), REAL_TIME = COALESCE(REAL_TIME, ?) WHERE ID = ?"));
        q.addBindValue(user > 0 ? QVariant(user) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(QDate::currentDate());
        q.addBindValue(QTime(now.hour(), now.minute(), now.second()));
        q.addBindValue(contactId);
        if (contactId < 0 || !q.exec() || q.numRowsAffected() != 1)
            GVAppWindow::addDbError(QStringLiteral("GV_CONTACT ID_GV_USERS ") + q.lastError().text());
    });
}

int GVContactUnit::lastContactId() const { return d->lastId; }

GVContactUnit::Type GVContactUnit::lastContactType() const { return d->lastType; }

GV_UNIT_ENTRY(GVContactUnit)
