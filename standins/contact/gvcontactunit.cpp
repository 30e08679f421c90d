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
#include "gvrecordlock.h"
#include "gvrepresentativepropunit.h"
#include "standinchildrows.h"
#include "standinmenu.h"

#include <QDate>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

struct GVContactUnit::Private
{
    int lastId = -1;
    GVContactUnit::Type lastType = GVContactUnit::Contractor;
    // The history open now and whose it is.
    QPointer<GVFindWindow> history;
    GVContactUnit::Type historyType = GVContactUnit::Contractor;
    int historyId = -1;
    // The edit window whose new contact belongs to someone, and to whom.
    QPointer<GVEditWindow> ownedWindow;
    GVContactUnit::Type ownerType = GVContactUnit::Contractor;
    int ownerId = -1;
    // The save running now holds the owner and names him in the row it inserts.
    bool ownerToWrite = false;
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

// Whether the person still exists; a failed read says yes, and the save's own check decides.
bool ownerExists(GVContactUnit::Type type, int id)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT 1 FROM ") + ownerTable(type) + QStringLiteral(" WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec())
        return true;
    return q.next();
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
    // existing contractor, takes those left naming a deleted one, in its own transaction.
    standinChildRows(app, this, "REPRESENTATIVE_AGENTS", "GV_CONTRACTOR_AGENTS", "ID_GV_REPRESENTATIVE",
                     "Kontrahenci reprezentanta")
        ->setParentUnitName(QStringLiteral("REPRESENTATIVE"));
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
    if (GVEditWindow* open = editWindow(); open && !open->getClosed()) {
        showEditWindow(nullptr, -1);
        GVMessageBox::warning(open->getQtMainWindow(), tr("Uwaga"),
                              tr("Najpierw zapisz albo zamknij otwarty kontakt."));
        return;
    }
    d->lastId = id;
    d->lastType = type;
    showEditWindow(nullptr, -1);
    GVEditWindow* ew = editWindow();
    if (!ew || ew->getClosed())
        return;
    giveOwner(ew, type, id);
}

GVFindWindow* GVContactUnit::showHistory(Type type, int id, const QString& whose)
{
    const QString caption = whose.trimmed().isEmpty() ? tr("%1 - historia").arg(label())
                                                      : tr("%1 - historia: %2").arg(label(), whose.trimmed());
    d->historyType = type;
    d->historyId = id;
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

void GVContactUnit::showEditWindow(GVFindWindow* fw, int id)
{
    // The history of a person deleted meanwhile, here or by another program, stays to be read but
    // takes no new contact.
    if (id < 0 && isHistory(fw) && !ownerExists(d->historyType, d->historyId)) {
        GVMessageBox::warning(fw->getQtMainWindow(), tr("Uwaga"),
                              d->historyType == Representative
                                  ? tr("Reprezentant, do którego należy ta historia, został usunięty. Nie można "
                                       "dodać do niej nowego kontaktu.")
                                  : tr("Kontrahent, do którego należy ta historia, został usunięty. Nie można "
                                       "dodać do niej nowego kontaktu."));
        return;
    }
    GVUnit::showEditWindow(fw, id);
}

GVEditWindow* GVContactUnit::editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                                       const char* name)
{
    GVEditWindow* ew = GVUnit::editWindowConstructorCall(unit, fw, id, parent, name);
    // "Nowy" in a history: the contact is the history's person's, as "Kontakt" makes it. One made
    // in the register belongs to nobody.
    if (ew && id < 0 && isHistory(fw))
        giveOwner(ew, d->historyType, d->historyId);
    return ew;
}

void GVContactUnit::giveOwner(GVEditWindow* ew, Type type, int id)
{
    d->ownedWindow = ew;
    d->ownerType = type;
    d->ownerId = id;
    d->ownerToWrite = false;
    // The form shows only the note: the owner goes into the row the window inserts, inside the
    // window's transaction, so a failure rolls the whole contact back.
    connect(ew, &GVEditWindow::saveObjectSignal, this, [this, ew](int contactId) {
        if (ew != d->ownedWindow || !d->ownerToWrite)
            return;
        d->ownerToWrite = false;
        const QString column = ownerColumn(d->ownerType);
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE GV_CONTACT SET ") + column + QStringLiteral(" = ? WHERE ID = ?"));
        q.addBindValue(d->ownerId);
        q.addBindValue(contactId);
        if (contactId < 0 || !q.exec() || q.numRowsAffected() != 1)
            GVAppWindow::addDbError(QStringLiteral("GV_CONTACT ") + column + QLatin1Char(' ')
                                    + q.lastError().text());
    });
}

bool GVContactUnit::canSave()
{
    d->ownerToWrite = false;
    GVEditWindow* ew = editWindow();
    // Only the save that inserts the contact names its owner; a later one leaves the row's owner.
    if (!ew || ew != d->ownedWindow || ew->currentId() >= 0)
        return true;
    // Held until the save ends: another program's delete of the person waits for it and fails.
    const GVRecordLock::Result owner = GVRecordLock::hold(ownerTable(d->ownerType), d->ownerId);
    if (owner == GVRecordLock::Held) {
        d->ownerToWrite = true;
        return true;
    }
    const bool representative = d->ownerType == Representative;
    QString text;
    if (owner == GVRecordLock::Gone)
        text = representative ? tr("Reprezentant, do którego należy ten kontakt, został usunięty. Kontakt nie został "
                                   "zapisany.")
                              : tr("Kontrahent, do którego należy ten kontakt, został usunięty. Kontakt nie został "
                                   "zapisany.");
    else
        text = representative ? tr("Reprezentant, do którego należy ten kontakt, został w tej chwili zmieniony lub "
                                   "usunięty przez innego użytkownika. Kontakt nie został zapisany; zapisz go jeszcze "
                                   "raz.")
                              : tr("Kontrahent, do którego należy ten kontakt, został w tej chwili zmieniony lub "
                                   "usunięty przez innego użytkownika. Kontakt nie został zapisany; zapisz go jeszcze "
                                   "raz.");
    GVMessageBox::warning(ew->getQtMainWindow(), tr("Uwaga"), text);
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
