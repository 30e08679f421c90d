/*
 * Describes the user table and decides which users may be deleted. initUnit() builds the fields
 * and ties in the rows a user owns. canDelete() applies its own two refusals by counting granted
 * rights in SQL, and leaves what passes them to the base class.
 */
#include "gvusersunit.h"

#include "gvdbfieldrequiredvarchar.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "standinchildrows.h"
#include "standinmenu.h"

#include <QSqlQuery>

GVUsersUnit::GVUsersUnit() = default;

int GVUsersUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("USERS"));
    setTableName(QStringLiteral("GV_USER"));
    setLabel(QStringLiteral("Użytkownicy"));
    setUiForm(QStringLiteral("units/users/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Imię i nazwisko"), 100);
    name->setColWidth(220);
    name->setShowFind(1);
    table->addField(name);
    // The host finds the user by login at start-up: an empty one names nobody who can log in, and
    // two alike are refused (the schema enforces it too).
    auto* login = new GVDbFieldRequiredVarchar(QStringLiteral("LOGIN"), QStringLiteral("Login"), 50);
    login->setColWidth(120);
    login->setShowFind(1);
    login->setUnique(2);
    table->addField(login);
    setDbTable(table);
    // What is the user's own goes with the user: rights, saved search criteria, default attributes.
    // (Mail accounts and messages stay: their delete is the mail units' business.)
    static const struct { const char* unit; const char* table; const char* column; const char* label; } own[] = {
        {"USER_ACCESS", "GV_USER_ACCESS", "ID_GV_USER", "Uprawnienia użytkownika"},
        {"USER_SAVED_CRITERIA", "GV_SAVED_CRITERIA", "ID_GV_USER", "Zapisane kryteria użytkownika"},
        {"USER_ATTRIBUTE_DEFAULTS", "GV_ATTRIBUTE_DEFAULTS", "ID_GV_USERS", "Domyślne cechy użytkownika"},
        {"USER_ATTRIBUTE2_DEFAULTS", "GV_ATTRIBUTE2_DEFAULTS", "ID_GV_USERS", "Domyślne cechy użytkownika"},
        {"USER_ATTRIBUTE3_DEFAULTS", "GV_ATTRIBUTE3_DEFAULTS", "ID_GV_USERS", "Domyślne cechy użytkownika"},
    };
    // The column is given for each table because the names differ: ID_GV_USER in the first two,
    // ID_GV_USERS in the attribute tables.
    for (const auto& rows : own) {
        standinChildRows(app, this, rows.unit, rows.table, rows.column, rows.label);
        registerChild(QString::fromLatin1(rows.unit));
    }
    addStandardActions();
    return 0;
}

void GVUsersUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("SYSTEM"));
}

namespace {
// Distinct (unit, right) pairs granted to anybody, and to users other than the one given.
const char* const kEveryRight =
    "SELECT COUNT(DISTINCT A.UNIT_NAME || '/' || A.PERMISSION) FROM GV_USER_ACCESS A "
    "JOIN GV_USER U ON U.ID = A.ID_GV_USER";
// The slash keeps pairs apart: without it, unit AB with right C and unit A with right BC would
// count as one. DISTINCT makes a right granted twice count once.
const char* const kUserRights =
    "SELECT COUNT(DISTINCT A.UNIT_NAME || '/' || A.PERMISSION) FROM GV_USER_ACCESS A WHERE A.ID_GV_USER = ?";
// Binds the excluded user's ID first, then the number of rights that makes a full set.
const char* const kOthersWithEveryRight =
    "SELECT COUNT(*) FROM GV_USER U WHERE U.ID <> ? AND (SELECT COUNT(DISTINCT A.UNIT_NAME || '/' || "
    "A.PERMISSION) FROM GV_USER_ACCESS A WHERE A.ID_GV_USER = U.ID) = ?";

// Runs a query that yields one number, binding the values in order. Gives -1 on failure, which no
// real count can be.
int count(const char* sql, const QVariantList& values)
{
    QSqlQuery q;
    q.prepare(QString::fromLatin1(sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

// Comparing counts is enough because a user's pairs are a subset of all granted pairs: with 12 in
// all, a user with 12 holds every one and a user with 11 does not. The test for a positive total
// keeps 0 == 0 (nothing granted) and -1 == -1 (both queries failed) from passing as a full set.
bool GVUsersUnit::holdsEveryRight(int userId)
{
    const int every = count(kEveryRight, {});
    return every > 0 && count(kUserRights, {userId}) == every;
}

// Gives false on a failed query as well, which canDelete() treats as there being nobody else.
bool GVUsersUnit::anotherUserHoldsEveryRight(int userId)
{
    const int every = count(kEveryRight, {});
    return every > 0 && count(kOthersWithEveryRight, {userId, every}) > 0;
}

bool GVUsersUnit::canDelete(GVFindWindow* fw)
{
    // A missing window counts as no selection; the base class then decides.
    const int id = fw ? fw->getSelectedId() : -1;
    if (id < 0)
        return GVUnit::canDelete(fw);
    // fw cannot be null from here on, since a null one gave -1 above.
    QWidget* parent = fw->getQtMainWindow();
    if (id == GVAppWindow::getLoggedUserId()) {
        GVMessageBox::warning(parent, tr("Użytkownicy"),
                              tr("Nie można usunąć konta, na którym jesteś zalogowany."));
        return false;
    }
    // With 12 rights granted in all, a user with 12 is refused while the others have at most 11,
    // and passes once another reaches 12.
    if (holdsEveryRight(id) && !anotherUserHoldsEveryRight(id)) {
        GVMessageBox::warning(parent, tr("Użytkownicy"),
                              tr("To jedyny użytkownik ze wszystkimi uprawnieniami. Nadaj je najpierw "
                                 "innemu użytkownikowi."));
        return false;
    }
    return GVUnit::canDelete(fw);
}

GV_UNIT_ENTRY(GVUsersUnit)
