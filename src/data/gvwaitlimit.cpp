#include "gvwaitlimit.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <ibase.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <vector>

namespace {
constexpr int kDefaultSeconds = 10;
constexpr int kShortestSeconds = 2;
std::atomic<int> g_seconds{kDefaultSeconds};

// How the engine ends a wait for another transaction when its time is up, as Qt's driver reports
// it (the SQL code): an update conflict, a lock conflict, a foreign key's check or action, a
// unique key.
bool endsAWait(const QSqlError& error)
{
    static const QStringList codes = {QStringLiteral("-913"), QStringLiteral("-901"), QStringLiteral("-530"),
                                      QStringLiteral("-803")};
    return codes.contains(error.nativeErrorCode());
}

// The engine's default transaction (snapshot, read and write, waiting for other transactions),
// with the limit on its waits.
std::array<char, 10> limitedParameters()
{
    const quint32 seconds = quint32(GVWaitLimit::seconds());
    return {char(isc_tpb_version3), char(isc_tpb_concurrency), char(isc_tpb_write), char(isc_tpb_wait),
            char(isc_tpb_lock_timeout), 4, char(seconds & 0xff), char((seconds >> 8) & 0xff),
            char((seconds >> 16) & 0xff), char((seconds >> 24) & 0xff)};
}

// One database of a transaction, as the client library takes it in isc_start_multiple.
struct TransactionBlock
{
    isc_db_handle* database;
    int length;
    const char* parameters;
};
} // namespace

// Qt's driver starts every transaction, its own and those of single statements, with no
// parameters, which makes the engine wait for another program's uncommitted change for as long as
// that program holds it. This start, found before the client library's own (the program links
// this library first), gives such transactions the limit; one started with parameters keeps them.
extern "C" GVAPPF_EXPORT ISC_STATUS isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                          short count, ...)
{
    const std::array<char, 10> limited = limitedParameters();
    std::vector<TransactionBlock> blocks(count > 0 ? size_t(count) : 0);
    va_list args;
    va_start(args, count);
    for (TransactionBlock& block : blocks) {
        block.database = va_arg(args, isc_db_handle*);
        block.length = va_arg(args, int);
        block.parameters = va_arg(args, const char*);
        if (block.length <= 0) {
            block.length = int(limited.size());
            block.parameters = limited.data();
        }
    }
    va_end(args);
    return isc_start_multiple(status, transaction, count, blocks.data());
}

GVWaitLimit::GVWaitLimit()
    : m_seconds(seconds())
{
    m_timer.start();
}

bool GVWaitLimit::expired() const
{
    // The engine ends a wait once its clock's whole seconds have passed the limit.
    return m_timer.elapsed() >= qint64(m_seconds - 1) * 1000;
}

bool GVWaitLimit::expired(const QSqlError& error) const
{
    return endsAWait(error) && expired();
}

bool GVWaitLimit::heldByOther(const QSqlError& error)
{
    return heldByOther(error, QSqlDatabase::database(QSqlDatabase::defaultConnection, false));
}

bool GVWaitLimit::heldByOther(const QSqlError& error, const QSqlDatabase& db)
{
    Q_UNUSED(db);
    return endsAWait(error);
}

int GVWaitLimit::seconds()
{
    return g_seconds.load();
}

void GVWaitLimit::setSeconds(int seconds)
{
    g_seconds = seconds > 0 ? qMax(seconds, kShortestSeconds) : kDefaultSeconds;
}

QString GVWaitLimit::text()
{
    return QCoreApplication::translate("GVWaitLimit",
                                       "Inny użytkownik od ponad %1 s zmienia te same dane i jeszcze ich nie zapisał. "
                                       "Nic nie zostało zapisane; spróbuj ponownie za chwilę.")
        .arg(seconds());
}

bool GVWaitLimit::inForce()
{
    Dl_info found = {};
    Dl_info own = {};
    const void* start = dlsym(RTLD_DEFAULT, "isc_start_transaction");
    return start && dladdr(start, &found) && dladdr(reinterpret_cast<const void*>(&GVWaitLimit::seconds), &own)
           && found.dli_fbase == own.dli_fbase;
}
