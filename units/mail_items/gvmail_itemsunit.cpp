#include "gvmail_itemsunit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbfieldblob.h"
#include "gvdbfieldblobcompress.h"
#include "gvdbfielddate.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldtime.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvdeferredboxes.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvlog.h"
#include "gvmail.h"
#include "gvmaileditwindow.h"
#include "gvmaileditwindowro.h"
#include "gvmailer.h"
#include "gvmailfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlquery.h"
#include "gvtransactionguard.h"
#include "gvwaitlimit.h"
#include "singlenode.h"

#include <QAction>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QCoreApplication>
#include <QDate>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QTabWidget>
#include <QTime>
#include <QTimer>

struct GVMailItemsUnit::Private
{
    bool isDraft = true;
    QList<int> sentMailIds;
    std::unique_ptr<GVMailer> mailer;
    GVSqlQuery query;
    // Distributions whose failures their caller reports, and the reasons of failed ones.
    QHash<int, QPointer<QObject>> reporters;
    QHash<int, QString> distributionErrors;
    // Held distributions given up by their caller: no result of theirs is heard, also one that
    // was on its way when they were given up.
    QSet<int> givenUp;
    // Something of the user's send and receive round failed since it was started.
    bool roundFailed = false;
};

namespace {

void warn(const QString& text)
{
    GVMessageBox::warning(nullptr, QStringLiteral("Uwaga"), text);
}

// A statement of a list that did not write its one message: a message another program is
// changing is told once the list is done (held, in the limit's words), any other failure at once.
void failedInList(const QSqlQuery& query, const QString& text, bool* held)
{
    if (GVWaitLimit::heldByOther(query.lastError()))
        *held = true;
    else if (!text.isEmpty())
        warn(text);
}

// The box's first sentence and the reason, which ends as one sentence: a reason that ends with
// its own full stop (or another end of a sentence) gets no second one.
QString failureText(const QString& lead, const QString& reason)
{
    QString text = lead + QLatin1Char(' ') + reason;
    const QString trimmed = reason.trimmed();
    if (!trimmed.endsWith(QLatin1Char('.')) && !trimmed.endsWith(QLatin1Char('!')) && !trimmed.endsWith(QLatin1Char('?'))
        && !trimmed.endsWith(QChar(0x2026)))
        text += QLatin1Char('.');
    return text;
}

// Connects a signal given in the SIGNAL() form to a receiver's slot or signal given in the SLOT()
// or SIGNAL() form; a member the receiver lacks is refused before Qt would warn about it.
bool connectByName(const QObject* sender, const char* signal, const QObject* receiver, const char* member)
{
    if (!receiver || !member || (member[0] != '1' && member[0] != '2'))
        return false;
    const QByteArray normalized = QMetaObject::normalizedSignature(member + 1);
    const QMetaObject* mo = receiver->metaObject();
    const int index = member[0] == '1' ? mo->indexOfMethod(normalized.constData())
                                       : mo->indexOfSignal(normalized.constData());
    if (index < 0)
        return false;
    return QObject::connect(sender, signal, receiver, member);
}

bool hasSignal(const QObject* o, const char* normalizedSignature)
{
    return o && o->metaObject()->indexOfSignal(normalizedSignature) >= 0;
}

} // namespace

GVMailItemsUnit::GVMailItemsUnit()
    : d(new Private)
{
    d->mailer = std::make_unique<GVMailer>();
    d->mailer->setUnit(this);
    connect(d->mailer.get(), &GVMailer::mailSent, this, &GVMailItemsUnit::onMailSent);
    connect(d->mailer.get(), &GVMailer::mailSentError, this, &GVMailItemsUnit::onMailSentError);
    connect(d->mailer.get(), &GVMailer::distributeMailSent, this, &GVMailItemsUnit::onDistributeMailSent);
    connect(d->mailer.get(), &GVMailer::distributeMailError, this, &GVMailItemsUnit::onDistributeMailSentError);
    connect(d->mailer.get(), &GVMailer::mailRecv, this, &GVMailItemsUnit::onMailRecv);
    connect(d->mailer.get(), &GVMailer::mailRecvError, this, &GVMailItemsUnit::onMailRecvError);
    // A session of the round has ended: the list says how the round went, not its last step.
    // Said once the list has been read again on the same word, so that it is the last line shown.
    connect(d->mailer.get(), &GVMailer::updateGui, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto* fw = qobject_cast<GVMailFindWindow*>(findWindow()))
                    fw->onStatus(d->roundFailed ? tr("Wysyłanie i odbieranie zakończone z błędami")
                                                : tr("Wysyłanie i odbieranie zakończone"),
                                 false);
            },
            Qt::QueuedConnection);
    });
}

GVMailItemsUnit::~GVMailItemsUnit()
{
    GV_TRACE(QStringLiteral("GVMailItemsUnit::~GVMailItemsUnit start"));
    // The mailer may still call back into the unit while its clients shut down.
    d->mailer->setUnit(nullptr);
    GV_TRACE(QStringLiteral("GVMailItemsUnit::~GVMailItemsUnit end"));
}

GVMailer* GVMailItemsUnit::mailer() const
{
    return d->mailer.get();
}

int GVMailItemsUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("MAIL_ITEMS"));
    setTableName(QStringLiteral("GV_MAIL_ITEMS"));
    setLabel(tr("Poczta elektroniczna"));
    setSaveChangesMonit(tr("Wiadomość została zmieniona. Czy chcesz ją zapisać w szkicach?"));
    initDb();
    addStandardActions();
    setFindWindowDetails(GVUnit::Plain);
    if (app)
        connect(app, &GVAppWindow::createEditWindow, this, &GVMailItemsUnit::createCustomActions);
    connect(this, &GVUnit::findWindowCreated, this, &GVMailItemsUnit::myFindWindowCreated);
    connect(this, &GVUnit::findWindowReady, this, &GVMailItemsUnit::myFindWindowReady);
    // A changed account takes effect without a restart.
    if (GVUnit* accounts = GVAppWindow::getUnit(QStringLiteral("MAIL_ACCOUNT"))) {
        connect(accounts, &GVUnit::recordSaved, this, &GVMailItemsUnit::updateServers);
        connect(accounts, &GVUnit::recordDeleted, this, &GVMailItemsUnit::updateServers);
    }
    return 0;
}

int GVMailItemsUnit::initDb()
{
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    table->addField(new GVDbFieldInteger(QStringLiteral("ID2"), QString()));

    struct Text
    {
        const char* name;
        const char* label;
        int length;
        int list;
        int width;
        bool search;
    };
    auto addVarchar = [this, table](const Text& t) {
        auto* f = new GVDbFieldVarchar(QString::fromLatin1(t.name), tr(t.label), t.length);
        f->setShowFind(t.list);
        f->setColWidth(t.width);
        if (t.search)
            f->setShowSearch(true);
        table->addField(f);
    };
    addVarchar({"SENDER", "Od", 2048, 1, 200, true});
    addVarchar({"REPLY_TO", "Adres zwrotny", 512, 0, 100, true});
    addVarchar({"RCPT", "Do", 2048, 1, 200, true});
    addVarchar({"SUBJECT", "Temat", 1024, 1, 100, true});
    table->addField(new GVDbFieldBlob(QStringLiteral("BODY"), tr("Treść")));
    addVarchar({"CC", "CC", 2048, 0, 100, true});
    addVarchar({"BCC", "BCC", 2048, 0, 100, true});
    auto* date = new GVDbFieldDate(QStringLiteral("MAIL_DATE"), tr("Data"));
    date->setShowFind(1);
    table->addField(date);
    auto* time = new GVDbFieldTime(QStringLiteral("MAIL_TIME"), tr("Czas"));
    time->setShowFind(1);
    table->addField(time);
    addVarchar({"CONTENT_TYPE", "Content type", 1024, 0, 100, false});
    addVarchar({"ENCODING", "Kodowanie", 1024, 0, 100, false});

    const QString idLabel = QCoreApplication::translate("GVDbFieldForeignId", "identyfikator");
    auto addForeign = [table, &idLabel](const char* unit, const char* alias) {
        auto* key = new GVDbFieldForeignId(QString::fromLatin1(unit), QString::fromLatin1(alias), idLabel,
                                           QStringLiteral("-1"));
        table->addField(key);
        return key;
    };
    auto addShown = [this, table](GVDbFieldForeignId* key, const char* label, int list, int width) {
        auto* name = new GVDbFieldForeignField(key, QStringLiteral("NAME"));
        name->setLabel(tr(label));
        name->setShowFind(list);
        name->setColWidth(width);
        table->addField(name);
    };
    addShown(addForeign("MAIL_DIR", "MD"), "Folder", 0, 90);
    addForeign("MAIL_ACCOUNT", "MAC");
    addShown(addForeign("ATTACHEMENT", "ATT"), "Zał.", 1, 50);
    addShown(addForeign("STATUS", "STA"), "Czyt.", 1, 50);
    table->addField(new GVDbFieldBlobCompress(QStringLiteral("MAIL_DATA"), tr("MailData")));
    table->addField(new GVDbFieldInteger(QStringLiteral("DRAFT"), QString()));
    setDbTable(table);
    return 0;
}

void GVMailItemsUnit::initSearch()
{
    auto* root = new SingleNode(this);
    root->setName(tr("Mail"));
    root->addLeaves();
    setSearchRoot(root);
}

void GVMailItemsUnit::addFilters(GVFindWindow*)
{
}

bool GVMailItemsUnit::canSave()
{
    return editWindow() != nullptr;
}

void GVMailItemsUnit::addStandardActions()
{
    GVAppWindow* app = appWindow() ? appWindow() : GVAppWindow::get();
    if (!app || !app->hasAccess(unitName(), QString()))
        return;
    QMenu* menu = app->getMenu(QStringLiteral("MAIL"));
    if (!menu)
        return;
    setMenu(menu);
    auto* action = new QAction(QIcon(QStringLiteral("icons/mail_items.png")), label(), app->getQtMainWindow());
    action->setObjectName(QStringLiteral("MAIL_ITEMS:findAct"));
    connect(action, &QAction::triggered, this, [this]() { showFindWindow(); });
    menu->addAction(action);
}

namespace {
// In the tabbed layout a window is a page of the main tab widget: it becomes the current page.
void showTab(GVMainWindow* w)
{
    GVAppWindow* app = GVAppWindow::get();
    QTabWidget* tabs = app ? app->getTabs() : nullptr;
    if (tabs && w && w->getQtMainWindow()
        && GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")) == QLatin1String("1"))
        tabs->setCurrentWidget(w->getQtMainWindow());
}
} // namespace

QList<GVMailEditWindowBase*> GVMailItemsUnit::openMailWindows() const
{
    QList<GVMailEditWindowBase*> open;
    GVAppWindow* app = GVAppWindow::get();
    const QList<GVMainWindow*>* windows = app ? app->getMainWindowCollection() : nullptr;
    if (!windows)
        return open;
    for (GVMainWindow* w : *windows) {
        auto* mailWindow = qobject_cast<GVMailEditWindowBase*>(w);
        if (mailWindow && mailWindow->unitName() == unitName() && !mailWindow->mustDestroy()
            && !mailWindow->getClosed() && mailWindow->getQtMainWindow())
            open.append(mailWindow);
    }
    return open;
}

void GVMailItemsUnit::showEditWindow(GVFindWindow* fw, int id)
{
    // Every message has a window of its own: one asked for while others are open opens beside
    // them (an open draft keeps its text, the list opens what was chosen in it), and one already
    // open comes to the front; a new message is the editor not yet saved.
    const QList<GVMailEditWindowBase*> open = openMailWindows();
    if (open.isEmpty()) {
        d->isDraft = checkDraft(id);
        setUiForm(d->isDraft ? QStringLiteral("units/mail_items/form.ui")
                             : QStringLiteral("units/mail_items/form-ro.ui"));
        GVUnit::showEditWindow(fw, id);
    } else {
        GVMailEditWindowBase* shown = nullptr;
        for (GVMailEditWindowBase* w : open) {
            const bool isNew = id <= 0 && w->currentId() <= 0 && qobject_cast<GVMailEditWindow*>(w);
            if (isNew || (id > 0 && w->currentId() == id)) {
                shown = w;
                break;
            }
        }
        if (shown) {
            // Raised like the framework's single edit window, with the same signals around it.
            emit beforeShowEditWindow(id);
            setEditWindow(shown);
            bringWindowToFront(shown);
            emit afterShowEditWindow(id);
            showTab(shown);
        } else {
            openWindow(fw, id);
        }
    }
    checkAdditionalInfo();
}

GVEditWindow* GVMailItemsUnit::openWindow(GVFindWindow* fw, int id)
{
    // A window of its own opens as the framework opens its edit window: the same signals, and
    // none after a window vetoed by a creation handler.
    emit beforeShowEditWindow(id);
    d->isDraft = checkDraft(id);
    setUiForm(d->isDraft ? QStringLiteral("units/mail_items/form.ui") : QStringLiteral("units/mail_items/form-ro.ui"));
    setFormChanged(false);
    GVEditWindow* ew = editWindowConstructorCall(this, fw, id, nullptr, nullptr);
    setEditWindow(ew);
    if (!getSaveChangesMonit().isEmpty())
        ew->setSaveChangesMonit(getSaveChangesMonit());
    GVAppWindow::informCreateEditWindow(ew);
    if (ew->mustClose()) {
        ew->closeNow();
        return nullptr;
    }
    // Each message window is marked changed by its own edits only.
    watchFormChanges(ew);
    emit afterShowEditWindow(id);
    // Shown as the framework shows a new edit window, in front also in the tabbed layout.
    showTab(ew);
    connect(ew, &GVMainWindow::closed, this, &GVUnit::onEditWindowClosed, Qt::UniqueConnection);
    return ew;
}

GVRefCounter<GVSqlCursor> GVMailItemsUnit::createSqlCursor()
{
    GVRefCounter<GVSqlCursor> cursor = GVUMUnit::createSqlCursor();
    if (cursor)
        cursor->setCalculated(tableName() + QStringLiteral(".MAIL_DATA"), true);
    return cursor;
}

GVMailEditWindow* GVMailItemsUnit::openNewEditor(GVFindWindow* fw)
{
    GVAppWindow* app = GVAppWindow::get();
    if (!app || !app->hasAccess(unitName(), QStringLiteral("INSERT"))) {
        GVMessageBox::warning(fw ? fw->getQtMainWindow() : nullptr, tr("Brak dostępu"),
                              tr("Nie masz uprawnień do pisania wiadomości."));
        return nullptr;
    }
    return qobject_cast<GVMailEditWindow*>(openWindow(fw, -1));
}

// The mail edit windows (editor for drafts, viewer for stored mail) take over here.
GVEditWindow* GVMailItemsUnit::editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                                         const char* name)
{
    if (d->isDraft)
        return new GVMailEditWindow(unit, fw, id, parent, name);
    auto* viewer = new GVMailEditWindowRo(unit, fw, id, parent, name);
    if (id > 0 && !getIsRead(id)) {
        setIsRead(id, true);
        // The list shows the mark once the window is up: only this row is read back, the message
        // stays chosen and its preview as it is.
        QTimer::singleShot(0, this, [this, id] {
            auto* fw = qobject_cast<GVMailFindWindow*>(findWindow());
            if (fw && !fw->getClosed())
                fw->refreshRows({id});
        });
    }
    // The previewed message when it is this one, else the stored one.
    int currentId = -1;
    GVMail* current = d->mailer->currentMail(&currentId);
    if (id > 0 && current && currentId == id) {
        viewer->setMail(current);
    } else if (id > 0) {
        const std::unique_ptr<GVMail> stored(d->mailer->createMail(id));
        if (stored)
            viewer->setMail(stored.get());
    }
    return viewer;
}

// The mail list (folders, preview) takes over here.
GVFindWindow* GVMailItemsUnit::findWindowConstructorCall(QWidget* parent, const char* name, int mode)
{
    auto* fw = new GVMailFindWindow(parent, name, mode);
    fw->setMailer(d->mailer.get());
    return fw;
}

void GVMailItemsUnit::findWindowInitCall(GVFindWindow* fw)
{
    fw->init(QStringLiteral("units/mail_items/mailfindwindow.ui"), QString(), false);
}

bool GVMailItemsUnit::findWindowPostSetCursor(GVFindWindow* fw, GVSqlSelectCursor*)
{
    fw->refresh();
    return true;
}

void GVMailItemsUnit::myFindWindowCreated(GVFindWindow* fw)
{
    // Windows without the mail list's signals (the plain list) get no send/receive buttons.
    if (hasSignal(fw, "mustSend()"))
        connect(fw, SIGNAL(mustSend()), this, SLOT(onSend()));
    if (hasSignal(fw, "mustReceive()"))
        connect(fw, SIGNAL(mustReceive()), this, SLOT(onReceive()));
}

void GVMailItemsUnit::myFindWindowReady(GVFindWindow*)
{
    GV_TRACE(QStringLiteral("mail list ready"));
}

void GVMailItemsUnit::createCustomActions(GVEditWindow* ew)
{
    if (ew && ew->containsUnit(unitName()) && hasSignal(ew, "mustSend()"))
        connect(ew, SIGNAL(mustSend()), this, SLOT(onSend()));
}

int GVMailItemsUnit::sendMail(int accountId, const QString& sender, const QString& rcpt, const QString& subject,
                              const QString& body, const QString& cc, const QString& bcc)
{
    const int id = GVMailer::insertMail(accountId, sender, rcpt, subject, QByteArray(), body, true, cc, bcc,
                                        QDate::currentDate(), QTime::currentTime(), QString(), QString(), Outbox,
                                        GVAppWindow::getLoggedUserId(), 0, 0, 0);
    if (id <= 0)
        return -1;
    d->sentMailIds.append(id);
    d->mailer->sendAll();
    return id;
}

int GVMailItemsUnit::distributeMail(const QString& address, int mailId)
{
    return d->mailer->performDistribute(address, mailId);
}

int GVMailItemsUnit::distributeMail(const QString& address, int mailId, QObject* reporter)
{
    const int transactionId = d->mailer->performDistribute(address, mailId);
    if (reporter)
        d->reporters.insert(transactionId, reporter);
    return transactionId;
}

int GVMailItemsUnit::holdDistribution(const QString& address, int mailId, QObject* reporter)
{
    const int transactionId = d->mailer->performDistribute(address, mailId, true);
    if (reporter)
        d->reporters.insert(transactionId, reporter);
    return transactionId;
}

void GVMailItemsUnit::releaseDistribution(int transactionId, bool go)
{
    if (!go) {
        d->reporters.remove(transactionId);
        d->givenUp.insert(transactionId);
    }
    d->mailer->releaseDistribution(transactionId, go);
}

QString GVMailItemsUnit::distributionError(int transactionId) const
{
    return d->distributionErrors.value(transactionId);
}

bool GVMailItemsUnit::distributionAccountGone(int transactionId) const
{
    return d->mailer->distributionAccountGone(transactionId);
}

bool GVMailItemsUnit::setSendSlots(QObject* receiver, const char* sentSlot, const char* errorSlot)
{
    if (!connectByName(this, SIGNAL(userMailSent(int)), receiver, sentSlot))
        return false;
    return connectByName(this, SIGNAL(userMailError(int)), receiver, errorSlot);
}

bool GVMailItemsUnit::setDistributeSlots(QObject* receiver, const char* sentSlot, const char* errorSlot)
{
    if (!connectByName(this, SIGNAL(distributeUserMailSent(int)), receiver, sentSlot))
        return false;
    return connectByName(this, SIGNAL(distributeUserMailError(int)), receiver, errorSlot);
}

int GVMailItemsUnit::getAccount(const QString& address, int userId)
{
    GVSqlQuery q(QStringLiteral("SELECT ID FROM GV_MAIL_ACCOUNT WHERE ID_GV_USERS=? AND MAIL=?"),
                 QVariantList{userId, address});
    if (!q.isActive() || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool GVMailItemsUnit::checkDraft(int mailId) const
{
    if (mailId <= 0)
        return true;
    GVSqlQuery q(QStringLiteral("SELECT M.DRAFT FROM GV_MAIL_ITEMS M WHERE M.ID=") + QString::number(mailId));
    // A message that is gone opens as a new one in the editor.
    if (!q.next())
        return true;
    return q.value(0).toInt() != 0;
}

bool GVMailItemsUnit::canDelete(int mailId)
{
    GVSqlQuery q(QStringLiteral("SELECT COUNT (ID) FROM GV_MAIL_BULK WHERE ID_GV_MAIL_ITEMS=")
                 + QString::number(mailId));
    // Without an answer the template is kept: deleting it would break its mailing.
    if (!q.next())
        return false;
    return q.value(0).toInt() == 0;
}

void GVMailItemsUnit::moveMailsToFolder(const QList<int>& ids, int folderId)
{
    bool held = false;
    for (int id : ids) {
        if (id == 0 || id == -1)
            continue;
        d->query.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=") + QString::number(folderId)
                      + QStringLiteral(" WHERE ID=") + QString::number(id));
        if (d->query.numRowsAffected() != 1)
            failedInList(d->query, tr("Wystąpił błąd podczas przenoszenia."), &held);
    }
    if (held)
        warn(GVWaitLimit::text());
}

void GVMailItemsUnit::copyMailsToFolder(const QList<int>& ids, int folderId)
{
    for (int id : ids) {
        if (id == 0 || id == -1)
            continue;
        d->query.exec(
            QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS,SENDER,REPLY_TO,RCPT,SUBJECT,HEADER,BODY,CC,BCC,"
                           "MAIL_DATE,MAIL_TIME,CONTENT_TYPE,ENCODING,ID_GV_MAIL_DIR,ID_GV_MAIL_ACCOUNT,"
                           "ID_GV_PRIORITY,ID_GV_ATTACHEMENT,ID_GV_STATUS,MAIL_DATA,DRAFT) "
                           "SELECT ID_GV_USERS,SENDER,REPLY_TO,RCPT,SUBJECT,HEADER,BODY,CC,BCC,MAIL_DATE,"
                           "MAIL_TIME,CONTENT_TYPE,ENCODING,")
            + QString::number(folderId)
            + QStringLiteral(",ID_GV_MAIL_ACCOUNT,ID_GV_PRIORITY,ID_GV_ATTACHEMENT,ID_GV_STATUS,MAIL_DATA,DRAFT "
                             "FROM GV_MAIL_ITEMS WHERE ID=")
            + QString::number(id));
        if (d->query.numRowsAffected() != 1)
            warn(tr("Wystąpił błąd podczas kopiowania."));
    }
}

namespace {

// One message for good, with its attachment rows: nothing else reaches them once it is gone. The
// two go together or not at all; a message that cannot go is reported and the list goes on.
void eraseOne(GVSqlQuery& query, int mailId)
{
    const GVSqlQuery mark(QStringLiteral("SAVEPOINT GV_ERASE_MAIL"));
    // A mailing's log naming the message, changed by another program and not committed, holds
    // the delete up to the limit.
    const bool ran = query.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID=") + QString::number(mailId));
    const bool waitedTooLong = !ran && GVWaitLimit::heldByOther(query.lastError());
    bool erased = query.numRowsAffected() == 1;
    if (erased) {
        GVSqlQuery attachments(QStringLiteral("DELETE FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS=?"),
                               QVariantList{mailId});
        erased = attachments.isActive();
        if (!erased)
            GV_TRACE(QStringLiteral("eraseMail: ") + attachments.lastError().text());
    }
    const GVSqlQuery end(erased ? QStringLiteral("RELEASE SAVEPOINT GV_ERASE_MAIL")
                                : QStringLiteral("ROLLBACK TO SAVEPOINT GV_ERASE_MAIL"));
    if (waitedTooLong)
        GVMessageBox::critical(nullptr, GVMailItemsUnit::tr("Kasowanie"), GVWaitLimit::text());
    else if (!erased)
        warn(GVMailItemsUnit::tr("Wystąpił błąd podczas kasowania."));
}

// The list is one transaction (one commit for all of it), each message a step of its own in it.
// What is told is told once that transaction has ended: nothing erased stays held for other
// programs while a box is open.
void eraseAll(GVSqlQuery& query, const QList<int>& ids, bool skipNoIds)
{
    GVDeferredBoxes tellAfterwards;
    GVTransactionGuard tx;
    for (int id : ids) {
        if (skipNoIds && (id == 0 || id == -1))
            continue;
        eraseOne(query, id);
    }
    if (!tx.commit())
        warn(GVMailItemsUnit::tr("Wystąpił błąd podczas kasowania."));
}

} // namespace

void GVMailItemsUnit::eraseMail(int mailId)
{
    eraseAll(d->query, QList<int>{mailId}, false);
}

void GVMailItemsUnit::eraseMails(const QList<int>& ids)
{
    eraseAll(d->query, ids, true);
}

namespace {

int readColumn(GVSqlQuery& query, const char* select, int mailId)
{
    query.exec(QString::fromLatin1(select) + QString::number(mailId));
    if (!query.next())
        return 0;
    return query.value(0).toInt();
}

} // namespace

bool GVMailItemsUnit::getIsRead(int mailId)
{
    if (mailId <= 0)
        return false;
    return readColumn(d->query, "SELECT ID_GV_STATUS FROm GV_MAIL_ITEMS WHERE ID=", mailId) != 0;
}

void GVMailItemsUnit::setIsRead(int mailId, bool read)
{
    setIsRead(QList<int>{mailId}, read);
}

void GVMailItemsUnit::setIsRead(const QList<int>& ids, bool read)
{
    // A mark that does not take is no news, unless another program held the message.
    bool held = false;
    for (int id : ids) {
        if (id <= 0)
            continue;
        if (!d->query.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_STATUS=") + QString::number(read ? 1 : 0)
                           + QStringLiteral(" WHERE ID=") + QString::number(id)))
            failedInList(d->query, QString(), &held);
    }
    if (held)
        warn(GVWaitLimit::text());
}

int GVMailItemsUnit::getMailFolder(int mailId)
{
    if (mailId <= 0)
        return 0;
    return readColumn(d->query, "SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID=", mailId);
}

void GVMailItemsUnit::setMailFolder(int mailId, int folderId)
{
    if (mailId <= 0)
        return;
    d->query.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR=") + QString::number(folderId)
                  + QStringLiteral(" WHERE ID=") + QString::number(mailId));
}

int GVMailItemsUnit::getMailAccount(int mailId)
{
    if (mailId <= 0)
        return 0;
    return readColumn(d->query, "SELECT ID_GV_MAIL_ACCOUNT FROM GV_MAIL_ITEMS WHERE ID=", mailId);
}

void GVMailItemsUnit::setMailAccount(int mailId, int accountId)
{
    if (mailId <= 0)
        return;
    d->query.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT=") + QString::number(accountId)
                  + QStringLiteral(" WHERE ID=") + QString::number(mailId));
}

void GVMailItemsUnit::updateGui()
{
    if (GVFindWindow* fw = findWindow())
        fw->refresh();
}

void GVMailItemsUnit::updateServers()
{
    d->mailer->updateServers();
}

void GVMailItemsUnit::checkAdditionalInfo()
{
    const QString address = getAdditionalInfo();
    if (address.isEmpty())
        return;
    setAdditionalInfo(QString());
    GVEditWindow* ew = editWindow();
    // The mail editor takes the address as a new recipient.
    if (ew && ew->metaObject()->indexOfMethod("addRcpt(QString)") >= 0)
        QMetaObject::invokeMethod(ew, "addRcpt", Q_ARG(QString, address));
}

void GVMailItemsUnit::init()
{
}

void GVMailItemsUnit::deleteSearch()
{
}

void GVMailItemsUnit::onReceive()
{
    d->roundFailed = false;
    d->mailer->performReceive();
}

void GVMailItemsUnit::onSend()
{
    d->roundFailed = false;
    d->mailer->sendAll();
}

void GVMailItemsUnit::onMailSent(int mailId)
{
    if (!d->sentMailIds.contains(mailId))
        return;
    d->sentMailIds.removeAll(mailId);
    emit userMailSent(mailId);
}

void GVMailItemsUnit::onMailSentError(int mailId, const QString& error)
{
    d->roundFailed = true;
    if (d->sentMailIds.contains(mailId))
        emit userMailError(mailId);
    warn(failureText(tr("Wystąpił błąd podczas wysyłania."), error));
}

void GVMailItemsUnit::onDistributeMailSent(int transactionId)
{
    d->reporters.remove(transactionId);
    if (d->givenUp.remove(transactionId))
        return;
    emit distributeUserMailSent(transactionId);
}

void GVMailItemsUnit::onDistributeMailSentError(int transactionId, const QString& error)
{
    const QPointer<QObject> reporter = d->reporters.take(transactionId);
    if (d->givenUp.remove(transactionId))
        return;
    d->distributionErrors.insert(transactionId, error);
    emit distributeUserMailError(transactionId);
    if (!reporter)
        warn(failureText(tr("Wystąpił błąd podczas wysyłania."), error));
}

void GVMailItemsUnit::onMailRecv(int)
{
}

void GVMailItemsUnit::onMailRecvError(int, const QString& error)
{
    d->roundFailed = true;
    warn(failureText(tr("Wystąpił błąd podczas odbierania."), error));
}

GV_UNIT_ENTRY(GVMailItemsUnit)
