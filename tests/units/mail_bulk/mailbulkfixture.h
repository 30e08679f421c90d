/*
 * Starts the application for the mail tests and reads and writes its database directly over Qt's
 * default connection. The row helpers all go through insert(), and the ids it returns are chained:
 * a contractor's id goes into its addresses and representatives, an account's id into its template
 * messages. startApplication() has to succeed first, because account() and templateMail() ask the
 * application for the logged user. A failed insert gives only a warning and -1, so a test that
 * depends on a row checks its id.
 */
#ifndef MAILBULKFIXTURE_H
#define MAILBULKFIXTURE_H

#include "gvappwindow.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunittesthost.h"

#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The application started as the host starts it, with the mail units loaded, and helpers that
// put contractors, representatives, addresses and template messages into its database.
namespace MailBulkFixture {

// Writes the started application to *app. A null there means the start failed, and the main window
// is then left alone.
inline bool startApplication(GVAppWindow** app, QString* error)
{
    *app = GVUnitTestHost::start(QStringLiteral("ewa"), nullptr, error);
    if (!*app)
        return false;
    (*app)->getQtMainWindow()->show();
    return true;
}

// Runs one INSERT with bound values and returns the new row's id, -1 on failure.
inline int insert(const QString& sql, const QVariantList& values)
{
    QSqlQuery q;
    // The id comes back from the INSERT itself as a one-row result, so sql must not carry a
    // RETURNING clause of its own.
    q.prepare(sql + QStringLiteral(" RETURNING ID"));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

// Returns the first column of the first row. A failed query and an empty result both give an
// invalid QVariant, which toInt() turns into 0.
inline QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q;
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

inline int contractor(const QString& name)
{
    // SYMBOL takes the first ten characters of the name: "Alfa 1" stays whole, and longer names
    // that agree in those ten share a symbol.
    return insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES (?, ?)"), {name.left(10), name});
}

inline int email(int contractorId, const QString& address)
{
    return insert(QStringLiteral("INSERT INTO GV_EMAIL (ID_GV_CONTRACTOR, NAME) VALUES (?, ?)"),
                  {contractorId, address});
}

// A representative linked to the contractor, with one address; returns the representative's id.
inline int representative(int contractorId, const QString& name, const QString& lastName, const QString& address,
                          int* addressId = nullptr)
{
    const int id = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME, DESCRIPTION) VALUES (?, ?, ?)"),
                          {name, lastName, QStringLiteral("opis ") + lastName});
    insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (?, ?)"),
           {contractorId, id});
    const int a = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE_EMAIL (ID_GV_REPRESENTATIVE, NAME) VALUES (?, ?)"),
                         {id, address});
    if (addressId)
        *addressId = a;
    return id;
}

inline int account(const QString& address, const QString& smtpHost)
{
    return insert(QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL, HOST_NAME_SEND, HOST_NAME_RECEIVE, "
                                 "USER_NAME_RECEIVE, PASSWORD_RECEIVE, REMEMBER_PASSWD_RECEIVE) "
                                 "VALUES (?, ?, ?, '', '', '', 0)"),
                  {GVAppWindow::getLoggedUserId(), address, smtpHost});
}

// A template message in text form (folder 6) of the logged user.
inline int templateMail(int accountId, const QString& sender, const QString& subject, const QString& body)
{
    // Six values are bound in column order. The sender is bound twice, as SENDER and as RCPT, and
    // the body goes in as UTF-8 bytes to match ENCODING.
    return insert(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, SENDER, REPLY_TO, RCPT, SUBJECT, BODY, CC, "
                                 "BCC, MAIL_DATE, MAIL_TIME, CONTENT_TYPE, ENCODING, ID_GV_MAIL_DIR, "
                                 "ID_GV_MAIL_ACCOUNT, ID_GV_PRIORITY, ID_GV_ATTACHEMENT, ID_GV_STATUS, DRAFT) "
                                 "VALUES (?, ?, '', ?, ?, ?, '', '', CURRENT_DATE, CURRENT_TIME, 'text/plain', "
                                 "'UTF-8', 6, ?, 0, 0, 1, 1)"),
                  {GVAppWindow::getLoggedUserId(), sender, sender, subject, body.toUtf8(), accountId});
}

} // namespace MailBulkFixture

#endif // MAILBULKFIXTURE_H
