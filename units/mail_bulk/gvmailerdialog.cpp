#include "gvmailerdialog.h"

#include "gvappwindow.h"
#include "gvdeferredboxes.h"
#include "gvmail_itemsunit.h"
#include "gvmailingrecorder.h"
#include "gvmailtrace.h"
#include "gvmessagebox.h"
#include "gvwaitlimit.h"
#include "gvxcustomforeigncombo.h"
#include "gvxfind.h"
#include "gvxmailingtable.h"
#include "gvxtextedit.h"
#include "gvxtexteditex.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>
#include <utility>

namespace {
// Distributions in flight at once.
const int InFlightLimit = 2;
} // namespace

struct GVMailerDialog::Private
{
    QPointer<GVMailBulkUnit> bulkUnit;
    QPointer<GVMailItemsUnit> mailUnit;
    QPointer<QPushButton> sendButton;
    QPointer<QPushButton> cancelButton;
    QPointer<QGroupBox> groupBox;
    QPointer<GVXFind> mailChooser;
    QPointer<QCheckBox> contact;
    QPointer<GVXCustomForeignCombo> type;
    QPointer<GVXCustomForeignCombo> kind;
    QPointer<GVXTextEditEx> note;
    QPointer<QLineEdit> name;
    GVXMailingTable* mailingTable = nullptr;
    QMap<int, int> transactionMap;      // transaction id -> row
    QMap<int, QString> pendingAddresses; // row -> address, still to be sent
    GVMailBulkUnit::CalledBy calledBy = GVMailBulkUnit::CalledByOther;
    int campaign = -1;
    int mailId = -1;       // the message being sent, fixed when sending starts
    int mailingId = -1;    // the stored mailing
    // Outcomes are written on a thread of their own; a sent row counts as sent once committed.
    std::unique_ptr<GVMailingRecorder> recorder;
    QHash<int, GVMailingRecorder::Outcome> unrecorded;   // row -> outcome not yet committed
    // The distribution whose text waits at its server for the outcomes before it to be
    // committed (-1: none): the server takes a message only then, so that a mailing killed
    // meanwhile leaves at most one message taken and not recorded.
    int held = -1;
    int sentCount = 0;
    int chosenCount = 0;   // addresses checked when sending started
    bool sending = false;
    bool closing = false;
    bool finished = false; // done() was emitted
    // Failures are told in one box at a time, owned by the dialog; no new send starts while
    // the user reads it, and what fails meanwhile is told in the next one.
    QStringList failures;
    bool paused = false;
    bool boxOpen = false;
    bool boxScheduled = false;
    bool finishPending = false;
    // The message's account was found gone: nothing more starts; goneUntold until the box says so.
    bool accountGone = false;
    bool goneUntold = false;
    // Addresses reached whose contact was not recorded because its contractor or representative
    // was deleted meanwhile: told with the mailing's end.
    QStringList contactsGone;
};

namespace {
template<typename T>
T* lookup(QDialog* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        GV_FATAL(QStringLiteral("!widget"));
    return w;
}
} // namespace

GVMailerDialog::GVMailerDialog(GVMailBulkUnit::CalledBy calledBy, int campaign)
    : GVForm(nullptr, "GVMailerDialog")
    , d(std::make_unique<Private>())
{
    d->calledBy = calledBy;
    d->campaign = campaign;
    d->bulkUnit = qobject_cast<GVMailBulkUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_BULK")));
    if (!d->bulkUnit)
        GV_FATAL(QStringLiteral("!unit MAIL_BULK"));
    d->mailUnit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    if (!d->mailUnit)
        GV_FATAL(QStringLiteral("!unit MAIL_ITEMS"));
    if (!d->mailUnit->setDistributeSlots(this, SLOT(onSent(int)), SLOT(onError(int))))
        GV_TRACE(QStringLiteral("The mail unit's distribution results do not reach the mailing dialog"));

    setEscActive(true);
    init(QStringLiteral("./units/mail_bulk/mailing.ui"));
    QDialog* dlg = dialog();
    if (!dlg)
        GV_FATAL(QStringLiteral("!dialog"));
    // Not modal: the message chooser opens the mail list as a window of its own, which a modal
    // dialog would block, leaving the user no way to choose or close it.
    dlg->setModal(false);
    dlg->installEventFilter(this);

    d->sendButton = lookup<QPushButton>(dlg, "pushButton1");
    d->cancelButton = lookup<QPushButton>(dlg, "pushButton1_2");
    d->groupBox = lookup<QGroupBox>(dlg, "groupBox1");
    d->mailChooser = lookup<GVXFind>(dlg, "GV_MAIL_BULK:ID_GV_MAIL_ITEMS");
    d->contact = lookup<QCheckBox>(dlg, "contact");
    d->type = lookup<GVXCustomForeignCombo>(dlg, "type");
    d->kind = lookup<GVXCustomForeignCombo>(dlg, "kind");
    d->note = lookup<GVXTextEditEx>(dlg, "note");
    d->name = lookup<QLineEdit>(dlg, "GV_MAIL_BULK:NAME");

    d->mailChooser->addWhereClause(QStringLiteral("GV_MAIL_ITEMS.ID_GV_MAIL_DIR=") + QString::number(GVMailItemsUnit::Templates));
    d->mailChooser->fillCombos(-1);

    d->mailingTable = new GVXMailingTable(d->groupBox, "mailingTable");
    auto* layout = new QGridLayout(d->groupBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->mailingTable, 0, 0);
    d->mailingTable->show();

    onContactClicked();
    connect(d->sendButton, &QPushButton::clicked, this, &GVMailerDialog::onSendClicked);
    connect(d->cancelButton, &QPushButton::clicked, this, &GVMailerDialog::onCancelClicked);
    connect(d->contact, &QCheckBox::clicked, this, &GVMailerDialog::onContactClicked);
    connect(d->mailChooser, &GVXFind::foreignIdWasChangedInto, this, &GVMailerDialog::mailIdCanged);
    connect(lookup<QPushButton>(dlg, "markAll"), &QPushButton::clicked, this, &GVMailerDialog::onMarkAllClicked);
    connect(lookup<QPushButton>(dlg, "unMarkAll"), &QPushButton::clicked, this, &GVMailerDialog::onUnMarkAllClicked);

    setUnit(d->bulkUnit);
    setSqlCursor(d->bulkUnit->createSqlCursor());
    update(-1);
}

GVMailerDialog::~GVMailerDialog()
{
    // Its outcome could no longer be recorded: it never goes, and stays to be sent.
    if (d->held >= 0 && d->mailUnit)
        d->mailUnit->releaseDistribution(d->held, false);
    if (QDialog* dlg = dialog()) {
        dlg->removeEventFilter(this);
        delete dlg;
    }
}

GVXMailingTable* GVMailerDialog::mailingTable() const
{
    return d->mailingTable;
}

GVMailBulkUnit::CalledBy GVMailerDialog::calledBy() const
{
    return d->calledBy;
}

int GVMailerDialog::inFlight() const
{
    return int(d->transactionMap.size());
}

bool GVMailerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Type first: the dialog's own destruction sends events here, when it is no QDialog any more.
    const QEvent::Type type = event->type();
    if (watched == dialog() && (type == QEvent::Close || type == QEvent::KeyPress)) {
        const bool escape = type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (type == QEvent::Close || (escape && getEscActive())) {
            // Cancel frees the dialog: never inside its own event. Nothing more is sent from
            // now on, also for results that arrive before the cancel runs.
            event->ignore();
            d->pendingAddresses.clear();
            QMetaObject::invokeMethod(this, &GVMailerDialog::onCancelClicked, Qt::QueuedConnection);
            return true;
        }
    }
    return GVForm::eventFilter(watched, event);
}

void GVMailerDialog::onContactClicked()
{
    const bool on = d->contact->isChecked() && !d->sending;
    d->type->setEnabled(on);
    d->kind->setEnabled(on);
    d->note->setEnabled(on);
}

void GVMailerDialog::mailIdCanged(int id)
{
    Q_UNUSED(id);
    if (!d->sending)
        refreshSentEarlier();
}

void GVMailerDialog::refreshSentEarlier()
{
    GVXMailingTable* table = d->mailingTable;
    table->setSentEarlierAll(false);
    table->setToSendAll(true);
    const int id = d->mailChooser->foreignId();
    if (id <= 0)
        return;
    QSet<QString> reached;
    for (int mailing : d->bulkUnit->findMail(id)) {
        const QStringList sent = d->bulkUnit->getSentMails(mailing);
        for (const QString& address : sent)
            reached.insert(address);
    }
    for (int row = 0; row < table->numRows(); ++row) {
        if (reached.contains(table->text(row, GVXMailingTable::AddressCol))) {
            table->setSentEarlier(row, true);
            table->setToSend(row, false);
        }
    }
}

void GVMailerDialog::onMarkAllClicked()
{
    d->mailingTable->setToSendAll(true);
}

void GVMailerDialog::onUnMarkAllClicked()
{
    d->mailingTable->setToSendAll(false);
}

void GVMailerDialog::onSendClicked()
{
    if (d->sending)
        return;
    if (d->mailChooser->foreignId() <= 0) {
        GVMessageBox::warning(dialog(), tr("Uwaga"), tr("Wybierz email."));
        return;
    }
    if (d->name->text().trimmed().isEmpty()) {
        GVMessageBox::warning(dialog(), tr("Uwaga"), tr("Podaj nazwę mailingu."));
        return;
    }
    // The mailing and its recipients are stored before anything is sent, so every result has
    // its row to land in and no mail leaves without a log.
    if (!saveObject(-1)) {
        GVMessageBox::warning(dialog(), tr("Uwaga"), tr("Nie udało się zapisać mailingu. Nic nie zostało wysłane."));
        return;
    }
    d->sending = true;
    d->mailId = d->mailChooser->foreignId();
    d->mailingTable->lockRows();
    d->sendButton->setEnabled(false);
    d->mailChooser->setEnabled(false);
    d->name->setEnabled(false);
    d->contact->setEnabled(false);
    onContactClicked();
    startSending();
    if (d->chosenCount == 0)
        GVMessageBox::information(dialog(), tr("Wysyłka seryjna"),
                                  tr("Nie zaznaczono żadnego adresu do wysłania. Nic nie zostało wysłane."));
}

void GVMailerDialog::startSending()
{
    d->pendingAddresses = d->mailingTable->addressesToSend();
    d->transactionMap.clear();
    d->sentCount = 0;
    d->chosenCount = int(d->pendingAddresses.size());
    advance();
}

bool GVMailerDialog::awaitingCommit() const
{
    for (const GVMailingRecorder::Outcome& o : std::as_const(d->unrecorded))
        if (o.sent)
            return true;
    return false;
}

void GVMailerDialog::advance()
{
    // The held message goes once every message before it is answered and every one sent is
    // recorded; also while a failure is told or the window is closed: it was started.
    if (d->held >= 0 && d->transactionMap.size() == 1 && !awaitingCommit() && d->mailUnit) {
        const int transaction = std::exchange(d->held, -1);
        GV_MAIL_STATUS_TRACE(QStringLiteral("Mailing: recipient %1 released")
                                 .arg(d->mailingTable->itemId(d->transactionMap.value(transaction))));
        d->mailUnit->releaseDistribution(transaction, true);
    }
    while (inFlight() < InFlightLimit && d->held < 0 && !d->pendingAddresses.isEmpty() && !d->closing
           && !d->paused && d->mailUnit)
        sendNext();
}

void GVMailerDialog::sendNext()
{
    if (d->pendingAddresses.isEmpty() || d->closing || d->paused || !d->mailUnit || d->held >= 0)
        return;
    const int row = d->pendingAddresses.firstKey();
    const QString address = d->pendingAddresses.take(row);
    d->mailingTable->setProgressText(row, tr("Wysyłanie"));
    // Behind a message not yet answered or recorded, the server gets this one's text now and
    // takes it once that one is recorded (advance()).
    if (!d->transactionMap.isEmpty() || awaitingCommit()) {
        d->held = d->mailUnit->holdDistribution(address, d->mailId, this);
        d->transactionMap.insert(d->held, row);
        GV_MAIL_STATUS_TRACE(QStringLiteral("Mailing: recipient %1 held").arg(d->mailingTable->itemId(row)));
        return;
    }
    const int transaction = d->mailUnit->distributeMail(address, d->mailId, this);
    d->transactionMap.insert(transaction, row);
}

bool GVMailerDialog::saveObject()
{
    return saveObject(-1);
}

bool GVMailerDialog::saveObject(int)
{
    // One transaction for the mailing and its recipients: either all of it is stored or nothing.
    // What the form tells meanwhile (a message deleted since it was chosen) is shown once it has
    // ended, so that nothing written stays held for other programs while a box is open.
    const bool own = !GVAppWindow::isTransactionActive();
    std::optional<GVDeferredBoxes> tellAfterwards;
    if (own) {
        tellAfterwards.emplace();
        GVAppWindow::startTransaction();
    }
    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT GEN_ID(GV_MAIL_ITEMS_gen, 1) FROM RDB$DATABASE")) || !q.first())
        GV_FATAL(QStringLiteral("!query.first ()"));
    const int id = q.value(0).toInt();
    const bool stored = storeMailing(id);
    if (!stored) {
        if (own)
            GVAppWindow::rollbackTransaction();
        else
            GVAppWindow::addDbError(QStringLiteral("GV_MAIL_BULK %1").arg(id));
        return false;
    }
    if (own && !(GVAppWindow::get() && GVAppWindow::get()->stopTransaction()))
        return false;
    d->mailingId = id;
    GVAppWindow::changeData(QStringLiteral("GV_MAIL_BULK"));
    return true;
}

bool GVMailerDialog::storeMailing(int id)
{
    if (!GVForm::saveObject(id)) {
        GV_TRACE(QStringLiteral("Mailing %1 not stored by its form").arg(id));
        return false;
    }
    QSqlQuery stamp;
    stamp.prepare(QStringLiteral("UPDATE GV_MAIL_BULK SET M_DATE = ?, M_TIME = ? WHERE ID = ?"));
    stamp.addBindValue(QDate::currentDate());
    stamp.addBindValue(GVMailingRecorder::timeNow());
    stamp.addBindValue(id);
    if (!stamp.exec()) {
        GV_TRACE(QStringLiteral("Mailing %1 not dated: ").arg(id) + stamp.lastError().text());
        return false;
    }
    if (!d->mailingTable->saveRows(id)) {
        GV_TRACE(QStringLiteral("Recipients of mailing %1 not stored").arg(id));
        return false;
    }
    return true;
}

int GVMailerDialog::takeRow(int transactionId)
{
    // Every open mailing dialog hears every distribution; the others' are none of ours.
    const auto it = d->transactionMap.find(transactionId);
    if (it == d->transactionMap.end())
        return -1;
    const int row = it.value();
    d->transactionMap.erase(it);
    if (transactionId == d->held)
        d->held = -1;   // failed before its turn
    return row;
}

void GVMailerDialog::onSent(int transactionId)
{
    if (!d->transactionMap.contains(transactionId))
        return;
    const int row = takeRow(transactionId);
    GVXMailingTable* table = d->mailingTable;
    GVMailingRecorder::Outcome o;
    o.row = row;
    o.itemId = table->itemId(row);
    o.sent = true;
    o.toSend = false;
    if (d->contact->isChecked()) {
        o.contact = true;
        o.contractorId = table->contractorId(row);
        o.representativeId = table->representativeId(row);
        o.userId = GVAppWindow::getLoggedUserId();
        o.date = QDate::currentDate();
        o.time = GVMailingRecorder::timeNow();
        o.typeId = d->type->foreignId();
        o.kindId = d->kind->foreignId();
        o.note = d->note->getTextEdit()->toPlainText();
        o.campaign = d->campaign;
    }
    // Shown and counted as sent once written: a later mailing relies on the record. The next
    // message goes once it is.
    record(o);
    advance();
}

void GVMailerDialog::onError(int transactionId)
{
    if (!d->transactionMap.contains(transactionId))
        return;
    const int row = takeRow(transactionId);
    GVXMailingTable* table = d->mailingTable;
    table->setSent(row, false);
    table->setToSend(row, true);
    table->setProgressText(row, tr("Błąd"));
    GVMailingRecorder::Outcome o;
    o.row = row;
    o.itemId = table->itemId(row);
    o.sent = false;
    o.toSend = true;
    record(o);
    if (d->mailUnit && d->mailUnit->distributionAccountGone(transactionId)) {
        stopForGoneAccount();
        return;
    }
    const QString reason = d->mailUnit ? d->mailUnit->distributionError(transactionId) : QString();
    d->failures << table->text(row, GVXMailingTable::AddressCol) + QStringLiteral(" – ")
                       + (reason.isEmpty() ? tr("błąd wysyłania") : reason);
    if (!d->closing) {
        // The user decides whether the mailing goes on; nothing new starts until then.
        d->paused = true;
        scheduleFailureBox();
    }
    // A failure needs no record to wait for (the stored row says so already): the held message
    // goes, and nothing new starts while the user reads the box.
    advance();
}

void GVMailerDialog::stopForGoneAccount()
{
    if (d->accountGone)
        return;
    d->accountGone = true;
    // Addresses not started stay checked and "to send" in the stored mailing, and so does the one
    // held at its client: it never goes (read before the account went, its message may name
    // another account by now, which this mailing was not started with).
    for (auto it = d->pendingAddresses.cbegin(); it != d->pendingAddresses.cend(); ++it)
        d->mailingTable->setProgressText(it.key(), tr("Przerwano"));
    d->pendingAddresses.clear();
    if (d->held >= 0 && d->mailUnit) {
        const int transaction = std::exchange(d->held, -1);
        d->mailUnit->releaseDistribution(transaction, false);
        d->mailingTable->setProgressText(d->transactionMap.take(transaction), tr("Przerwano"));
    }
    if (d->closing)
        return;
    d->goneUntold = true;
    scheduleFailureBox();
}

void GVMailerDialog::record(const GVMailingRecorder::Outcome& outcome)
{
    if (!d->recorder) {
        d->recorder = std::make_unique<GVMailingRecorder>();
        connect(d->recorder.get(), &GVMailingRecorder::recorded, this, &GVMailerDialog::onRecorded);
    }
    d->unrecorded.insert(outcome.row, outcome);
    d->recorder->record(outcome);
    // Nothing more to wait for: the last outcomes need not wait for company.
    if (d->transactionMap.isEmpty())
        d->recorder->flush();
}

void GVMailerDialog::onRecorded(int row, bool stored, bool contactStored, bool contactGone)
{
    const auto it = d->unrecorded.find(row);
    if (it == d->unrecorded.end())
        return;
    const GVMailingRecorder::Outcome o = it.value();
    d->unrecorded.erase(it);
    GVXMailingTable* table = d->mailingTable;
    if (o.sent) {
        table->setSent(row, true);
        table->setToSend(row, false);
        ++d->sentCount;
    }
    // What the recorder could not write is written here, on the window's own connection.
    if (!stored && !table->updateRow(row))
        GV_TRACE(QStringLiteral("Recipient row %1 not updated after sending").arg(o.itemId));
    bool held = false;
    if (o.contact && !contactStored && !contactGone) {
        // A contact naming a person another program is deleting waits for that program, within
        // the limit.
        QSqlDatabase db = QSqlDatabase::database();
        contactStored = GVMailingRecorder::storeContact(db, o.contractorId, o.representativeId, o.userId, o.date,
                                                        o.time, o.typeId, o.kindId, o.note, o.campaign,
                                                        &contactGone, &held);
    }
    if (o.contact && contactGone)
        d->contactsGone << table->text(row, GVXMailingTable::AddressCol);
    else if (o.contact && !contactStored && !d->closing) {
        // Told once the result's slot has returned: a box's event loop must not run inside it.
        QPointer<QDialog> dlg = dialog();
        const QString text = held ? GVWaitLimit::text() : tr("Nie udało się stworzyc kontaktu.");
        QMetaObject::invokeMethod(
            this,
            [dlg, text, held]() {
                if (!dlg || !dlg->isVisible())
                    return;
                if (held)
                    GVMessageBox::critical(dlg, tr("Zapisywanie"), text);
                else
                    GVMessageBox::warning(dlg, tr("Uwaga"), text);
            },
            Qt::QueuedConnection);
    }
    advance();
    finishIfIdle();
}

void GVMailerDialog::scheduleFailureBox()
{
    if (d->boxScheduled || d->boxOpen)
        return;
    d->boxScheduled = true;
    // Shown once the result's slot has returned: a box's event loop must not run inside it.
    QMetaObject::invokeMethod(this, &GVMailerDialog::showFailures, Qt::QueuedConnection);
}

void GVMailerDialog::showFailures()
{
    d->boxScheduled = false;
    if (d->boxOpen)
        return;
    QPointer<GVMailerDialog> self(this);
    QPointer<QDialog> dlg = dialog();
    d->boxOpen = true;
    while ((!d->failures.isEmpty() || d->goneUntold) && !d->closing && dlg && dlg->isVisible()) {
        QStringList parts;
        if (!d->failures.isEmpty())
            parts << tr("Nie udało się wysłać wiadomości:") + QLatin1Char('\n') + d->failures.join(QLatin1Char('\n'));
        d->failures.clear();
        // The addresses left are told of once, whatever failed beside them.
        if (std::exchange(d->goneUntold, false))
            parts << tr("Konto pocztowe, z którego wysyłana jest wiadomość, zostało usunięte. Wysyłka została "
                        "przerwana: pozostałe wiadomości nie zostały wysłane, a ich adresy pozostają do wysłania.");
        const QString text = parts.join(QStringLiteral("\n\n"));
        if (d->pendingAddresses.isEmpty()) {
            GVMessageBox::warning(dlg, tr("Uwaga"), text);
        } else {
            const int answer = GVMessageBox::show(dlg, GVMessageBox::Warning, tr("Uwaga"),
                                                  text + QStringLiteral("\n\n") + tr("Czy kontynuować wysyłkę?"),
                                                  QStringList() << tr("Kontynuuj") << tr("Przerwij wysyłkę"), 0, 1);
            if (!self)
                return;
            if (answer != 0)
                stopSending();
        }
        if (!self)
            return;
    }
    d->boxOpen = false;
    d->failures.clear();
    d->goneUntold = false;
    d->paused = false;
    advance();
    if (d->finishPending) {
        d->finishPending = false;
        showFinished();
    }
}

void GVMailerDialog::stopSending()
{
    // Addresses not started stay checked and "to send" in the stored mailing.
    for (auto it = d->pendingAddresses.cbegin(); it != d->pendingAddresses.cend(); ++it)
        d->mailingTable->setProgressText(it.key(), tr("Przerwano"));
    d->pendingAddresses.clear();
    finishIfIdle();
}

void GVMailerDialog::finishIfIdle()
{
    if (!d->transactionMap.isEmpty() || !d->pendingAddresses.isEmpty() || !d->unrecorded.isEmpty() || d->finished)
        return;
    d->finished = true;
    emit done();
    if (d->closing) {
        deleteLater();
        return;
    }
    // Told after the result's slot has returned, so no nested event loop runs inside it.
    QMetaObject::invokeMethod(this, &GVMailerDialog::showFinished, Qt::QueuedConnection);
}

void GVMailerDialog::showFinished()
{
    if (d->boxOpen || d->boxScheduled) {
        d->finishPending = true;
        return;
    }
    QPointer<QDialog> dlg = dialog();
    QString text = tr("Wysyłka zakończona. Wysłano %1 z %2 wiadomości.").arg(d->sentCount).arg(d->chosenCount);
    if (!d->contactsGone.isEmpty())
        text += QStringLiteral("\n\n")
            + tr("Nie zapisano kontaktu z adresatami: %1 – kontrahent albo przedstawiciel został w międzyczasie "
                 "usunięty.")
                  .arg(d->contactsGone.join(QLatin1String(", ")));
    if (dlg && dlg->isVisible())
        GVMessageBox::information(dlg, tr("Wysyłka seryjna"), text);
}

void GVMailerDialog::onCancelClicked()
{
    if (d->closing)
        return;
    d->closing = true;
    d->pendingAddresses.clear();
    if (QDialog* dlg = dialog())
        dlg->hide();
    // Sends in flight keep going; their results are still written before the object goes.
    if (d->transactionMap.isEmpty() && d->unrecorded.isEmpty())
        deleteLater();
}

bool GVMailerDialog::newContactDb(int contractorId, int representativeId, int userId, const QDate& date,
                                  const QTime& time, int typeId, int kindId, const QString& note, int campaign)
{
    QSqlDatabase db = QSqlDatabase::database();
    return GVMailingRecorder::storeContact(db, contractorId, representativeId, userId, date, time, typeId, kindId,
                                           note, campaign);
}
