/*
 * Gives the driver a terminal device to open while the test, or a thread running the model, works
 * the other end. start launches run, which reads the master, feeds the model under m_mutex and
 * writes the answer back; stop ends it through m_stop and joins. Without the thread a test
 * exchanges raw bytes through readMaster and writeMaster.
 */
#include "gvptyprinter.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

GVPtyPrinter::GVPtyPrinter()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // An early return leaves m_slave at -1, which isValid reports.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    const char* name = ptsname(m_master);
    if (!name)
        return;
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return;
    termios t {};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    // Non-blocking, so a read with nothing there or a write to a full queue returns EAGAIN instead
    // of hanging.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

GVPtyPrinter::~GVPtyPrinter()
{
    stop();
    if (m_slave >= 0)
        ::close(m_slave);
    closeMaster();
}

void GVPtyPrinter::closeMaster()
{
    // The thread uses m_master, so it must end before the descriptor is closed.
    stop();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool GVPtyPrinter::isValid() const
{
    return m_master >= 0 && m_slave >= 0;
}

QString GVPtyPrinter::slavePath() const
{
    return m_slavePath;
}

int GVPtyPrinter::slaveFd() const
{
    return m_slave;
}

int GVPtyPrinter::masterFd() const
{
    return m_master;
}

void GVPtyPrinter::start()
{
    if (m_thread.joinable())
        return;
    // stop leaves the flag set; clear it before the new thread first tests it.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void GVPtyPrinter::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void GVPtyPrinter::withModel(const std::function<void(GVPrinterModel&)>& f)
{
    // The mutex is not recursive: f must not call withModel again.
    QMutexLocker lock(&m_mutex);
    f(m_model);
}

void GVPtyPrinter::run()
{
    char buffer[4096];
    while (!m_stop) {
        pollfd p { m_master, POLLIN, 0 };
        // The 20 ms limit bounds how long stop waits for an idle thread.
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        QByteArray answer;
        {
            QMutexLocker lock(&m_mutex);
            answer = m_model.feed(QByteArray(buffer, qsizetype(n)));
        }
        if (!answer.isEmpty())
            writeMaster(answer);
    }
}

QByteArray GVPtyPrinter::readMaster(int timeoutMs)
{
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    for (;;) {
        // Collects until the time is up, even when bytes have already come.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p { m_master, POLLIN, 0 };
        if (::poll(&p, 1, int(left)) <= 0)
            break;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, qsizetype(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return bytes;
}

void GVPtyPrinter::writeMaster(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (w > 0) {
            done += w;
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p { m_master, POLLOUT, 0 };
            ::poll(&p, 1, 20);
        } else {
            break;
        }
    }
}
