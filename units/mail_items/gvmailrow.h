#ifndef GVMAILROW_H
#define GVMAILROW_H

// Writing rows of GV_MAIL_ITEMS over a given connection, for the mailer and for the inbox
// writer's own connection. Internal to the mail unit.

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTime>

class GVMail;

namespace GVMailRow {

// The statement of one row (text form: the body in BODY, otherwise the compressed text in
// MAIL_DATA), prepared on db once for any number of rows; false when the database refused it.
bool prepare(QSqlDatabase& db, QSqlQuery* query, bool textForm);

// One row; stored is the UTF-8 body (text form) or the compressed message text. The new id, or
// -1 when the database gave no id or refused the row.
int insert(QSqlDatabase& db, int accountId, const QString& sender, const QString& rcpt, const QString& subject,
           const QByteArray& stored, bool textForm, const QString& cc, const QString& bcc, const QDate& date,
           const QTime& time, const QString& contentType, const QString& encoding, int folderId, int userId,
           int priority, int attachment, int read);
// The same through a statement prepare() made for the same form.
int insert(QSqlQuery& prepared, int accountId, const QString& sender, const QString& rcpt, const QString& subject,
           const QByteArray& stored, bool textForm, const QString& cc, const QString& bcc, const QDate& date,
           const QTime& time, const QString& contentType, const QString& encoding, int folderId, int userId,
           int priority, int attachment, int read);

// What a raw-form row holds of a message: the list columns taken from it (cut to their widths)
// and its compressed text.
struct Raw
{
    QString sender, rcpt, subject, cc, bcc, contentType, encoding;
    QDate date;
    QTime time;
    QByteArray stored;
};
Raw raw(GVMail* mail);

// A message in raw form, unread, with the list columns taken from it; the new id or -1. The
// second form runs a statement prepare() made for the raw form.
int insertRaw(QSqlDatabase& db, GVMail* mail, int folderId, int accountId, int userId);
int insertRaw(QSqlQuery& prepared, GVMail* mail, int folderId, int accountId, int userId);

} // namespace GVMailRow

#endif // GVMAILROW_H
