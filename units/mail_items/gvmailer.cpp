#include "gvmailer.h"

#include "gvappwindow.h"
#include "gvlog.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvmailaddr.h"
#include "gvmailinboxwriter.h"
#include "gvmaileroutbox.h"
#include "gvmailtrace.h"
#include "gvmessagebox.h"
#include "gvpop3.h"
#include "gvrecordcheck.h"
#include "gvsmtp.h"
#include "gvsqlquery.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QList>
#include <QMap>
#include <QPointer>

#include <utility>

Q_LOGGING_CATEGORY(lcGvMailStatus, "gv.mail.status", QtInfoMsg)

namespace {

struct ServerPair
{
    GVSmtp* smtp = nullptr;
    GVPop3* pop3 = nullptr;
    QString name;   // the account as the user knows it (its address)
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
    GVMailerOutbox::Message stored;
    int inFlight = 0;       // distributions holding it
    bool stale = false;     // saved again since it was read
    bool checked = false;   // faults holds what is wrong with its sender and copy addresses
    QString faults;
};

// A distribution in flight: its transaction, the stored message it sends and the account it goes
// through.
struct Distribution
{
    int transactionId = -1;
    int mailId = -1;
    int accountId = -1;
};

// The account is no longer in the database (deleted, also by another program that this one has not
// heard of): a plain read as a message goes through it. A read that fails leaves the message to go.
bool accountGone(int accountId)
{
    return accountId > 0
        && GVRecordCheck::exists(QStringLiteral("GV_MAIL_ACCOUNT"), accountId) == GVRecordCheck::Gone;
}

const char* const goneAccountReason = "Konto pocztowe wiadomości zostało usunięte";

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

// A list of addresses as a box shows it: whole when short.
QString shownList(const QString& list)
{
    const QString simple = list.simplified();
    const int most = 200;
    return simple.size() <= most ? simple : simple.left(most - 1) + QChar(0x2026);
}

// Why an outbox message that names no account of its user does not go, naming the message as the
// user knows it (its subject and recipients) and what makes it go.
QString accountRefusal(const GVMailerOutbox::Message& m)
{
    using Account = GVMailerOutbox::Message::Account;
    const QString subject = m.subject.simplified();
    QStringList recipients;
    for (const QString& list : {m.rcpt, m.cc, m.bcc}) {
        if (!list.trimmed().isEmpty())
            recipients << list;
    }
    const QString shown = GVMailer::tr("„%1” do %2")
                              .arg(subject.isEmpty() ? GVMailer::tr("(bez tematu)") : shownList(subject),
                                   recipients.isEmpty() ? GVMailer::tr("(bez adresata)")
                                                        : shownList(recipients.join(QLatin1String(", "))));
    QString why;
    switch (m.account) {
    case Account::None:
        why = GVMailer::tr("nie wybrano w niej konta pocztowego");
        break;
    case Account::Foreign:
        why = GVMailer::tr("jej konto pocztowe należy do innego użytkownika");
        break;
    default:
        why = GVMailer::tr("jej konto pocztowe zostało usunięte");
        break;
    }
    return GVMailer::tr("Wiadomość %1 nie zostanie wysłana: %2. Pozostaje w folderze „Do wysłania” i nie będzie "
                        "wysyłana, dopóki nie wybierzesz w niej konta pocztowego w polu „Od:” i nie wyślesz jej "
                        "ponownie")
        .arg(shown, why);
}

// From this size on a received message is freed on the inbox writer's thread.
const int largeMessage = 1024 * 1024;

const char* const accountWarning = "Wystąpił błąd. Skonfiguruj konto pocztowe.";

} // namespace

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
    // The outbox's claims and filing, off this thread; a pass is in flight from its start until
    // the outbox has no message left for it.
    std::unique_ptr<GVMailerOutbox> outbox;
    bool passActive = false;
    bool passEnding = false;    // a session failure was told: the pass ends with it
    bool ending = false;        // the mailer ends: the outbox claims nothing more
    bool passAgain = false;     // asked for while a pass ran: another one follows it
    QSet<GVMail*> filing;   // sent messages the outbox is filing
    // The message readied after the one on its way: held at its client (its text there, its end
    // withheld until the copy before it is committed), or waiting here when it cannot go (told in
    // its turn, as any other).
    int heldId = -1;
    QPointer<GVSmtp> heldClient;
    GVMailerOutbox::Message waiting;
    QSet<int> settled;          // held messages that failed before their turn, stepped already
    // The held message's file count, to be told once the message ahead of it at its client was
    // told (the status lines follow the messages in the order they go); -1 when nothing is due.
    int heldStatus = -1;
    QSet<GVMail*> cancelled;    // held messages given up: they never went, their failure is not told
    // Distributions held at their client until their caller releases them: one per client, and
    // none where the outbox holds its next message. One that finds its client holding another
    // waits here (with its account), and goes whole once released.
    QHash<GVSmtp*, GVMail*> heldDistributions;
    QHash<GVMail*, int> deferred;
    // Received messages handed to the inbox writer, until it reports them.
    QHash<GVMail*, Arrival> arrivals;
    std::unique_ptr<GVMailInboxWriter> writer;
    QStringList unstored;   // received messages that could not be stored, until reported
    // Accounts whose receiving round met the database's refusal of their messages (the account
    // deleted meanwhile): nothing more of the round is stored, until the round ends and is told.
    QSet<int> goneReceiving;
    // Distributions that failed because their message's account is gone.
    QSet<int> goneDistributions;

    GVMailInboxWriter* inbox(GVMailer* q)
    {
        if (!writer) {
            writer = std::make_unique<GVMailInboxWriter>();
            QObject::connect(writer.get(), &GVMailInboxWriter::stored, q,
                             [this](GVMail* stored, bool ok, bool accountGone) { onStored(stored, ok, accountGone); });
        }
        return writer.get();
    }

    // A message counts as received by its client only once committed; one that could not be
    // stored stays on the server and comes again with the next round. One refused because its
    // account is gone ends what is stored of that account's round.
    void onStored(GVMail* mail, bool ok, bool accountGone)
    {
        const Arrival a = arrivals.take(mail);
        if (accountGone) {
            goneReceiving.insert(a.accId);
        } else if (!ok) {
            const QString subject = mail->subject().trimmed();
            unstored << GVMailer::tr("„%1” od %2")
                            .arg(subject.isEmpty() ? GVMailer::tr("(bez tematu)") : subject, mail->from());
        }
        if (a.pop3)
            a.pop3->confirmStored(mail, ok);
        dispose(mail);
    }

    // A received message is freed; a large one off this thread: unmapping its pages could hold
    // the window for long on a busy machine.
    void dispose(GVMail* mail)
    {
        if (writer && mail->getMemSize() >= largeMessage)
            writer->dispose(mail);
        else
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
        QSqlDatabase db = QSqlDatabase::database();
        MailTemplate t;
        t.stored = GVMailerOutbox::read(db, mailId);
        if (t.stored.id <= 0) {
            if (it != templates.end() && it->inFlight <= 0)
                templates.erase(it);
            return nullptr;
        }
        t.inFlight = it != templates.end() ? it->inFlight : 0;
        ++t.inFlight;
        if (t.stored.textForm)
            q->attachmentStatus(t.stored.attachments.size());
        return &*templates.insert(mailId, t);
    }

    // A stored message built for sending, as createMail() would build it: each copy has its own
    // Message-ID. None when an attachment file cannot be read (missing names it): the message
    // never goes without a file the user attached.
    static GVMail* build(const GVMailerOutbox::Message& m, QString* missing)
    {
        if (!m.textForm) {
            auto* mail = new GVMail(nullptr);
            mail->setData(m.raw);
            return mail;
        }
        auto* mail = new GVMail(m.sender, m.rcpt, m.subject, m.body, 1, m.cc, m.bcc);
        mail->setEncoding(m.encoding);
        for (const QString& path : m.attachments) {
            if (!mail->attach(path, true)) {
                *missing = path;
                delete mail;
                return nullptr;
            }
        }
        return mail;
    }

    void forgetTemplates()
    {
        for (MailTemplate& t : templates)
            t.stale = true;
    }

    // A claimed outbox message built for sending, on the outbox's thread: none (failure says
    // why) when it cannot go at all. Composed and compressed there, so that neither the client
    // nor the copy does it on the window's thread.
    static GVMail* buildClaimed(const GVMailerOutbox::Message& next, QString* failure)
    {
        // Without an account of its user it cannot go whatever else it holds: told once, it waits
        // until the user chooses one.
        if (next.account != GVMailerOutbox::Message::Account::Own) {
            *failure = accountRefusal(next);
            return nullptr;
        }
        // The addresses as stored, before anything could turn one of them into two.
        QStringList faults;
        for (const QString& list : {next.sender, next.rcpt, next.cc, next.bcc}) {
            QString bad;
            if (GVMailer::checkAddresses(bad, list) != 0)
                faults << bad;
        }
        if (!faults.isEmpty()) {
            *failure = GVMailer::tr("Błędny adres: %1").arg(faults.join(QLatin1String(", ")));
            return nullptr;
        }
        QString missing;
        GVMail* mail = build(next, &missing);
        if (!mail) {
            *failure = GVMailer::missingAttachment(missing);
            return nullptr;
        }
        // An address the editor would refuse never reaches the server, where it could name
        // someone else.
        const QString bad = GVMailer::badAddresses(mail);
        if (!bad.isEmpty()) {
            delete mail;
            *failure = GVMailer::tr("Błędny adres: %1").arg(bad);
            return nullptr;
        }
        mail->compressedData();
        return mail;
    }

    // The outbox claimed the next message of the pass (or has none left): it goes to its
    // account's SMTP client unless it cannot go at all, which is told and ends only it.
    void sendClaimed(GVMailer* q, const GVMailerOutbox::Message& next)
    {
        if (next.id <= 0) {
            passActive = false;
            // A pass that could not start says why, once; the outbox keeps every message.
            if (!next.failure.isEmpty()) {
                passAgain = false;
                emit q->mailSentError(-1, next.failure);
                return;
            }
            // Asked for again while this one ran: a message put into the outbox after its last
            // look there goes too.
            if (std::exchange(passAgain, false))
                q->sendAll();
            return;
        }
        GVMail* mail = next.mail;
        if (!mail) {
            // The pass goes on while the user reads why this one stays. One without an account
            // of its user is told this once: no later pass takes it until it is changed.
            const bool refused = next.account != GVMailerOutbox::Message::Account::Own;
            outbox->step(refused ? GVMailerOutbox::Outcome::Refused : GVMailerOutbox::Outcome::Returned, next.id,
                         nullptr, -1, true);
            emit q->mailSentError(next.id, next.failure);
            return;
        }
        mailMap.insert(next.id, {mail, next.accountId});
        if (!q->performSend(mail, next.accountId)) {
            // Left in the outbox for the next pass.
            mailMap.remove(next.id);
            delete mail;
            outbox->step(GVMailerOutbox::Outcome::Returned, next.id, nullptr, -1, true);
            return;
        }
        // Told once the message is on its way.
        if (next.textForm)
            q->attachmentStatus(next.attachments.size());
    }

    // The message after the one on its way waits at its client, so that only the end of its
    // text is left to go once its turn comes.
    void onReadied(GVMailer* q, const GVMailerOutbox::Message& m)
    {
        const auto it = serverMap.constFind(m.accountId);
        if (!passActive || passEnding || !m.mail || heldId > 0 || it == serverMap.cend()
            || heldDistributions.contains(it->smtp)) {
            delete waiting.mail;
            waiting = m;
            return;
        }
        mailMap.insert(m.id, {m.mail, m.accountId});
        // Told before its client starts on it; behind a message still on its way there, once
        // that one was told.
        const bool behind = !pending.value(it->smtp).isEmpty();
        if (m.textForm) {
            heldStatus = m.attachments.size();
            if (!behind)
                tellHeld(q);
        }
        pending[it->smtp].append(m.mail);
        it->smtp->hold(m.mail);
        heldId = m.id;
        heldClient = it->smtp;
        waiting = m;
        waiting.mail = nullptr;
    }

    void tellHeld(GVMailer* q)
    {
        if (heldStatus >= 0)
            q->attachmentStatus(std::exchange(heldStatus, -1));
    }

    bool holding(GVSmtp* smtp) const
    {
        return heldDistributions.contains(smtp) || (heldId > 0 && heldClient == smtp);
    }

    void holdDistribution(GVMail* mail, int accountId)
    {
        GVSmtp* smtp = serverMap.value(accountId).smtp;
        if (holding(smtp)) {
            deferred.insert(mail, accountId);
            return;
        }
        pending[smtp].append(mail);
        heldDistributions.insert(smtp, mail);
        smtp->hold(mail);
    }

    // A held distribution that ended (it failed before its release) no longer holds its client.
    void forgetHeld(GVMail* mail)
    {
        for (auto it = heldDistributions.begin(); it != heldDistributions.end(); ++it) {
            if (it.value() == mail) {
                heldDistributions.erase(it);
                return;
            }
        }
    }

    // The held message never goes: the pass ended or was taken elsewhere before its turn.
    void dropHeld()
    {
        heldStatus = -1;
        if (heldId <= 0)
            return;
        const MailShell shell = mailMap.take(heldId);
        if (shell.mail)
            cancelled.insert(shell.mail);
        if (heldClient)
            heldClient->release(false);
        heldId = -1;
        heldClient = nullptr;
    }

    // The next message's turn: the held one goes, one readied otherwise is sent or told.
    void nextTurn(GVMailer* q, const GVMailerOutbox::Message& next)
    {
        if (next.id > 0 && settled.remove(next.id))
            return;     // its failure was told and stepped; that step hands on
        const GVMailerOutbox::Message readied = std::exchange(waiting, GVMailerOutbox::Message());
        if (next.id > 0 && next.id == heldId && heldClient) {
            tellHeld(q);
            heldClient->release(true);
            heldId = -1;
            heldClient = nullptr;
            return;
        }
        dropHeld();
        if (next.id > 0 && next.id == readied.id) {
            sendClaimed(q, readied);
            return;
        }
        delete readied.mail;
        if (next.id <= 0) {
            settled.clear();
            passEnding = false;
        }
        sendClaimed(q, next);
    }

    // The outbox filed the message before (mail, or none) and claimed the next one.
    void onOutboxStep(GVMailer* q, int outboxId, GVMail* mail, bool filed, const GVMailerOutbox::Message& next)
    {
        Q_UNUSED(outboxId)
        // The next message goes out first; the user hears of this one meanwhile.
        nextTurn(q, next);
        if (!mail)
            return;
        filing.remove(mail);
        delete mail;
        if (!filed)
            GVMessageBox::warning(
                nullptr, QStringLiteral("Uwaga"),
                GVMailer::tr("Nie udało się zapisać wiadomości w folderze ,,wysłane''.") + QLatin1Char('\n')
                    + GVMailer::tr("Wiadomość została wysłana i nie zostanie wysłana ponownie; trafi do tego "
                                   "folderu przy kolejnym wysyłaniu poczty, gdy baza danych przyjmie zapis."));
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
    // The program ends, telling nobody. Nothing more goes, but a message whose whole text a server
    // has is heard out first (within its client's time-out) and filed, or marked, or given back
    // when refused, before the outbox lets go of the pass: left unheard of, it stayed claimed by
    // a pass that was gone, and the next pass sent it again.
    blockSignals(true);
    d->ending = true;
    for (const ServerPair& p : std::as_const(d->serverMap))
        p.smtp->stop();
    for (const ServerPair& p : std::as_const(d->serverMap))
        p.smtp->waitStopped();
    // A message still unheard of (the time was up) goes back to the outbox, as after a time-out.
    clearServers();
    // Runs the steps asked for above, then gives back what the pass claimed and did not send.
    d->outbox.reset();
    // The writer stops before the messages it reads go.
    d->writer.reset();
    for (auto it = d->arrivals.cbegin(); it != d->arrivals.cend(); ++it)
        delete it.key();
    for (const MailShell& s : std::as_const(d->mailMap))
        delete s.mail;
    qDeleteAll(d->filing);
    delete d->waiting.mail;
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
            if (d->cancelled.remove(mail)) {
                delete mail;
                continue;
            }
            const int id = d->batchId(mail);
            if (id > 0) {
                if (id == d->heldId) {
                    d->heldId = -1;
                    d->settled.insert(id);
                }
                d->mailMap.remove(id);
                delete mail;
                // The pass goes on with the accounts loaded next; this one waits for the next pass.
                if (d->outbox)
                    d->outbox->step(GVMailerOutbox::Outcome::Returned, id, nullptr, -1, !d->ending);
            } else if (d->distributionMap.contains(mail)) {
                const Distribution dist = d->distributionMap.take(mail);
                d->release(dist);
                reportDistributionError(dist.transactionId, tr("Konto pocztowe zostało zmienione"));
                delete mail;
            }
        }
    }
    d->pending.clear();
    d->heldDistributions.clear();
    for (auto it = d->deferred.cbegin(); it != d->deferred.cend(); ++it) {
        const Distribution dist = d->distributionMap.take(it.key());
        d->release(dist);
        reportDistributionError(dist.transactionId, tr("Konto pocztowe zostało zmienione"));
        delete it.key();
    }
    d->deferred.clear();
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
                                "M.PASSWORD_RECEIVE,M.REMEMBER_PASSWD_RECEIVE,M.MAIL FROM GV_MAIL_ACCOUNT M "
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
        pair.name = q.value(6).toString().trimmed().isEmpty() ? q.value(2).toString() : q.value(6).toString().trimmed();
        // A message counts as received only once it is committed here.
        pair.pop3->setConfirmStorage(true);
        connect(pair.pop3, &GVPop3::status, this, &GVMailer::onPop3Status);
        connect(pair.pop3, &GVPop3::error, this, &GVMailer::onPop3Error);
        connect(pair.pop3, &GVPop3::newMail, this, &GVMailer::onNewMail);
        connect(pair.pop3, &GVPop3::disconnected, this, &GVMailer::onPop3Disconnected);
        // The record of an account whose round met its deletion is left alone.
        connect(pair.pop3, &GVPop3::recognised, this, [this, accId](const QString& uid, const QString& digest) {
            if (!d->goneReceiving.contains(accId))
                d->inbox(this)->nameReceived(accId, uid, digest);
        });
        connect(pair.pop3, &GVPop3::vanished, this, [this, accId](const GVMailInboxWriter::Received& gone) {
            if (!d->goneReceiving.contains(accId))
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
    return d->passActive;
}

void GVMailer::sendAll()
{
    // The pass in flight goes on through the outbox, and another follows it for what it may have
    // looked past; a pass ending on a failure the user is told of is not repeated.
    if (d->passActive) {
        d->passAgain = !d->passEnding;
        return;
    }
    const int userId = GVAppWindow::getLoggedUserId();
    if (userId <= 0)
        return;
    if (!d->outbox) {
        d->outbox = std::make_unique<GVMailerOutbox>(&Private::buildClaimed);
        connect(d->outbox.get(), &GVMailerOutbox::stepped, this,
                [this](int outboxId, GVMail* mail, bool filed, const GVMailerOutbox::Message& next) {
                    d->onOutboxStep(this, outboxId, mail, filed, next);
                });
        connect(d->outbox.get(), &GVMailerOutbox::readied, this,
                [this](const GVMailerOutbox::Message& m) { d->onReadied(this, m); });
    }
    d->passActive = true;
    d->passEnding = false;
    d->outbox->startPass(userId);
    d->outbox->step(GVMailerOutbox::Outcome::None, -1, nullptr, -1, true);
}

void GVMailer::release(int mailId)
{
    if (d->outbox) {
        // After the claims posted before it, before the pass posted next.
        d->outbox->release(mailId);
        return;
    }
    QSqlDatabase db = QSqlDatabase::database();
    GVMailerOutbox::release(db, mailId);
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

void GVMailer::attachmentStatus(int count)
{
    const QString text = QStringLiteral("Zalacznikow : ") + QString::number(count);
    GV_MAIL_STATUS_TRACE(QStringLiteral("Mail module : ") + text);
    emit status(text, false);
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

int GVMailer::performDistribute(const QString& address, int mailId, bool held)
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
    const int accId = t->stored.accountId;
    using Account = GVMailerOutbox::Message::Account;
    // An account deleted, also by another program while the template is held read and its client
    // is still loaded here, sends nothing: looked up as each message goes (a held one as it is
    // let go).
    if (t->stored.account == Account::Deleted || (!held && t->stored.account == Account::Own && accountGone(accId))) {
        d->release({transactionId, mailId, accId});
        reportDistributionError(transactionId, tr(goneAccountReason), true);
        return transactionId;
    }
    if (!d->serverMap.contains(accId) || t->stored.account != Account::Own) {
        d->release({transactionId, mailId, accId});
        reportDistributionError(transactionId, tr("Skonfiguruj konto pocztowe"));
        return transactionId;
    }
    QString missing;
    GVMail* mail = Private::build(t->stored, &missing);
    if (!mail) {
        d->release({transactionId, mailId, accId});
        reportDistributionError(transactionId, missingAttachment(missing));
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
        d->release({transactionId, mailId, accId});
        reportDistributionError(transactionId, tr("Błędny adres: %1").arg(bad));
        return transactionId;
    }
    d->distributionMap.insert(mail, {transactionId, mailId, accId});
    if (held)
        d->holdDistribution(mail, accId);
    else
        performSend(mail, accId);
    return transactionId;
}

void GVMailer::releaseDistribution(int transactionId, bool go)
{
    GVMail* mail = nullptr;
    for (auto it = d->distributionMap.cbegin(); it != d->distributionMap.cend(); ++it) {
        if (it->transactionId == transactionId) {
            mail = it.key();
            break;
        }
    }
    if (!mail)
        return;
    // Its account looked up as it goes: one deleted since the message was held never goes, and
    // its failure says so.
    const bool gone = go && accountGone(d->distributionMap.value(mail).accountId);
    const auto waiting = d->deferred.find(mail);
    if (waiting != d->deferred.end()) {
        const int accId = waiting.value();
        d->deferred.erase(waiting);
        if (go && !gone) {
            performSend(mail, accId);
            return;
        }
        d->release(d->distributionMap.take(mail));
        delete mail;
        if (gone)
            reportDistributionError(transactionId, tr(goneAccountReason), true);
        return;
    }
    for (auto it = d->heldDistributions.begin(); it != d->heldDistributions.end(); ++it) {
        if (it.value() != mail)
            continue;
        GVSmtp* smtp = it.key();
        d->heldDistributions.erase(it);
        if (!go || gone) {
            // Its failure comes from the client and is told to nobody.
            d->cancelled.insert(mail);
            d->release(d->distributionMap.take(mail));
        }
        smtp->release(go && !gone);
        if (gone)
            reportDistributionError(transactionId, tr(goneAccountReason), true);
        return;
    }
}

bool GVMailer::distributionAccountGone(int transactionId) const
{
    return d->goneDistributions.contains(transactionId);
}

void GVMailer::reportDistributionError(int transactionId, const QString& text, bool accountGone)
{
    if (accountGone)
        d->goneDistributions.insert(transactionId);
    // After the caller has the id in hand, as with a failure the server reports.
    QMetaObject::invokeMethod(
        this, [this, transactionId, text]() { emit distributeMailError(transactionId, text); },
        Qt::QueuedConnection);
}

void GVMailer::performReceive()
{
    // Each client learns what its account received before from the record in the database (where
    // a list its settings file kept is carried over once), then fetches what is new. An account gone
    // from the database (deleted, also by another program) is not fetched: that is told once, as
    // the end of its session.
    for (auto it = d->serverMap.cbegin(); it != d->serverMap.cend(); ++it) {
        const QPointer<GVPop3> pop3 = it->pop3;
        const QStringList settingsList = pop3->settingsList();
        const QString name = it->name;
        d->inbox(this)->readReceived(
            it.key(), settingsList,
            [this, pop3, settingsList, name](GVMailInboxWriter::Reading reading,
                                             const GVMailInboxWriter::Received& received) {
                if (!pop3)
                    return;
                if (reading == GVMailInboxWriter::Reading::AccountGone) {
                    const QString text =
                        tr("Konto pocztowe %1 zostało usunięte; poczta z niego nie została pobrana").arg(name);
                    GV_TRACE(QStringLiteral("Mail module : ") + text);
                    emit mailRecvError(-1, text);
                    emit updateGui();
                    return;
                }
                if (reading != GVMailInboxWriter::Reading::Read) {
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
            d->forgetHeld(mail);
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
    emit mailSent(id);
    d->tellHeld(this);
    // Then filed, in the outbox's own transaction, which also claims the next message: that one
    // goes out as soon as it is committed.
    d->filing.insert(mail);
    d->outbox->step(GVMailerOutbox::Outcome::Sent, id, mail, shell.accId, !d->ending);
}

void GVMailer::onSmtpError(const QString& text)
{
    GV_TRACE(QStringLiteral("Mail module : ") + text);
    auto* smtp = qobject_cast<GVSmtp*>(sender());
    GVMail* mail = nullptr;
    if (smtp && !d->pending.value(smtp).isEmpty())
        mail = d->pending[smtp].takeFirst();
    if (mail && d->cancelled.remove(mail)) {
        mail->deleteLater();
        return;
    }
    const int id = mail ? d->batchId(mail) : -1;
    if (id > 0) {
        // The message stays in the outbox for the next pass; this pass goes on with the rest,
        // unless the session failed (the server could not be reached or would not let us in):
        // every message behind it would fail the same way, so one warning ends the pass.
        d->mailMap.remove(id);
        mail->deleteLater();
        const bool sessionFailed = smtp && smtp->sessionFailed();
        if (id == d->heldId) {
            // Failed before its turn: its step hands on in its place.
            d->heldId = -1;
            d->heldClient = nullptr;
            d->settled.insert(id);
            if (d->passEnding) {
                d->heldStatus = -1;
                return;     // the pass ends with the warning told; the outbox gives up its claim
            }
            d->tellHeld(this);
        }
        if (sessionFailed) {
            d->passEnding = true;
            d->passAgain = false;
        }
        d->outbox->step(GVMailerOutbox::Outcome::Returned, id, nullptr, -1, !sessionFailed && !d->ending);
        emit mailSentError(id, text);
        // The message behind it at its client is told next, unless the pass ends here.
        if (sessionFailed)
            d->heldStatus = -1;
        else
            d->tellHeld(this);
        return;
    }
    if (mail && d->distributionMap.contains(mail)) {
        d->forgetHeld(mail);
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
    if (d->goneReceiving.contains(a.accId)) {
        // Its account is gone: the rest of its round is neither stored nor counted as received.
        if (a.pop3)
            a.pop3->confirmStored(mail, false);
        d->dispose(mail);
        return;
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

void GVMailer::onPop3Disconnected(GVPop3* client)
{
    for (auto it = d->serverMap.cbegin(); it != d->serverMap.cend(); ++it) {
        if (it->pop3 != client || !d->goneReceiving.remove(it.key()))
            continue;
        const QString text = tr("Konto pocztowe %1 zostało usunięte w trakcie odbierania poczty; pobrane z niego "
                                "wiadomości nie zostały zapisane i pozostają na serwerze")
                                 .arg(it->name);
        GV_TRACE(QStringLiteral("Mail module : ") + text);
        emit mailRecvError(-1, text);
    }
    d->reportUnstored(this);
    emit updateGui();
}
