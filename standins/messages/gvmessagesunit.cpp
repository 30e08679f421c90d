/*
 * Lists the stored messages and adds new ones. initUnit() describes just the title and body for
 * the list and form, while acceptMessage() writes the whole row with its own INSERT. A column
 * added to the table description therefore does not reach stored messages by itself.
 */
#include "gvmessagesunit.h"

#include "gvdbfieldblob.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvmessage.h"
#include "gvmessagebox.h"
#include "standinmenu.h"

#include <QSqlError>
#include <QSqlQuery>

GVMessagesUnit::GVMessagesUnit() = default;

int GVMessagesUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("MESSAGES"));
    setTableName(QStringLiteral("GV_MESSAGE"));
    setLabel(QStringLiteral("Wiadomości"));
    setUiForm(QStringLiteral("units/messages/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* title = new GVDbFieldVarchar(QStringLiteral("TITLE"), QStringLiteral("Tytuł"), 200);
    title->setColWidth(300);
    title->setShowFind(1);
    table->addField(title);
    table->addField(new GVDbFieldBlob(QStringLiteral("BODY"), QStringLiteral("Treść")));
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVMessagesUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("SYSTEM"));
}

void GVMessagesUnit::acceptMessage(GVMessage* message)
{
    if (!message)
        return;
    QSqlQuery q;
    // The ten placeholders are filled by position, so the bindings below must keep the order of
    // this column list.
    q.prepare(QStringLiteral("INSERT INTO GV_MESSAGE (TITLE, BODY, SENDER_ID, RECIPIENT_ID, SEND_DATE, SEND_TIME, "
                             "EXPIRE_DATE, EXPIRE_TIME, REASON, ACCEPTANCE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(message->getTitle());
    q.addBindValue(message->getBody());
    // The sender is whoever is logged in, not a value read from the message.
    q.addBindValue(GVAppWindow::getLoggedUserId());
    q.addBindValue(message->getRecipientId());
    q.addBindValue(message->getSendDate());
    q.addBindValue(message->getSendTime());
    q.addBindValue(message->getExpireDate());
    q.addBindValue(message->getExpireTime());
    q.addBindValue(message->getReason());
    q.addBindValue(message->getAcceptance() ? 1 : 0);
    if (!q.exec())
        GVMessageBox::critical(nullptr, QStringLiteral("Błąd"),
                               QStringLiteral("Nie można zapisać wiadomości: ") + q.lastError().text());
    // Reached after a failed INSERT too, so the caller must pass a heap object and not use it
    // afterwards.
    delete message;
}

GV_UNIT_ENTRY(GVMessagesUnit)
