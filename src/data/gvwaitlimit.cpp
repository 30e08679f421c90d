#include "gvwaitlimit.h"

#include "gvdbconnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThread>
#include <ibase.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {
constexpr int kDefaultSeconds = 10;
// Past its deadline a write is looked at once per interval: one that made no progress in the
// last one waits for a lock, one that did is working and goes on.
constexpr std::chrono::milliseconds kCheckInterval{1000};
std::atomic<int> g_seconds{kDefaultSeconds};

// The attachment a write runs on, as a second attachment finds it: the engine's id for it, and
// what connects to the same database as the same user (who sees his own attachments' activity).
struct Target
{
    isc_db_handle handle = 0;
    ISC_INT64 id = 0;
    std::string database;
    std::string user;
    std::string password;

    static Target of(const QSqlDatabase& db, isc_db_handle handle)
    {
        Target t;
        t.handle = handle;
        // Asked while the connection is idle: a running statement holds its attachment.
        ISC_STATUS_ARRAY status = {};
        const char item = isc_info_attachment_id;
        char buf[32] = {};
        if (!isc_database_info(status, &handle, 1, &item, sizeof buf, buf) && buf[0] == isc_info_attachment_id) {
            const short len = short(isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buf + 1), 2));
            if (len > 0 && len <= 8)
                t.id = isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buf + 3), len);
        }
        // The name as Qt's driver attaches it.
        QString name = db.databaseName();
        if (!db.hostName().isEmpty())
            name = db.hostName() + (db.port() > 0 ? QStringLiteral("/%1").arg(db.port()) : QString())
                   + QLatin1Char(':') + name;
        t.database = name.toLocal8Bit().toStdString();
        t.user = db.userName().toUtf8().toStdString();
        t.password = db.password().toUtf8().toStdString();
        return t;
    }
};

// What the engine has done for an attachment so far, and whether it runs a statement now.
struct Progress
{
    bool running = false;
    ISC_INT64 work = 0;
};

// A second attachment of the watched database that reads the engine's monitoring tables.
class Monitor
{
public:
    ~Monitor() { close(); }

    bool open(const Target& t)
    {
        std::string dpb(1, char(isc_dpb_version1));
        const auto add = [&dpb](char tag, const std::string& value) {
            dpb += tag;
            dpb += char(value.size());
            dpb += value;
        };
        add(isc_dpb_user_name, t.user.substr(0, 255));
        if (!t.password.empty())
            add(isc_dpb_password, t.password.substr(0, 255));
        add(isc_dpb_lc_ctype, "UTF8");
        ISC_STATUS_ARRAY status = {};
        if (isc_attach_database(status, 0, t.database.c_str(), &m_db, short(dpb.size()), dpb.data())) {
            m_db = 0;
            GV_TRACE(QStringLiteral("wait limit: no monitoring attachment: ") + GVDbConnection::statusText(status));
            return false;
        }
        return true;
    }

    isc_db_handle handle() const { return m_db; }

    // Reads the attachment's counters in a transaction of its own (the engine's monitoring
    // snapshot is taken once a transaction): the statements it runs, not waits in a fetch, and
    // the pages and records it has touched, triggers and cascades included.
    std::optional<Progress> read(ISC_INT64 attachment)
    {
        static const char sql[] =
            "SELECT (SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID "
            "AND S.MON$STATE = 1), "
            "CAST(I.MON$PAGE_FETCHES + I.MON$PAGE_READS + I.MON$PAGE_WRITES + I.MON$PAGE_MARKS "
            "+ R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS + R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES "
            "+ R.MON$RECORD_DELETES + R.MON$RECORD_BACKOUTS + R.MON$RECORD_PURGES + R.MON$RECORD_EXPUNGES AS BIGINT) "
            "FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I ON I.MON$STAT_ID = A.MON$STAT_ID "
            "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = ?";
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        ISC_STATUS_ARRAY status = {};
        isc_tr_handle tr = 0;
        if (isc_start_transaction(status, &tr, 1, &m_db, short(sizeof tpb), tpb))
            return fail(status);
        ISC_INT64 id = attachment;
        short idNull = 0;
        XSQLDA* in = reinterpret_cast<XSQLDA*>(m_in.data());
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = 1;
        in->sqlvar[0].sqltype = SQL_INT64 + 1;
        in->sqlvar[0].sqlscale = 0;
        in->sqlvar[0].sqllen = sizeof id;
        in->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
        in->sqlvar[0].sqlind = &idNull;
        ISC_INT64 running = 0;
        ISC_INT64 work = 0;
        short nulls[2] = {};
        XSQLDA* out = reinterpret_cast<XSQLDA*>(m_out.data());
        out->version = SQLDA_VERSION1;
        out->sqln = out->sqld = 2;
        ISC_INT64* values[2] = {&running, &work};
        for (int i = 0; i < 2; ++i) {
            out->sqlvar[i].sqltype = SQL_INT64 + 1;
            out->sqlvar[i].sqlscale = 0;
            out->sqlvar[i].sqllen = sizeof(ISC_INT64);
            out->sqlvar[i].sqldata = reinterpret_cast<ISC_SCHAR*>(values[i]);
            out->sqlvar[i].sqlind = &nulls[i];
        }
        isc_stmt_handle stmt = 0;
        bool ok = !isc_dsql_allocate_statement(status, &m_db, &stmt)
                  && !isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, nullptr)
                  && !isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in);
        std::optional<Progress> p;
        // No row: the attachment is not the one described; nothing can be told.
        if (ok && isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out) == 0) {
            p = Progress();
            p->running = !nulls[0] && running > 0;
            p->work = nulls[1] ? 0 : work;
        }
        ISC_STATUS_ARRAY ignored = {};
        if (stmt)
            isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
        isc_rollback_transaction(ignored, &tr);
        if (!p)
            return fail(status);
        return p;
    }

    void close()
    {
        if (!m_db)
            return;
        ISC_STATUS_ARRAY status = {};
        // A cancel that came after the read ended must not refuse the detach.
        fb_cancel_operation(status, &m_db, fb_cancel_disable);
        if (isc_detach_database(status, &m_db))
            GV_TRACE(QStringLiteral("wait limit: monitoring attachment not detached: ")
                     + GVDbConnection::statusText(status));
        m_db = 0;
    }

private:
    std::optional<Progress> fail(const ISC_STATUS* status)
    {
        GV_TRACE(QStringLiteral("wait limit: monitoring read failed: ") + GVDbConnection::statusText(status));
        return std::nullopt;
    }

    isc_db_handle m_db = 0;
    alignas(XSQLDA) std::array<char, XSQLDA_LENGTH(1)> m_in = {};
    alignas(XSQLDA) std::array<char, XSQLDA_LENGTH(2)> m_out = {};
};

// One thread per process watches the write in progress (the GUI thread runs one at a time). Once
// its time is up it asks the engine, through an attachment of its own opened then, whether the
// write still makes progress, and cancels it only when it stands still: it waits for a change of
// another program not yet committed. It sleeps while nothing is armed.
class Watchdog
{
public:
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Arms for the attachment; returns the ticket to disarm with. The connection is described
    // once per attachment, as long as it is the one armed for.
    template<typename Describe>
    unsigned long arm(isc_db_handle attachment, std::chrono::seconds limit, Describe describe)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        if (m_target.handle != attachment)
            m_target = describe();
        m_attachment = attachment;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_wake.notify_all();
        return ++m_ticket;
    }

    // Disarms; true when the write was cancelled. A look at the engine under way ends first, its
    // attachment with it: the caller may close the database next.
    bool disarm(unsigned long ticket)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (ticket != m_ticket)
            return false;
        m_attachment = 0;
        if (m_checking) {
            m_wake.notify_all();
            ISC_STATUS_ARRAY status = {};
            if (m_monitor)
                fb_cancel_operation(status, &m_monitor, fb_cancel_raise);
            m_done.wait(lock, [this] { return !m_checking; });
        }
        return m_firedTicket == ticket;
    }

private:
    bool armedFor(unsigned long ticket) const { return !m_stop && m_attachment && m_ticket == ticket; }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_attachment) {
                m_wake.wait(lock);
                continue;
            }
            const unsigned long ticket = m_ticket;
            if (m_wake.wait_until(lock, m_deadline) != std::cv_status::timeout || !armedFor(ticket)
                || std::chrono::steady_clock::now() < m_deadline)
                continue;
            check(lock, ticket);
        }
    }

    // Past the deadline: looks at the write until it ends, or cancels it once it stands still.
    void check(std::unique_lock<std::mutex>& lock, unsigned long ticket)
    {
        m_checking = true;
        const Target target = m_target;
        Monitor monitor;
        std::optional<ISC_INT64> before;
        lock.unlock();
        bool opened = target.id && monitor.open(target);
        lock.lock();
        m_monitor = monitor.handle();
        while (armedFor(ticket)) {
            std::optional<Progress> now;
            if (opened) {
                lock.unlock();
                now = monitor.read(target.id);
                lock.lock();
                if (!armedFor(ticket))
                    break;
            }
            // An engine that cannot be asked: the limit holds as it is.
            const bool standing = !now || (now->running && before && *before == now->work);
            if (standing) {
                ISC_STATUS_ARRAY status = {};
                isc_db_handle db = m_attachment;
                // Under the lock: the armed write cannot end and another begin meanwhile.
                fb_cancel_operation(status, &db, fb_cancel_raise);
                m_firedTicket = ticket;
                m_attachment = 0;
                break;
            }
            before = now->work;
            m_wake.wait_for(lock, kCheckInterval, [&] { return !armedFor(ticket); });
        }
        m_monitor = 0;
        lock.unlock();
        monitor.close();
        lock.lock();
        m_checking = false;
        m_done.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::thread m_thread;
    Target m_target;
    isc_db_handle m_attachment = 0;
    isc_db_handle m_monitor = 0;
    std::chrono::steady_clock::time_point m_deadline;
    unsigned long m_ticket = 0;
    unsigned long m_firedTicket = 0;
    bool m_checking = false;
    bool m_stop = false;
};

Watchdog& watchdog()
{
    static Watchdog w;
    return w;
}
} // namespace

GVWaitLimit::GVWaitLimit(const QSqlDatabase& db)
{
    m_attachment = GVDbConnection::nativeHandle(db);
    // Only the GUI thread's writes are watched; a helper thread's connection waits as it is told.
    if (!m_attachment || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    const isc_db_handle handle = m_attachment;
    m_ticket = watchdog().arm(handle, std::chrono::seconds(seconds()), [&db, handle] { return Target::of(db, handle); });
}

GVWaitLimit::~GVWaitLimit()
{
    expired();
    if (!m_expired)
        return;
    // A cancel that came as the statement ended is still pending on the attachment: cleared, it
    // cannot cancel the next statement.
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = m_attachment;
    fb_cancel_operation(status, &db, fb_cancel_disable);
    fb_cancel_operation(status, &db, fb_cancel_enable);
}

bool GVWaitLimit::expired() const
{
    if (m_ticket) {
        m_expired = watchdog().disarm(m_ticket);
        m_ticket = 0;
    }
    return m_expired;
}

int GVWaitLimit::seconds()
{
    return g_seconds.load();
}

void GVWaitLimit::setSeconds(int seconds)
{
    g_seconds = seconds > 0 ? seconds : kDefaultSeconds;
}

QString GVWaitLimit::text()
{
    return QCoreApplication::translate("GVWaitLimit",
                                       "Inny użytkownik od ponad %1 s zmienia te same dane i jeszcze ich nie zapisał. "
                                       "Nic nie zostało zapisane; spróbuj ponownie za chwilę.")
        .arg(seconds());
}
