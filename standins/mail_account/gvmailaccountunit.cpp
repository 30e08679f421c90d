/*
 * Describes the mail account table to the unit framework. initUnit() sets the unit's names, builds
 * the columns from a small list and ties in the rows that belong to an account. canDelete() then
 * guards accounts that mail items still refer to.
 */
#include "gvmailaccountunit.h"

#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinchildrows.h"
#include "standinmenu.h"

GVMailAccountUnit::GVMailAccountUnit() = default;

int GVMailAccountUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("MAIL_ACCOUNT"));
    setTableName(QStringLiteral("GV_MAIL_ACCOUNT"));
    setLabel(QStringLiteral("Konta pocztowe"));
    setUiForm(QStringLiteral("units/mail_account/form.ui"));
    // Reads back the table name and label set above, so those setters have to run first.
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    struct Column
    {
        const char* name;
        const char* label;
        int list;
    };
    // The password is edited on the form but never listed.
    const Column columns[] = {
        {"MAIL", "Adres e-mail", 1},
        {"HOST_NAME_SEND", "Serwer SMTP", 1},
        {"HOST_NAME_RECEIVE", "Serwer POP3", 1},
        {"USER_NAME_RECEIVE", "Użytkownik POP3", 1},
        {"PASSWORD_RECEIVE", "Hasło POP3", 0},
    };
    // Column names are plain ASCII, but labels hold Polish letters and need the UTF-8 conversion.
    // PASSWORD_RECEIVE, for example, becomes a 255-character field with setShowFind(0).
    for (const Column& c : columns) {
        auto* f = new GVDbFieldVarchar(QString::fromLatin1(c.name), QString::fromUtf8(c.label), 255);
        f->setColWidth(150);
        f->setShowFind(c.list);
        table->addField(f);
    }
    table->addField(new GVDbFieldInteger(QStringLiteral("REMEMBER_PASSWD_RECEIVE"), QStringLiteral("Pamiętaj hasło")));
    setDbTable(table);
    // The marks of the messages an account has already received go with the account.
    standinChildRows(app, this, "MAIL_RECEIVED", "GV_MAIL_RECEIVED", "ID_GV_MAIL_ACCOUNT", "Odebrane wiadomości");
    registerChild(QStringLiteral("MAIL_RECEIVED"));
    addStandardActions();
    return 0;
}

void GVMailAccountUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("MAIL"));
}

bool GVMailAccountUnit::canDelete(GVFindWindow* fw)
{
    // Only mail items are named here; the GV_MAIL_RECEIVED rows are left out because they go with
    // the account.
    return standinCanDelete(this, fw, {"GV_MAIL_ITEMS.ID_GV_MAIL_ACCOUNT"},
                            QString::fromUtf8("Do tego konta pocztowego należą wiadomości e-mail."));
}

GV_UNIT_ENTRY(GVMailAccountUnit)
