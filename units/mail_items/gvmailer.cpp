#include "gvmailer.h"

#include "gvappwindow.h"
#include "gvlog.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailaddr.h"
#include "gvmailinboxwriter.h"
#include "gvmailtrace.h"
#include "gvmessagebox.h"
#include "gvpop3.h"
#include "gvsmtp.h"
#include "gvsqlquery.h"
#include "gvtransactions.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QList>
#include <QMap>
#include <QPointer>

Q_LOGGING_CATEGORY(lcGvMailStatus, "gv.mail.status", QtInfoMsg)

namespace {

struct ServerPair
{
    GVSmtp* smtp = nullptr;
    GVPop3* pop3 = nullptr;
};

struct MailShell
{
    GVMail* mail = nullptr;
    int accId = -1;
};

// A received message waiting to be stored, and the client to tell once it is.
struct Arrival
{
    GVMail* mail = nullptr;
    QPointer<GVPop3> pop3;
    int accId = -1;
};

// Distributions are numbered across the whole process, so callers can tell them apart.
int transactionCounter = 0;

// A stored message as read for distributing it: a mailing sends it to many addresses, and it is
// read once while its distributions are in flight (or until it is saved again), not per address.
struct MailTemplate
{
    int accId = -1;
    QByteArray raw;     // raw form: the message text
    QString sender, rcpt, subject, body, cc, bcc, encoding;
    QStringList attachments;
    int inFlight = 0;       // distributions holding it
    bool stale = false;     // saved again since it was read
    bool checked = false;   // faults holds what is wrong with its sender and copy addresses
    QString faults;
};

// A distribution in flight: its transaction and the stored message it sends.
struct Distribution
{
    int transactionId = -1;
    int mailId = -1;
};

// Addresses of a comma list; a comma inside quotes or angle brackets separates nothing.
int addressCount(const QString& list)
{
    int count = 1;
    bool quoted = false;
    int angle = 0;
    for (const QChar c : list) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        else if (!quoted && angle == 0 && c == QLatin1Char(','))
            ++count;
    }
    return count;
}

const char* const accountWarning = "Wystąpił błąd. Skonfiguruj konto pocztowe.";

} // namespace

// The next outbox message of a pass, read whole.
struct GVMailer::NextOutbox
{
    int id = -1;
    MailShell shell;
    int attachments = 0;
    QString faults;     // its stored addresses that are wrong; then no message is built
    int walkedBefore = 0;   // where the pass stood before it was read
};

struct GVMailer::Private
{
    int currentId = -1;
    QMap<int, ServerPair> serverMap;
    // The send batch: outbox id -> message handed to an SMTP client.
    QMap<int, MailShell> mailMap;
    QMap<GVMail*, Distribution> distributionMap;
    QHash<int, MailTemplate> templates;
    GVMail* currentMail = nullptr;
    QPointer<GVMailItemsUnit> unit;
    // Every send() of a client ends in one sentMail() or error(), in the order of the calls: the
    // head of a client's queue is the message an error belongs to.
    QHash<GVSmtp*, QList<GVMail*>> pending;
    // Outbox messages the current pass has tried already (refused ones stay for the next pass).
    QSet<int> tried;
    int walked = 0;     // the highest outbox id the pass has come to
    // Sent messages whose copy could not be filed: they stay in the outbox and are not sent
    // again until the user saves them there once more.
    QSet<int> held;
    // Received messages handed to the inbox writer, until it reports them.
    QHash<GVMail*, Arrival> arrivals;
    std::unique_ptr<GVMailInboxWriter> writer;
    QStringList unstored;   // received messages that could not be stored, until reported

    GVMailInboxWriter* inbox(GVMailer* q)
    {
        if (!writer) {
            writer = std::make_unique<GVMailInboxWriter>();
            QObject::connect(writer.get(), &GVMailInboxWriter::stored, q,
                             [this](GVMail* stored, bool ok) { onStored(stored, ok); });
        }
        return writer.get();
    }

    // A message counts as received by its client only once committed; one that could not be
    // stored stays on the server and comes again with the next round.
    void onStored(GVMail* mail, bool ok)
    {
        const Arrival a = arrivals.take(mail);
        if (!ok) {
            const QString subject = mail->subject().trimmed();
            unstored << GVMailer::tr("„%1” od %2")
                            .arg(subject.isEmpty() ? GVMailer::tr("(bez tematu)") : subject, mail->from());
        }
        if (a.pop3)
            a.pop3->confirmStored(mail, ok);
        delete mail;
    }

    // One warning for what a round could not store, when its client is done.
    void reportUnstored(GVMailer* q)
    {
        if (unstored.isEmpty())
            return;
        const QString text =
            unstored.size() == 1
                ? GVMailer::tr("Nie udało się zapisać odebranej wiadomości %1; pozostaje na serwerze i zostanie "
                               "pobrana przy następnym odbiorze poczty")
                      .arg(unstored.first())
                : GVMailer::tr("Nie udało się zapisać %1 odebranych wiadomości; pozostają na serwerze i zostaną "
                               "pobrane przy następnym odbiorze poczty")
                      .arg(unstored.size());
        unstored.clear();
        GV_TRACE(QStringLiteral("Mail module : ") + text);
        emit q->mailRecvError(-1, text);
    }

    // A distribution is over: its stored message is read again by the next one that is not
    // joined by others in flight.
    void release(const Distribution& dist)
    {
        const auto it = templates.find(dist.mailId);
        if (it != templates.end() && --it->inFlight <= 0)
            templates.erase(it);
    }

    MailTemplate* distributionTemplate(GVMailer* q, int mailId)
    {
        // Held by this distribution from here on; released when it ends, however it ends.
        auto it = templates.find(mailId);
        if (it != templates.end() && !it->stale) {
            ++it->inFlight;
            return &*it;
        }
        GVSqlQuery query(QStringLiteral("SELECT ID_GV_MAIL_ACCOUNT, ") + storedColumns
                             + QStringLiteral(" FROM GV_MAIL_ITEMS M WHERE M.ID=?"),
                         QVariantList{mailId});
        if (!query.next()) {
            if (it != templates.end() && it->inFlight <= 0)
                templates.erase(it);
            return nullptr;
        }
        MailTemplate t;
        t.inFlight = it != templates.end() ? it->inFlight : 0;
        ++t.inFlight;
        t.accId = query.value(0).toInt();
        if (readStored(t, query, 1, mailId)) {
            t.attachments = GVMailer::attachmentPaths(mailId);
            q->attachmentStatus(t.attachments.size());
        }
        return &*templates.insert(mailId, t);
    }

    // The columns readStored() takes, in its order.
    static inline const QString storedColumns =
        QStringLiteral("M.MAIL_DATA, M.SENDER, M.RCPT, M.SUBJECT, M.BODY, M.CC, M.BCC, M.ENCODING");

    // A stored message from storedColumns starting at column from: the raw form when there is
    // one, else the columns (true: its attachment files are still to be read), as createMail().
    static bool readStored(MailTemplate& t, const QSqlQuery& query, int from, int mailId)
    {
        const QByteArray stored = query.value(from).toByteArray();
        if (!stored.isEmpty()) {
            t.raw = qUncompress(stored);
            if (!t.raw.isEmpty())
                return false;
            GV_TRACE(QStringLiteral("stored message %1 cannot be uncompressed").arg(mailId));
        }
        t.sender = query.value(from + 1).toString();
        t.rcpt = query.value(from + 2).toString();
        t.subject = query.value(from + 3).toString();
        t.body = QString::fromUtf8(query.value(from + 4).toByteArray());
        t.cc = query.value(from + 5).toString();
        t.bcc = query.value(from + 6).toString();
        t.encoding = query.value(from + 7).toString();
        return true;
    }

    static GVMail* fromTemplate(const MailTemplate& t)
    {
        // Composed anew for every address, as createMail() would: each copy has its own Message-ID.
        if (!t.raw.isEmpty()) {
            auto* mail = new GVMail(nullptr);
            mail->setData(t.raw);
            return mail;
        }
        auto* mail = new GVMail(t.sender, t.rcpt, t.subject, t.body, 1, t.cc, t.bcc);
        mail->setEncoding(t.encoding);
        for (const QString& path : t.attachments)
            mail->attach(path, true);
        return mail;
    }

    void forgetTemplates()
    {
        for (MailTemplate& t : templates)
            t.stale = true;
    }

    // A pass walks the outbox in id order, reading the next message whole in one short
    // statement; a last look over the whole outbox finds one put there meanwhile under a lower
    // id. A message with a faulty address counts as tried only when faultyToo (it is reported).
    bool readNextOutbox(NextOutbox& next, bool faultyToo)
    {
        next.walkedBefore = walked;
        const QString select =
            QStringLiteral("SELECT %1M.ID, M.ID_GV_MAIL_ACCOUNT, (SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT A "
                           "WHERE A.ID_GV_MAIL_ITEMS = M.ID), ")
            + storedColumns
            + QStringLiteral(" FROM GV_MAIL_ITEMS M WHERE M.ID_GV_MAIL_DIR=2 AND M.ID_GV_USERS=? %2ORDER BY M.ID");
        const int user = GVAppWindow::getLoggedUserId();
        for (const bool sweep : {false, true}) {
            for (;;) {
                GVSqlQuery q(sweep ? select.arg(QString(), QString())
                                   : select.arg(QStringLiteral("FIRST 1 "), QStringLiteral("AND M.ID > ? ")),
                             sweep ? QVariantList{user} : QVariantList{user, walked});
                bool found = false;
                while (q.next()) {
                    found = true;
                    const int id = q.value(0).toInt();
                    if (tried.contains(id) || held.contains(id)) {
                        walked = qMax(walked, id);
                        continue;
                    }
                    // The addresses as stored, before anything could turn one of them into two.
                    QStringList faults;
                    for (const int column : {4, 5, 8, 9}) {
                        QString bad;
                        if (checkAddresses(bad, q.value(column).toString()) != 0)
                            faults << bad;
                    }
                    if (!faults.isEmpty() && !faultyToo)
                        return false;
                    walked = qMax(walked, id);
                    tried.insert(id);
                    next.id = id;
                    next.faults = faults.join(QLatin1String(", "));
                    if (!faults.isEmpty())
                        return true;
                    MailTemplate stored;
                    if (readStored(stored, q, 3, id) && q.value(2).toInt() > 0)
                        stored.attachments = GVMailer::attachmentPaths(id);
                    next.attachments = stored.attachments.size();
                    next.shell.accId = q.value(1).toInt();
                    next.shell.mail = fromTemplate(stored);
                    if (!next.shell.mail)
                        GV_FATAL(QString::asprintf("!mail id = %d, acc = %d", id, next.shell.accId));
                    return true;
                }
                if (sweep || !found)
                    break;
            }
        }
        return false;
    }

    int batchId(GVMail* mail) const
    {
        for (auto it = mailMap.cbegin(); it != mailMap.cend(); ++it) {
            if (it.value().mail == mail)
                return it.key();
        }
        return -1;
    }
};

GVMailer::GVMailer()
    : d(new Private)
{
    GVMail::initMailSystem();
    updateServers();
    // A template saved again is read again by the distributions that follow.
    if (GVAppWindow* app = GVAppWindow::get()) {
        connect(app, &GVAppWindow::onChangeData, this, [this](const QString& table) {
            if (table.compare(QLatin1String("GV_MAIL_ITEMS"), Qt::CaseInsensitive) == 0
                || table.compare(QLatin1String("GV_MAIL_ATTACHEMENT"), Qt::CaseInsensitive) == 0)
                d->forgetTemplates();
        });
    }
}

GVMailer::~GVMailer()
{
    clearServers();
    // The writer stops before the messages it reads go.
    d->writer.reset();
    for (auto it = d->arrivals.cbegin(); it != d->arrivals.cend(); ++it)
        delete it.key();
    for (const MailShell& s : std::as_const(d->mailMap))
        delete s.mail;
    delete d->currentMail;
}

void GVMailer::setUnit(GVMailItemsUnit* unit)
{
    d->unit = unit;
}

bool GVMailer::updateServers()
{
    clearServers();
    return loadServers();
}

int GVMailer::accountCount() const
{
    return d->serverMap.size();
}

void GVMailer::clearServers()
{
    // Sends still outstanding on the clients about to go never report: end them here.
    for (auto it = d->pending.begin(); it != d->pending.end(); ++it) {
        for (GVMail* mail : std::as_const(it.value())) {
            const int id = d->batchId(mail);
            if (id > 0) {
                d->mailMap.remove(id);
                delete mail;
            } else if (d->distributionMap.contains(mail)) {
                const Distribution dist = d->distributionMap.take(mail);
                d->release(dist);
                reportDistributionError(dist.transactionId, tr("Konto pocztowe zostało zmienione"));
                delete mail;
            }
        }
    }
    d->pending.clear();
    for (const ServerPair& p : std::as_const(d->serverMap)) {
        delete p.smtp;
        delete p.pop3;
    }
    d->serverMap.clear();
}

bool GVMailer::loadServers()
{
    const int userId = GVAppWindow::getLoggedUserId();
    if (userId <= 0) {
        // Loaded before anyone logged in: the accounts come with updateServers() later.
        GV_TRACE(QStringLiteral("no logged user, no mail accounts loaded"));
        return false;
    }
    GVSqlQuery q(QStringLiteral("SELECT M.ID,M.HOST_NAME_SEND,M.HOST_NAME_RECEIVE,M.USER_NAME_RECEIVE,"
                                "M.PASSWORD_RECEIVE,M.REMEMBER_PASSWD_RECEIVE FROM GV_MAIL_ACCOUNT M "
                                "WHERE M.ID_GV_USERS=")
                 + QString::number(userId));
    while (q.next()) {
        const int accId = q.value(0).toInt();
        ServerPair pair;
        pair.smtp = new GVSmtp(q.value(1).toString());
        connect(pair.smtp, &GVSmtp::status, this, &GVMailer::onSmtpStatus);
        connect(pair.smtp, &GVSmtp::error, this, &GVMailer::onSmtpError);
        connect(pair.smtp, &GVSmtp::sentMail, this, &GVMailer::onSentMail);
        connect(pair.smtp, &GVSmtp::disconnected, this, &GVMailer::onSmtpDisconnected);
        pair.pop3 = new GVPop3(q.value(2).toString(), q.value(3).toString(), q.value(4).toString());
        // A message counts as received only once it is committed here.
        pair.pop3->setConfirmStorage(true);
        connect(pair.pop3, &GVPop3::status, this, &GVMailer::onPop3Status);
        connect(pair.pop3, &GVPop3::error, this, &GVMailer::onPop3Error);
        connect(pair.pop3, &GVPop3::newMail, this, &GVMailer::onNewMail);
        connect(pair.pop3, &GVPop3::disconnected, this, &GVMailer::onPop3Disconnected);
        connect(pair.pop3, &GVPop3::recognised, this, [this, accId](const QString& uid, const QString& digest) {
            d->inbox(this)->nameReceived(accId, uid, digest);
        });
        connect(pair.pop3, &GVPop3::vanished, this, [this, accId](const GVMailInboxWriter::Received& gone) {
            d->inbox(this)->forgetReceived(accId, gone);
        });
        const auto old = d->serverMap.constFind(accId);
        if (old != d->serverMap.cend()) {
            delete old->smtp;
            delete old->pop3;
        }
        d->serverMap.insert(accId, pair);
    }
    const QString text = QStringLiteral("Aktywnych kont uzytkownika : ") + QString::number(d->serverMap.size());
    GV_TRACE(QStringLiteral("Mail module : ") + text);
    emit status(text, false);
    return !d->serverMap.isEmpty();
}

bool GVMailer::isSending() const
{
    return !d->mailMap.isEmpty();
}

void GVMailer::sendAll()
{
    // Building the message in flight again would send it twice; the pass goes on through the
    // outbox once it is confirmed.
    if (!d->mailMap.isEmpty())
        return;
    d->tried.clear();
    d->walked = 0;
    continuePass();
}

void GVMailer::continuePass()
{
    // Every outbox message once per pass: one the server refuses does not hold up the others.
    while (d->mailMap.isEmpty() && collectOutbox())
        sendBatch();
    if (d->mailMap.isEmpty()) {
        d->tried.clear();
        d->walked = 0;
    }
}

void GVMailer::release(int mailId)
{
    d->held.remove(mailId);
}

QString GVMailer::badAddresses(GVMail* mail)
{
    QStringList faults;
    for (const QString& list : {mail->from(), mail->to(), mail->cc(), mail->bcc()}) {
        QString bad;
        if (checkAddresses(bad, list) != 0)
            faults << bad;
    }
    return faults.join(QLatin1String(", "));
}

int GVMailer::checkAddresses(QString& bad, const QString& list)
{
    // A line break or another control character would split one stored address into two on
    // the way out: such a list is refused whole.
    for (const QChar c : list) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            bad = list.simplified();
            return 1;
        }
    }
    return GVMailAddr::testMulti(bad, list);
}

bool GVMailer::collectOutbox()
{
    for (;;) {
        NextOutbox next;
        if (!d->readNextOutbox(next, true))
            return false;
        if (next.faults.isEmpty()) {
            takeNext(next);
            return true;
        }
        emit mailSentError(next.id, tr("Błędny adres: %1").arg(next.faults));
        // The box telling of it may have let the user start a pass of its own meanwhile.
        if (!d->mailMap.isEmpty())
            return false;
    }
}

void GVMailer::takeNext(const NextOutbox& next)
{
    attachmentStatus(next.attachments);
    d->mailMap.insert(next.id, next.shell);
}

void GVMailer::attachmentStatus(int count)
{
    const QString text = QStringLiteral("Zalacznikow : ") + QString::number(count);
    GV_MAIL_STATUS_TRACE(QStringLiteral("Mail module : ") + text);
    emit status(text, false);
}

void GVMailer::sendBatch()
{
    const QList<int> ids = d->mailMap.keys();
    for (int id : ids) {
        const MailShell shell = d->mailMap.value(id);
        // An address the editor would refuse never reaches the server, where it could name
        // someone else; the message stays in the outbox.
        const QString bad = badAddresses(shell.mail);
        if (!bad.isEmpty()) {
            d->mailMap.remove(id);
            delete shell.mail;
            emit mailSentError(id, tr("Błędny adres: %1").arg(bad));
            continue;
        }
        if (!performSend(shell.mail, shell.accId)) {
            // Left in the outbox for the next pass.
            d->mailMap.remove(id);
            delete shell.mail;
        }
    }
}

bool GVMailer::performSend(GVMail* mail, int accountId)
{
    const auto it = d->serverMap.constFind(accountId);
    if (it == d->serverMap.cend()) {
        GVMessageBox::warning(nullptr, QStringLiteral("Uwaga"), tr(accountWarning));
        return false;
    }
    d->pending[it->smtp].append(mail);
    it->smtp->send(mail);
    return true;
}

int GVMailer::performDistribute(const QString& address, int mailId)
{
    const int transactionId = transactionCounter++;
    // One valid address, as the editor would take it; anything else is refused before a
    // message could reach someone the caller did not name.
    QString bad;
    if (address.trimmed().isEmpty() || checkAddresses(bad, address) != 0
        || addressCount(address) != 1) {
        reportDistributionError(transactionId,
                                tr("Błędny adres: %1").arg(bad.isEmpty() ? address.simplified() : bad));
        return transactionId;
    }
    MailTemplate* t = mailId > 0 ? d->distributionTemplate(this, mailId) : nullptr;
    if (!t) {
        reportDistributionError(transactionId, tr("Brak wiadomości do wysłania"));
        return transactionId;
    }
    const int accId = t->accId;
    GVMail* mail = Private::fromTemplate(*t);
    if (!d->serverMap.contains(accId)) {
        delete mail;
        d->release({transactionId, mailId});
        reportDistributionError(transactionId, tr("Skonfiguruj konto pocztowe"));
        return transactionId;
    }
    mail->setTo(address);
    // The sender and copy recipients of the template go along; they are checked as well, once
    // for all its addresses (the address itself was checked above).
    if (!t->checked) {
        QStringList faults;
        for (const QString& list : {mail->from(), mail->cc(), mail->bcc()}) {
            if (checkAddresses(bad, list) != 0)
                faults << bad;
        }
        t->faults = faults.join(QLatin1String(", "));
        t->checked = true;
    }
    bad = t->faults;
    if (!bad.isEmpty()) {
        delete mail;
        d->release({transactionId, mailId});
        reportDistributionError(transactionId, tr("Błędny adres: %1").arg(bad));
        return transactionId;
    }
    d->distributionMap.insert(mail, {transactionId, mailId});
    performSend(mail, accId);
    return transactionId;
}

void GVMailer::reportDistributionError(int transactionId, const QString& text)
{
    // After the caller has the id in hand, as with a failure the server reports.
    QMetaObject::invokeMethod(
        this, [this, transactionId, text]() { emit distributeMailError(transactionId, text); },
        Qt::QueuedConnection);
}

void GVMailer::performReceive()
{
    // Each client learns what its account received before from the record in the database (where
    // a list its settings file kept is carried over once), then fetches what is new.
    for (auto it = d->serverMap.cbegin(); it != d->serverMap.cend(); ++it) {
        const QPointer<GVPop3> pop3 = it->pop3;
        const QStringList settingsList = pop3->settingsList();
        d->inbox(this)->readReceived(
            it.key(), settingsList, [this, pop3, settingsList](bool ok, const GVMailInboxWriter::Received& received) {
                if (!pop3)
                    return;
                if (!ok) {
                    const QString text = tr("Nie udało się odczytać z bazy danych, które wiadomości zostały już "
                                            "odebrane; poczta nie została pobrana");
                    GV_TRACE(QStringLiteral("Mail module : ") + text);
                    emit mailRecvError(-1, text);
                    return;
                }
                if (!settingsList.isEmpty())
                    pop3->forgetSettingsList();
                pop3->setReceived(received);
                pop3->getAllMails(false);
            });
    }
}

void GVMailer::setCurrentMail(int mailId)
{
    delete d->currentMail;
    d->currentId = mailId;
    d->currentMail = mailId > 0 ? createMail(mailId) : nullptr;
}

GVMail* GVMailer::currentMail(int* mailId) const
{
    if (mailId)
        *mailId = d->currentId;
    return d->currentMail;
}

int GVMailer::testAddresses(QString& bad, const QString& list)
{
    return GVMailAddr::testMulti(bad, list);
}

void GVMailer::onSentMail(GVMail* mail)
{
    if (auto* smtp = qobject_cast<GVSmtp*>(sender()))
        d->pending[smtp].removeOne(mail);
    const int id = d->batchId(mail);
    if (id <= 0) {
        const auto it = d->distributionMap.find(mail);
        if (it != d->distributionMap.end()) {
            const Distribution dist = it.value();
            d->distributionMap.erase(it);
            mail->deleteLater();
            emit distributeMailSent(dist.transactionId);
            // After the caller heard of it, so that a next distribution it starts right away
            // finds the message still read.
            d->release(dist);
        } else {
            GV_TRACE(QStringLiteral("Mail module : a message sent that was not asked for"));
        }
        return;
    }
    const MailShell shell = d->mailMap.take(id);
    const QString text = QStringLiteral("Wyslano mail do : ") + mail->to();
    GV_MAIL_STATUS_TRACE(QStringLiteral("Mail module : ") + text);
    emit status(text, true);
    // Filed before anyone hears of it; a copy that cannot be filed keeps the message from being
    // sent a second time. The next message is read in the same transaction and goes out as soon
    // as it is committed.
    NextOutbox next;
    const bool filed = fileSentMail(mail, id, shell.accId, &next);
    if (!filed)
        d->held.insert(id);
    mail->deleteLater();
    if (next.shell.mail) {
        if (filed && d->mailMap.isEmpty()) {
            takeNext(next);
            sendBatch();
        } else {
            // Not sent now: it is read again in its turn.
            d->tried.remove(next.id);
            d->walked = next.walkedBefore;
            delete next.shell.mail;
        }
    }
    emit mailSent(id);
    if (!filed)
        GVMessageBox::warning(nullptr, QStringLiteral("Uwaga"),
                              tr("Nie udało się zapisać wiadomości w folderze ,,wysłane''.") + QLatin1Char('\n')
                                  + tr("Wiadomość została wysłana i pozostaje w folderze ,,Do wysłania'', ale nie "
                                       "zostanie wysłana ponownie, dopóki nie zapiszesz jej tam jeszcze raz."));
    continuePass();
}

bool GVMailer::fileSentMail(GVMail* mail, int outboxId, int accountId, NextOutbox* next)
{
    // The copy and the removal from the outbox happen together or not at all.
    QSqlDatabase db = QSqlDatabase::database();
    const bool own = !GVTransactions::isActive() && db.transaction();
    bool ok = saveMail(mail, GVMailItemsUnit::Sent, accountId) > 0;
    if (ok) {
        QSqlQuery erase(db);
        erase.prepare(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = ?"));
        erase.addBindValue(outboxId);
        ok = erase.exec() && erase.numRowsAffected() == 1;
        if (!ok)
            GV_TRACE(QStringLiteral("Mail module : outbox message %1 not erased: %2")
                         .arg(outboxId)
                         .arg(erase.lastError().text()));
    }
    // Reading needs no transaction of its own when this one is ours to commit anyway.
    if (ok && own && next && !d->readNextOutbox(*next, false))
        *next = NextOutbox();
    if (own) {
        if (ok)
            ok = db.commit();
        else
            db.rollback();
    }
    return ok;
}

void GVMailer::onSmtpError(const QString& text)
{
    GV_TRACE(QStringLiteral("Mail module : ") + text);
    auto* smtp = qobject_cast<GVSmtp*>(sender());
    GVMail* mail = nullptr;
    if (smtp && !d->pending.value(smtp).isEmpty())
        mail = d->pending[smtp].takeFirst();
    const int id = mail ? d->batchId(mail) : -1;
    if (id > 0) {
        // The message stays in the outbox for the next pass; this pass goes on with the rest.
        d->mailMap.remove(id);
        mail->deleteLater();
        emit mailSentError(id, text);
        continuePass();
        return;
    }
    if (mail && d->distributionMap.contains(mail)) {
        const Distribution dist = d->distributionMap.take(mail);
        mail->deleteLater();
        emit distributeMailError(dist.transactionId, text);
        d->release(dist);
        return;
    }
    emit mailSentError(-1, text);
}

void GVMailer::onSmtpStatus(const QString& text)
{
    GV_MAIL_STATUS_TRACE(QStringLiteral("Mail module : ") + text);
    emit status(text, false);
}

void GVMailer::onSmtpDisconnected(GVSmtp*)
{
    emit updateGui();
}

void GVMailer::onNewMail(GVMail* mail)
{
    if (!mail)
        return;
    Arrival a;
    a.mail = mail;
    a.pop3 = qobject_cast<GVPop3*>(sender());
    for (auto it = d->serverMap.cbegin(); it != d->serverMap.cend(); ++it) {
        if (it->pop3 == a.pop3)
            a.accId = it.key();
    }
    d->arrivals.insert(mail, a);
    d->inbox(this)->store(mail, GVMailItemsUnit::Inbox, a.accId, GVAppWindow::getLoggedUserId(),
                          a.pop3 ? a.pop3->uidOf(mail) : QString(), a.pop3 ? a.pop3->digestOf(mail) : QString());
}

void GVMailer::onPop3Status(const QString& text)
{
    GV_MAIL_STATUS_TRACE(QStringLiteral("Mail module : ") + text);
    emit status(text, false);
}

void GVMailer::onPop3Error(const QString& text)
{
    GV_TRACE(QStringLiteral("Mail module : ") + text);
    emit mailRecvError(-1, text);
}

void GVMailer::onPop3Disconnected(GVPop3*)
{
    d->reportUnstored(this);
    emit updateGui();
}
