#include "gvwaitlimit.h"

#include "gvdbconnection.h"

#include <QCoreApplication>
#include <QThread>
#include <ibase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
constexpr int kDefaultSeconds = 10;
std::atomic<int> g_seconds{kDefaultSeconds};

// One thread per process watches the write in progress (the GUI thread runs one at a time) and
// cancels it on the engine once its time is up. It sleeps while nothing is armed.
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

    // Arms for the attachment; returns the ticket to disarm with.
    unsigned long arm(isc_db_handle attachment, std::chrono::seconds limit)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_attachment = attachment;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_fired = false;
        m_wake.notify_all();
        return ++m_ticket;
    }

    // Disarms; true when the write was cancelled.
    bool disarm(unsigned long ticket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ticket != m_ticket)
            return false;
        m_attachment = 0;
        return m_fired;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_attachment) {
                m_wake.wait(lock);
                continue;
            }
            if (m_wake.wait_until(lock, m_deadline) != std::cv_status::timeout || !m_attachment)
                continue;
            if (std::chrono::steady_clock::now() < m_deadline)
                continue;
            // Under the lock: the armed write cannot end and another begin meanwhile.
            ISC_STATUS_ARRAY status = {};
            isc_db_handle db = m_attachment;
            fb_cancel_operation(status, &db, fb_cancel_raise);
            m_fired = true;
            m_attachment = 0;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    isc_db_handle m_attachment = 0;
    std::chrono::steady_clock::time_point m_deadline;
    unsigned long m_ticket = 0;
    bool m_fired = false;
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
    m_ticket = watchdog().arm(m_attachment, std::chrono::seconds(seconds()));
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
