/*
 * Tells who is attached to a Firebird database and moves it into and out of single-user shutdown.
 * others() and mode() query the MON$ tables over the default connection, while shutDownSingle()
 * and bringOnline() build a request block and hand it to properties(), which sends it to the
 * server's service manager. properties() sorts the engine's answer into an Outcome, and its two
 * callers turn that into a message for the user. Closing the program's own connection before a
 * mode change and reopening it afterwards is left to the caller.
 */
#include "gvdatabaseshutdown.h"

#include "gvdbconnection.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <ibase.h>

namespace {
// "host" or "host/port", then ":" and the file as the server sees it.
const QRegularExpression& serverName()
{
    // At least two characters are needed before the colon, so a drive path such as C:\a.fdb is not
    // taken for a host. "srv/3050:/data/a.fdb" gives "srv/3050" and "/data/a.fdb".
    static const QRegularExpression re(QStringLiteral("^([^/\\\\:]{2,}(?:/[^/\\\\:]+)?):(.+)$"));
    return re;
}

// Service parameters carry integers low byte first whatever the machine's own order: 258 is
// written as the tag, then 2, 1, 0, 0.
void addInt(QByteArray& buffer, char tag, int value)
{
    buffer.append(tag);
    for (int i = 0; i < 4; ++i)
        buffer.append(char((value >> (8 * i)) & 0xff));
}

bool holds(const ISC_STATUS* status, ISC_STATUS code)
{
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        // Only a value of kind isc_arg_gds is an error code; a number or pointer argument that
        // happens to equal code must not match.
        if (kind == isc_arg_gds && *p == code)
            return true;
        // Each item is a kind and one value; a counted string takes two.
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

struct Outcome
{
    GVResult result;
    bool denied = false;     // the login may not do it
    bool inUse = false;      // something is attached
    bool sameMode = false;   // the database is in that mode already
};

// One properties request to the server's service manager, read to its end: the engine tells a
// refused request in the status of the last query.
Outcome properties(const QString& database, const QByteArray& request)
{
    Outcome out;
    const QRegularExpressionMatch m = serverName().match(database);
    if (!m.hasMatch()) {
        out.result = GVResult::failure(QStringLiteral("baza danych nie jest na serwerze"));
        return out;
    }
    // The port stays with the host: "srv/3050" becomes "srv/3050:service_mgr".
    const QByteArray service = (m.captured(1) + QStringLiteral(":service_mgr")).toUtf8();
    const QByteArray spb = GVDbConnection::serviceLogin(GVDbConnection::adminUser().toUtf8(),
                                                       GVDbConnection::adminPassword().toUtf8());
    // The action byte must come first; the database and the options that follow are read as its
    // arguments.
    QByteArray action;
    action.append(char(isc_action_svc_properties));
    GVDbConnection::appendServiceString(action, char(isc_spb_dbname), m.captured(2).toUtf8());
    action.append(request);

    ISC_STATUS_ARRAY status = {};
    isc_svc_handle handle = 0;
    bool failed = isc_service_attach(status, 0, service.constData(), &handle, static_cast<unsigned short>(spb.size()),
                                     spb.constData());
    if (!failed)
        failed = isc_service_start(status, &handle, nullptr, static_cast<unsigned short>(action.size()),
                                   action.constData());
    const char items[] = {isc_info_svc_line, isc_info_svc_running};
    char buffer[1024];
    for (int guard = 0; !failed && guard < 10000; ++guard) {
        if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer)) {
            failed = true;
            break;
        }
        // -1 means the answer held no line at all, 0 an empty one.
        int length = -1;
        bool running = false;
        // A line item is its tag, a two-byte length and the text, so five characters take 8 bytes;
        // the running flag is its tag and four bytes.
        for (const char* p = buffer; p < buffer + sizeof buffer && *p != isc_info_end;) {
            const char item = *p++;
            if (item == isc_info_svc_line) {
                length = int(isc_vax_integer(p, 2));
                p += 2 + length;
            } else if (item == isc_info_svc_running) {
                running = isc_vax_integer(p, 4) != 0;
                p += 4;
            } else {
                // The length of another item is unknown, so parsing stops here; counting the
                // service as running makes the loop query again.
                running = true;
                break;
            }
        }
        if (length <= 0 && !running)
            break;
    }
    // The status still belongs to the step that failed, since the later steps were skipped.
    if (failed) {
        const QString text = GVDbConnection::statusText(status, QLatin1Char('\n'));
        out.denied = holds(status, isc_no_priv) || holds(status, isc_login);
        out.inUse = holds(status, isc_shutfail) || holds(status, isc_shutdown);
        out.sameMode = holds(status, isc_bad_shutdown_mode);
        out.result = GVResult::failure(text, text);
    }
    // The handle is also set when the start or a query failed. Detaching gets its own status
    // array, apart from the one that holds the request's error.
    if (handle) {
        ISC_STATUS_ARRAY detach = {};
        isc_service_detach(detach, &handle);
    }
    return out;
}
} // namespace

bool GVDatabaseShutdown::onServer(const QString& database)
{
    return serverName().match(database).hasMatch();
}

// Appends to who without clearing it, so a caller that asks twice empties the list in between.
// Success with nothing added means nobody else was seen.
GVResult GVDatabaseShutdown::others(QStringList* who)
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT TRIM(A.MON$USER), TRIM(A.MON$REMOTE_HOST), A.MON$REMOTE_ADDRESS, "
                               "A.MON$REMOTE_PROCESS FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID <> "
                               "CURRENT_CONNECTION AND COALESCE(A.MON$SYSTEM_FLAG, 0) = 0 ORDER BY A.MON$ATTACHMENT_ID"))) {
        const QString text = q.lastError().text();
        return GVResult::failure(QStringLiteral("nie można sprawdzić, kto korzysta z bazy danych"), text);
    }
    while (q.next()) {
        QString computer = q.value(1).toString();
        // The address without its port, where the client did not say its name.
        if (computer.isEmpty())
            computer = q.value(2).toString().section(QLatin1Char('/'), 0, 0);
        QString line = QStringLiteral("użytkownik ") + q.value(0).toString();
        // With neither a name nor an address the client is taken to run on the server itself.
        line += computer.isEmpty() ? QStringLiteral(" na serwerze") : QStringLiteral(" na komputerze ") + computer;
        const QString program = q.value(3).toString().trimmed();
        if (!program.isEmpty())
            line += QStringLiteral(" (program ") + program + QLatin1Char(')');
        *who << line;
    }
    return GVResult();
}

// QSqlDatabase::database() opens a closed default connection, so calling this between closing it
// and a service request would attach the program again.
GVDatabaseShutdown::Mode GVDatabaseShutdown::mode()
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")) || !q.next())
        return Mode::Unknown;
    switch (q.value(0).toInt()) {
    case 0:
        return Mode::Online;
    case 1:
        return Mode::Multi;
    case 2:
        return Mode::Single;
    case 3:
        return Mode::Full;
    default:
        return Mode::Unknown;
    }
}

GVResult GVDatabaseShutdown::shutDownSingle(const QString& database, bool* denied)
{
    // The finished request is seven bytes: the mode tag and its value, then the shutdown tag with
    // a four-byte zero.
    QByteArray request;
    request.append(char(isc_spb_prp_shutdown_mode));
    request.append(char(isc_spb_prp_sm_single));
    // No wait: a database anybody holds is refused at once.
    addInt(request, char(isc_spb_prp_attachments_shutdown), 0);
    const Outcome out = properties(database, request);
    // Written before any return, so success resets the caller's flag to false.
    if (denied)
        *denied = out.denied;
    // The engine refuses a change to the mode the database is already in; here that counts as
    // done.
    if (out.result || out.sameMode)
        return GVResult();
    if (out.denied)
        return GVResult::failure(QStringLiteral("użytkownik bazy danych ") + GVDbConnection::adminUser()
                                     + QStringLiteral(" nie ma prawa zamknąć bazy danych dla innych programów"),
                                 out.result.dbError());
    if (out.inUse)
        return GVResult::failure(QStringLiteral("z bazy danych korzysta inny program"), out.result.dbError());
    return GVResult::failure(QStringLiteral("serwer nie zamknął bazy danych dla innych programów"),
                             out.result.dbError());
}

GVResult GVDatabaseShutdown::bringOnline(const QString& database)
{
    QByteArray request;
    request.append(char(isc_spb_prp_online_mode));
    request.append(char(isc_spb_prp_sm_normal));
    const Outcome out = properties(database, request);
    // An already online database ends here too, through sameMode. An attachment in the way has no
    // message of its own and falls to the last return, with the engine's text as detail.
    if (out.result || out.sameMode)
        return GVResult();
    if (out.denied)
        return GVResult::failure(QStringLiteral("użytkownik bazy danych ") + GVDbConnection::adminUser()
                                     + QStringLiteral(" nie ma prawa udostępnić bazy danych innym programom"),
                                 out.result.dbError());
    return GVResult::failure(QStringLiteral("serwer nie udostępnił bazy danych innym programom"), out.result.dbError());
}
