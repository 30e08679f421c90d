#ifndef GVDBCONNECTION_H
#define GVDBCONNECTION_H

#include "gvglobal.h"
#include <QString>
#include <cstdint>

class QByteArray;
class QSqlDatabase;

// Creating and opening Firebird databases: embedded on a file path, or "host:path" on a server.
class GVAPPF_EXPORT GVDbConnection
{
public:
    // Creates an empty database (UTF8, page size 16384). False with the server's text in error.
    static bool createDatabase(const QString& databaseName, QString* error = nullptr);
    // Drops a database no connection uses any more (a scratch copy on a server). False with the text in error.
    static bool dropDatabase(const QString& databaseName, QString* error = nullptr);
    // Opens Qt's default connection with the QIBASE driver, UTF8 connection character set.
    static bool openDefault(const QString& databaseName, QString* error = nullptr);
    // What the user is told when opening failed: a file in use by another program is said in
    // Polish with the way to share a database, and so is a server's database another program holds
    // alone (single-user shutdown); any other failure is the server's text.
    static QString openFailureText(const QString& databaseName, const QString& serverText);
    // Closes and removes Qt's default connection. False when its attachment stayed open: a query
    // of the driver still held a transaction of its own on it (a SELECT run outside the
    // application's transaction by a query object that outlived the connection). A server's
    // attachment left so is then kept from the client library's shutdown, which crashes on it;
    // the server ends it, rolling back what it held, when the program's connection goes with
    // the process.
    static bool closeDefault();
    // Closes Qt's default connection and keeps it, to be opened again as it was. False when its
    // attachment stayed open (as for closeDefault).
    static bool detachDefault();
    // The database the default connection names; empty without one.
    static QString defaultDatabaseName();
    // Database administrator account from the settings (defaults SYSDBA / masterkey).
    static QString adminUser();
    static QString adminPassword();
    // The client library's attachment (isc_db_handle) under an open Firebird connection of Qt's
    // driver, for the calls the driver does not offer; 0 for any other connection.
    static unsigned int nativeHandle(const QSqlDatabase& db);
    // The parameters attaching to a service manager as user (with password unless empty).
    static QByteArray serviceLogin(const QByteArray& user, const QByteArray& password = QByteArray());
    // Appends to a service manager's request an item of tag holding value (two bytes of length,
    // then at most 65535 bytes).
    static void appendServiceString(QByteArray& request, char tag, const QByteArray& value);
    // The engine's texts of a failed call's status vector (ISC_STATUS*), one per separator.
    static QString statusText(const std::intptr_t* status, QChar separator = QLatin1Char(' '));
};

#endif // GVDBCONNECTION_H
