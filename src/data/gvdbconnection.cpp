#include "gvdbconnection.h"

#include "gvsettings.h"
#include "gvwaitlimit.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QRegularExpression>
#include <QSqlError>
#include <ibase.h>

#include <type_traits>

static_assert(std::is_same_v<isc_db_handle, unsigned int>, "the attachment is handed out as unsigned int");

namespace {
QString quoted(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Whether the client library still holds the attachment: one that detached is an unknown handle.
bool stillAttached(isc_db_handle db)
{
    ISC_STATUS_ARRAY status = {};
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32] = {};
    return !isc_database_info(status, &db, short(sizeof items), items, short(sizeof answer), answer)
           || status[1] != isc_bad_db_handle;
}

// The client library's shutdown, asked for by the program or run by the library's own exit
// handler, refused for good: any answer but 0 refuses.
int refuseShutdown(const int, const int, void*)
{
    return 1;
}

// Firebird 3's remote client crashes (SIGSEGV in fb_shutdown) when it shuts down with an
// attachment whose statement still holds its own transaction; neither can be ended from here any
// more. The library is then not shut down at all, by the program or at its exit: the process's
// end closes the connection, and the server rolls back and ends the attachment, as for a program
// that was killed.
void keepFromShutdown()
{
    static bool kept = false;
    if (kept)
        return;
    ISC_STATUS_ARRAY status = {};
    kept = !fb_shutdown_callback(status, refuseShutdown, fb_shut_confirmation, nullptr);
}
} // namespace

unsigned int GVDbConnection::nativeHandle(const QSqlDatabase& db)
{
    const QVariant v = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || v.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle*>(v.constData());
}

QString GVDbConnection::adminUser()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), QStringLiteral("SYSDBA"));
}

QString GVDbConnection::adminPassword()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), QStringLiteral("masterkey"));
}

bool GVDbConnection::createDatabase(const QString& databaseName, QString* error)
{
    const QString sql = QStringLiteral("CREATE DATABASE ") + quoted(databaseName)
                        + QStringLiteral(" USER ") + quoted(adminUser())
                        + QStringLiteral(" PASSWORD ") + quoted(adminPassword())
                        + QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
    const QByteArray statement = sql.toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, statement.constData(), 3, nullptr)) {
        if (error)
            *error = GVDbConnection::statusText(status);
        return false;
    }
    isc_detach_database(status, &db);
    return true;
}

bool GVDbConnection::dropDatabase(const QString& databaseName, QString* error)
{
    const QByteArray name = databaseName.toUtf8();
    const QByteArray user = adminUser().toUtf8();
    const QByteArray password = adminPassword().toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray& value) {
        dpb.append(tag);
        dpb.append(char(qMin(value.size(), qsizetype(255))));
        dpb.append(value.left(255));
    };
    add(char(isc_dpb_user_name), user);
    add(char(isc_dpb_password), password);
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData())
        || isc_drop_database(status, &db)) {
        if (error)
            *error = GVDbConnection::statusText(status);
        if (db)
            isc_detach_database(status, &db);
        return false;
    }
    return true;
}

bool GVDbConnection::openDefault(const QString& databaseName, QString* error)
{
    QSqlDatabase db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
                          ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
    db.setDatabaseName(databaseName);
    db.setUserName(adminUser());
    db.setPassword(adminPassword());
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!GVWaitLimit::inForce())
        qWarning("GVDbConnection: this program is linked so that the database's waits for other programs have no limit");
    if (!db.open()) {
        if (error)
            *error = openFailureText(databaseName, db.lastError().text());
        return false;
    }
    return true;
}

QString GVDbConnection::openFailureText(const QString& databaseName, const QString& serverText)
{
    // An embedded database file belongs to the one process that opened it; Firebird says so in
    // English and in terms of engine instances.
    const bool embedded = !databaseName.contains(QLatin1Char(':'));
    if (embedded
        && (serverText.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive)
            || serverText.contains(QLatin1String("\"lock\" operation"), Qt::CaseInsensitive))) {
        return QStringLiteral("Baza danych %1 jest używana przez inny program, na przykład drugą kopię tego "
                              "programu. Z bazy zapisanej w pliku na tym komputerze może naraz korzystać tylko "
                              "jeden program.\n\nZamknij drugą kopię programu. Aby kilku użytkowników pracowało "
                              "jednocześnie, baza musi działać na serwerze Firebird: wpisz adres serwera w "
                              "ustawieniu SETTINGS:DATABASE_HOST (zob. README).")
            .arg(databaseName);
    }
    // A server's database in single-user shutdown lets in nobody while one program holds it: the
    // start's update of another computer, or the administrator's own work.
    static const QRegularExpression shutdown(QStringLiteral("\\bshutdown\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!embedded && shutdown.match(serverText).hasMatch()) {
        return QStringLiteral("Baza danych %1 jest chwilowo zamknięta dla innych programów: aktualizuje ją w tej chwili "
                              "inny program albo zamknął ją administrator serwera.\n\nSpróbuj "
                              "ponownie za chwilę. Jeżeli baza danych pozostaje zamknięta dłużej, zapytaj, kto ją "
                              "aktualizuje, albo zwróć się do administratora serwera.")
            .arg(databaseName);
    }
    return serverText;
}

QString GVDbConnection::defaultDatabaseName()
{
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
}

bool GVDbConnection::closeDefault()
{
    bool detached = true;
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        const isc_db_handle handle = nativeHandle(db);
        const bool onServer = db.databaseName().contains(QLatin1Char(':'));
        // The driver does not tell when the engine refused its detach.
        if (db.isOpen())
            db.close();
        if (handle && stillAttached(handle)) {
            detached = false;
            qWarning("GVDbConnection: the database connection could not be closed: a query still holds a transaction "
                     "on it");
            if (onServer)
                keepFromShutdown();
        }
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return detached;
}

bool GVDbConnection::detachDefault()
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    const isc_db_handle handle = nativeHandle(db);
    if (db.isOpen())
        db.close();
    return !handle || !stillAttached(handle);
}

QByteArray GVDbConnection::serviceLogin(const QByteArray& user, const QByteArray& password)
{
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    const auto add = [&spb](char tag, const QByteArray& value) {
        spb.append(tag);
        spb.append(char(qMin(value.size(), qsizetype(255))));
        spb.append(value.left(255));
    };
    add(char(isc_spb_user_name), user);
    if (!password.isEmpty())
        add(char(isc_spb_password), password);
    return spb;
}

void GVDbConnection::appendServiceString(QByteArray& request, char tag, const QByteArray& value)
{
    request.append(tag);
    const int size = int(qMin(value.size(), qsizetype(65535)));
    request.append(char(size & 0xff));
    request.append(char((size >> 8) & 0xff));
    request.append(value.constData(), size);
}

QString GVDbConnection::statusText(const std::intptr_t* status, QChar separator)
{
    QString text;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.isEmpty())
            text += separator;
        text += QString::fromUtf8(buf);
    }
    return text.isEmpty() ? QStringLiteral("error %1").arg(status[1]) : text;
}
