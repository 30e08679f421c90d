#include "gvmailerpresence.h"

#include "gvdbconnection.h"
#include "gvlog.h"
#include "gvsqlquery.h"

#include <QSqlError>
#include <QVariant>

#include <ibase.h>

#include <type_traits>
#include <vector>

static_assert(std::is_same_v<isc_db_handle, unsigned int> && std::is_same_v<isc_tr_handle, unsigned int>,
              "the handles are kept as unsigned int");

namespace {

// Read committed and never waiting: a row another live transaction holds is refused at once.
const char noWait[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                       isc_tpb_nowait};

// Firebird's SQL code for a statement the login has no right to run.
const int noPermission = -551;

// The token's row written in a new transaction of the connection, which is left open; 0 (and
// nothing open) when the engine refused it, with refusedRight telling whether for want of a right.
isc_tr_handle hold(isc_db_handle db, qint64 token, QString* error, bool* refusedRight = nullptr)
{
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, int(sizeof noWait), noWait)) {
        *error = GVDbConnection::statusText(status);
        return 0;
    }
    std::vector<char> area(XSQLDA_LENGTH(1));
    auto* in = reinterpret_cast<XSQLDA*>(area.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 1;
    in->sqld = 1;
    ISC_INT64 value = token;
    in->sqlvar[0].sqltype = SQL_INT64;
    in->sqlvar[0].sqlscale = 0;
    in->sqlvar[0].sqllen = sizeof value;
    in->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&value);
    in->sqlvar[0].sqlind = nullptr;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, "INSERT INTO GV_MAIL_SENDER (ID) VALUES (?)",
                                   SQL_DIALECT_V6, in)) {
        *error = GVDbConnection::statusText(status);
        if (refusedRight)
            *refusedRight = isc_sqlcode(status) == noPermission;
        ISC_STATUS_ARRAY ignored = {};
        isc_rollback_transaction(ignored, &tr);
        return 0;
    }
    return tr;
}

void letGo(isc_tr_handle& tr)
{
    ISC_STATUS_ARRAY status = {};
    if (tr && isc_rollback_transaction(status, &tr))
        GV_TRACE(QStringLiteral("Mail module : sender row not let go: ") + GVDbConnection::statusText(status));
    tr = 0;
}

} // namespace

GVMailerPresence::~GVMailerPresence()
{
    end();
}

bool GVMailerPresence::begin(QSqlDatabase& db, int* missing)
{
    end();
    if (missing)
        *missing = Nothing;
    const isc_db_handle handle = GVDbConnection::nativeHandle(db);
    if (!handle) {
        GV_TRACE(QStringLiteral("Mail module : no sender token: no connection"));
        return false;
    }
    GVSqlQuery next(QStringLiteral("SELECT GEN_ID(GV_MAIL_SENDER_gen, 1) FROM RDB$DATABASE"), &db);
    const bool numbered = next.next();
    if (!numbered) {
        GV_TRACE(QStringLiteral("Mail module : no sender token: ") + next.lastError().text());
        if (next.lastError().nativeErrorCode() != QString::number(noPermission))
            return false;
        if (missing)
            *missing |= GeneratorRight;
    }
    // Without a token the row is still tried, under a key no token has, and let go at once: the
    // user hears of every right that is missing at one go.
    const qint64 token = numbered ? next.value(0).toLongLong() : 0;
    QString error;
    bool refusedRight = false;
    m_transaction = hold(handle, token, &error, &refusedRight);
    if (!m_transaction) {
        GV_TRACE(QStringLiteral("Mail module : sender row not held: ") + error);
        if (refusedRight && missing)
            *missing |= TableRight;
        return false;
    }
    if (!numbered) {
        end();
        return false;
    }
    m_token = token;
    return true;
}

void GVMailerPresence::end()
{
    isc_tr_handle tr = m_transaction;
    letGo(tr);
    m_transaction = 0;
    m_token = 0;
}

bool GVMailerPresence::isLive(QSqlDatabase& db, qint64 token)
{
    const isc_db_handle handle = GVDbConnection::nativeHandle(db);
    if (!handle)
        return true;
    // Refused (a lock conflict, or the key taken by a transaction still running): its holder
    // lives, as does any other refusal leave the question open.
    QString error;
    isc_tr_handle tr = hold(handle, token, &error);
    if (!tr)
        return true;
    letGo(tr);
    return false;
}
