// GVMailer: conversions between stored rows of GV_MAIL_ITEMS and GVMail objects.
#include "gvmailer.h"
#include "gvmailrow.h"
#include "gvmailstoredtext.h"

#include "gvappwindow.h"
#include "gvlog.h"
#include "gvmail.h"
#include "gvmail_itemsunit.h"
#include "gvsqlquery.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>

namespace {

// The list copies of a received message must fit their columns, or the whole message would be
// lost, and hold no line breaks that a reply could carry into its headers; the raw text keeps
// every header in full.
QString fit(const QString& text, int length)
{
    // Cutting comes first, so the loop visits at most length characters. Each break is replaced
    // one for one and the length stays the same: "a\r\nb" becomes "a", two spaces, "b".
    QString out = text.left(length);
    for (QChar& c : out) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

// An invalid date is bound as a NULL that still carries the date type, so a message whose date
// could not be read is stored with an empty column rather than refused.
QVariant nullable(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

// The same for the time. Date and time are tested separately, so a row can have one without the
// other.
QVariant nullable(const QTime& time)
{
    return time.isValid() ? QVariant(time) : QVariant(QMetaType(QMetaType::QTime));
}

} // namespace

// Builds the INSERT that the insert() taking a prepared query fills in. It has 17 placeholders for
// 18 columns, the last column, ID, being filled by the generator. On failure the engine's reason
// is logged and false returned, and the query must not be used.
bool GVMailRow::prepare(QSqlDatabase& db, QSqlQuery* query, bool textForm)
{
    // The id comes from the generator inside the statement: one statement per row, not a
    // second one asking for the id first.
    *query = QSqlQuery(db);
    // textForm chooses the sixteenth column, BODY or MAIL_DATA. Both stand at the same position,
    // so the binding is the same for either, but insert() must be given the same textForm, as it
    // writes DRAFT from it.
    const QString sql =
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS,SENDER,RCPT,SUBJECT,CC,BCC,MAIL_DATE,MAIL_TIME,"
                       "CONTENT_TYPE,ENCODING,ID_GV_MAIL_DIR,ID_GV_MAIL_ACCOUNT,ID_GV_PRIORITY,ID_GV_ATTACHEMENT,"
                       "ID_GV_STATUS,")
        + (textForm ? QStringLiteral("BODY,") : QStringLiteral("MAIL_DATA,"))
        + QStringLiteral("DRAFT,ID) VALUES ( ?, ?, ?, ?, ?, ?, ?, ? , ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                         "GEN_ID(GV_MAIL_ITEMS_gen, 1)) RETURNING ID");
    if (query->prepare(sql))
        return true;
    GV_TRACE(QStringLiteral("storing a message failed: ") + query->lastError().text());
    return false;
}

// A database that cannot give an id or take the row is a failure of this message (-1), never of
// the program.
int GVMailRow::insert(QSqlDatabase& db, int accountId, const QString& sender, const QString& rcpt,
                      const QString& subject, const QByteArray& stored, bool textForm, const QString& cc,
                      const QString& bcc, const QDate& date, const QTime& time, const QString& contentType,
                      const QString& encoding, int folderId, int userId, int priority, int attachment, int read)
{
    // For a single message. A caller storing many can call prepare() once and hand the same query
    // to the other overload for each row, which saves preparing the statement every time.
    QSqlQuery query(db);
    if (!prepare(db, &query, textForm))
        return -1;
    return insert(query, accountId, sender, rcpt, subject, stored, textForm, cc, bcc, date, time, contentType,
                  encoding, folderId, userId, priority, attachment, read);
}

// Binds one message to a query made by prepare(), runs it and returns the new id, or -1. finish()
// is called on both ways out: it releases the returned row but keeps the statement prepared, so
// the same query can be used for the next message.
int GVMailRow::insert(QSqlQuery& prepared, int accountId, const QString& sender, const QString& rcpt,
                      const QString& subject, const QByteArray& stored, bool textForm, const QString& cc,
                      const QString& bcc, const QDate& date, const QTime& time, const QString& contentType,
                      const QString& encoding, int folderId, int userId, int priority, int attachment, int read)
{
    // Values are bound by position, so this order must follow the column list in prepare(). Two
    // texts swapped here would still compile and run, and land in each other's columns.
    prepared.addBindValue(userId);
    prepared.addBindValue(sender);
    prepared.addBindValue(rcpt);
    prepared.addBindValue(subject);
    prepared.addBindValue(cc);
    prepared.addBindValue(bcc);
    prepared.addBindValue(nullable(date));
    prepared.addBindValue(nullable(time));
    prepared.addBindValue(contentType);
    prepared.addBindValue(encoding);
    prepared.addBindValue(folderId);
    prepared.addBindValue(accountId);
    prepared.addBindValue(priority);
    prepared.addBindValue(attachment);
    prepared.addBindValue(read);
    // Goes to BODY or MAIL_DATA, as prepare() chose: UTF-8 text in the first case, the compressed
    // raw message in the second.
    prepared.addBindValue(stored);
    prepared.addBindValue(textForm ? 1 : 0);
    // A successful exec() alone is not enough: RETURNING ID hands the id back as a result row,
    // which next() has to reach before value(0) can be read.
    if (!prepared.exec() || !prepared.next()) {
        GV_TRACE(QStringLiteral("storing a message failed: ") + prepared.lastError().text());
        prepared.finish();
        return -1;
    }
    const int id = prepared.value(0).toInt();
    prepared.finish();
    // A value that does not convert to a number reads as 0, so only a positive id counts as
    // stored.
    return id > 0 ? id : -1;
}

int GVMailRow::insertRaw(QSqlDatabase& db, GVMail* mail, int folderId, int accountId, int userId)
{
    QSqlQuery query(db);
    if (!prepare(db, &query, false))
        return -1;
    return insertRaw(query, mail, folderId, accountId, userId);
}

// Collects the column values of a message to be stored in raw form. Only the list copies are
// shortened, to 2048 or 1024 characters; the compressed data is passed on whole. mail must not be
// null.
GVMailRow::Raw GVMailRow::raw(GVMail* mail)
{
    const QDateTime when = mail->date();
    // Compressed once by the message itself; a received one was compressed on the POP3 client's
    // parsing thread.
    return Raw{fit(mail->from(), 2048), fit(mail->to(), 2048), fit(mail->subject(), 1024), fit(mail->cc(), 2048),
               fit(mail->bcc(), 2048), fit(mail->contentType(), 1024), fit(mail->encoding(), 1024), when.date(),
               when.time(), mail->compressedData()};
}

// Stores the message with textForm false, so the query must have been prepared for MAIL_DATA.
// Priority, attachment and read state all start at 0.
int GVMailRow::insertRaw(QSqlQuery& prepared, GVMail* mail, int folderId, int accountId, int userId)
{
    const Raw r = raw(mail);
    return insert(prepared, accountId, r.sender, r.rcpt, r.subject, r.stored, false, r.cc, r.bcc, r.date, r.time,
                  r.contentType, r.encoding, folderId, userId, 0, 0, 0);
}

// Rebuilds a message from its row, trying the raw form first, as it is the message in full, and
// the separate columns after it. Null means that neither gave a message; otherwise the new object
// is the caller's to manage.
GVMail* GVMailer::createMail(int mailId)
{
    if (GVMail* mail = loadMailFromData(mailId))
        return mail;
    return loadMailFromColumns(mailId);
}

GVMail* GVMailer::loadMailFromData(int mailId)
{
    // Any result but Read gives null, which sends createMail() on to the columns.
    QByteArray raw;
    if (GVMailStoredText::read(mailId, &raw) != GVMailStoredText::Read)
        return nullptr;
    auto* mail = new GVMail(nullptr);
    mail->setData(raw);
    return mail;
}

GVMail* GVMailer::loadMailFromColumns(int mailId)
{
    // The values below are taken by their position in this list, from 0 for SENDER to 7 for
    // ENCODING, so a column added in the middle shifts those after it.
    GVSqlQuery q(QStringLiteral("SELECT M.SENDER,M.RCPT,M.SUBJECT,M.BODY,M.CC,M.BCC,M.CONTENT_TYPE,M.ENCODING "
                                "FROM GV_MAIL_ITEMS M WHERE M.ID=")
                 + QString::number(mailId));
    if (!q.next())
        return nullptr;
    // The reverse of insertMail(), which stores the body of a text form message as UTF-8.
    const QString body = QString::fromUtf8(q.value(3).toByteArray());
    auto* mail = new GVMail(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), body, 1,
                            q.value(4).toString(), q.value(5).toString());
    mail->setEncoding(q.value(7).toString());
    addAttachments(mail, mailId);
    return mail;
}

void GVMailer::addAttachments(GVMail* mail, int mailId)
{
    const QStringList paths = attachmentPaths(mailId);
    for (const QString& path : paths) {
        // Shown without it; sending never takes this path and keeps such a message back.
        if (!mail->attach(path, true))
            emit status(missingAttachment(path), true);
    }
    // The number counts every stored path, also those whose file could not be attached.
    attachmentStatus(paths.size());
}

QString GVMailer::missingAttachment(const QString& path)
{
    return tr("Nie można odczytać pliku załącznika %1").arg(QDir::toNativeSeparators(path));
}

QStringList GVMailer::attachmentPaths(int mailId)
{
    // Ordering by ID gives the attachments the same order each time the message is opened. A
    // message without any yields an empty list.
    QStringList paths;
    GVSqlQuery q(QStringLiteral("SELECT PATH FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS=? ORDER BY ID"),
                 QVariantList{mailId});
    while (q.next())
        paths << q.value(0).toString();
    return paths;
}

int GVMailer::saveMail(GVMail* mail, int folderId, int accountId)
{
    // Uses the application's default connection. The GVMailRow functions take the connection as an
    // argument instead, since Qt lets a connection be used only on the thread it belongs to.
    QSqlDatabase db = QSqlDatabase::database();
    return GVMailRow::insertRaw(db, mail, folderId, accountId, GVAppWindow::getLoggedUserId());
}

int GVMailer::insertMail(int accountId, const QString& sender, const QString& rcpt, const QString& subject,
                         const QByteArray& raw, const QString& body, bool textForm, const QString& cc,
                         const QString& bcc, const QDate& date, const QTime& time, const QString& contentType,
                         const QString& encoding, int folderId, int userId, int priority, int attachment, int read)
{
    QSqlDatabase db = QSqlDatabase::database();
    // Only one of body and raw is stored: body when textForm is set, otherwise raw, compressed
    // here. The header texts are passed on without fit(), so they must already suit their columns.
    return GVMailRow::insert(db, accountId, sender, rcpt, subject, textForm ? body.toUtf8() : qCompress(raw),
                             textForm, cc, bcc, date, time, contentType, encoding, folderId, userId, priority,
                             attachment, read);
}
