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
#include "gvrepresentativepropunit.h"
#include "gvsqlselectcursor.h"
#include "standinchildrows.h"
#include "standinmenu.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

struct GVContactUnit::Private
{
    int lastId = -1;
    GVContactUnit::Type lastType = GVContactUnit::Contractor;
};

namespace {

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
    if (!ew)
        return;
    giveOwner(ew, type == Representative ? QStringLiteral("ID_GV_REPRESENTATIVE") : QStringLiteral("ID_GV_CONTRACTOR"),
              id);
}

GVEditWindow* GVContactUnit::editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                                       const char* name)
{
    GVEditWindow* ew = GVUnit::editWindowConstructorCall(unit, fw, id, parent, name);
    if (!ew || id >= 0 || !fw || !fw->sqlCursor())
        return ew;
    // "Nowy" in a list narrowed to one person's history (the representative's "Historia" sets the
    // list's only added condition): the new contact is that person's, as "Kontakt" makes it, and
    // so shows in that list.
    static const QRegularExpression owner(
        QStringLiteral("^\\s*GV_CONTACT\\.(ID_GV_REPRESENTATIVE|ID_GV_CONTRACTOR)\\s*=\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch m = owner.match(fw->sqlCursor()->additionalWhere());
    if (m.hasMatch())
        giveOwner(ew, m.captured(1), m.captured(2).toInt());
    return ew;
}

void GVContactUnit::giveOwner(GVEditWindow* ew, const QString& column, int id)
{
    // The form shows only the note: the owner goes into the row the window saves, inside the
    // window's transaction, so a failure rolls the whole contact back.
    connect(ew, &GVEditWindow::saveObjectSignal, this, [column, id](int contactId) {
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE GV_CONTACT SET ") + column + QStringLiteral("=? WHERE ID=?"));
        q.addBindValue(id);
        q.addBindValue(contactId);
        if (contactId < 0 || !q.exec() || q.numRowsAffected() != 1)
            GVAppWindow::addDbError(QStringLiteral("GV_CONTACT ") + column + QLatin1Char(' ')
                                    + q.lastError().text());
    });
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
