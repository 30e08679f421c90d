/*
 * Drives a serial terminal device through non-blocking calls and does the waiting itself with
 * poll(). Opening saves the device's state, takes the line exclusively and switches it to raw
 * mode; closing undoes this in turn. Reads and writes loop until their bytes are moved or their
 * time is up, so a result shorter than requested means a time-out, and -1 means a failed line. The
 * descriptor and the base class's opened flag change together and guard each operation.
 */
#include "gvfiscalprinterportposix.h"
#include "gvsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

struct GVFiscalPrinterPortPosix::Private
{
    QString portName;
    int fd = -1;
    GVFiscalPrinterPortTimeouts timeouts;
    termios savedState {};
    termios workState {};
};

GVFiscalPrinterPortPosix::GVFiscalPrinterPortPosix(const GVFiscalPrinterPortTimeouts& timeouts)
    : d(new Private)
{
    d->timeouts = timeouts;
}

GVFiscalPrinterPortPosix::~GVFiscalPrinterPortPosix()
{
    // In a destructor this call reaches this class's close(), not an override, so a subclass with
    // closing work of its own must do it in its own destructor.
    if (getPortOpened())
        close();
}

GVFiscalPrinterPortTimeouts GVFiscalPrinterPortPosix::timeouts() const
{
    return d->timeouts;
}

void GVFiscalPrinterPortPosix::setTimeouts(const GVFiscalPrinterPortTimeouts& timeouts)
{
    d->timeouts = timeouts;
}

QString GVFiscalPrinterPortPosix::portName() const
{
    return d->portName;
}

QString GVFiscalPrinterPortPosix::devicePath(int number)
{
    // For number 2 the setting is SETTINGS:FISCAL_PORT_COM2 and the default /dev/ttyS1. Number 0
    // would give a negative index, which is why open() turns away numbers below 1.
    return GVSettings::readEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM%1").arg(number),
                                 QStringLiteral("/dev/ttyS%1").arg(number - 1));
}

bool GVFiscalPrinterPortPosix::open()
{
    // The family merely fills the argument; the line is set up the same way for both.
    return open(int(getSerialPortNumber()), FP_POSNET);
}

bool GVFiscalPrinterPortPosix::open(int number, _GVFiscalPrinterType)
{
    // The old line must be closed first, or its descriptor, lock and saved state would be
    // overwritten and lost.
    if (getPortOpened())
        close();
    d->portName = QStringLiteral("COM%1").arg(number);
    if (number < 1) {
        setPortOpened(false);
        return false;
    }
    const QByteArray path = QFile::encodeName(devicePath(number));
    // O_NONBLOCK keeps open() from waiting for a carrier and lets read and write return at once,
    // leaving the waiting to poll(). O_NOCTTY stops the line from becoming the controlling
    // terminal, and O_CLOEXEC keeps child processes from inheriting it.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        GV_TRACE(QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(strerror(errno))));
        setPortOpened(false);
        return false;
    }
    struct stat info {};
    // Only a terminal device held by nobody else is a printer line; a mistyped setting must not
    // open a plain file, and a second program must not talk to the printer at the same time.
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || tcgetattr(fd, &d->savedState) != 0
        || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        GV_TRACE(QStringLiteral("%1 is not a free serial line").arg(QString::fromLocal8Bit(path)));
        ::close(fd);
        setPortOpened(false);
        return false;
    }
    // The changes go to a copy, as close() needs savedState just as tcgetattr() filled it.
    d->workState = d->savedState;
    cfmakeraw(&d->workState);
    cfsetispeed(&d->workState, B9600);
    cfsetospeed(&d->workState, B9600);
    // CSIZE is a mask of several bits, so the old size is cleared before CS8 is set.
    d->workState.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    d->workState.c_cflag |= CS8 | CLOCAL | CREAD;
    d->workState.c_iflag &= ~(IXON | IXOFF | IXANY);
    d->workState.c_cc[VMIN] = 0;
    d->workState.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &d->workState);
    // Stored after the checks have passed, so a failed open leaves fd at -1.
    d->fd = fd;
    setPortOpened(true);
    return true;
}

bool GVFiscalPrinterPortPosix::close()
{
    if (!getPortOpened() || d->fd < 0)
        return false;
    // State, exclusive mode and lock are given back while the descriptor is still valid.
    tcsetattr(d->fd, TCSANOW, &d->savedState);
    ioctl(d->fd, TIOCNXCL);
    flock(d->fd, LOCK_UN);
    ::close(d->fd);
    d->fd = -1;
    setPortOpened(false);
    return true;
}

namespace {
constexpr qint64 kSliceMs = 50;

// Paint and timer events only: no click or key can start another exchange meanwhile.
void keepWindowsPainted()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Worker threads skip this and simply go on waiting; the application's own thread serves the
    // windows.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

long GVFiscalPrinterPortPosix::read(char* buffer, unsigned long n)
{
    if (!getPortOpened() || d->fd < 0)
        return 0;
    QElapsedTimer clock;
    clock.start();
    // With the default time-outs one byte may take 100 * 1 + 500 = 600 ms and ten bytes 1500 ms.
    const qint64 total = qint64(d->timeouts.readTotalMultiplier) * qint64(n) + d->timeouts.readTotalConstant;
    unsigned long got = 0;
    while (got < n) {
        const qint64 left = total - clock.elapsed();
        if (left <= 0)
            break;
        // The first byte may use up the whole total; after it, a gap of readInterval ends the
        // read.
        const qint64 wait = got == 0 ? left : qMin<qint64>(d->timeouts.readInterval, left);
        // The time-outs stay the protocol's, but a silent printer must not freeze the windows:
        // the wait is cut in slices and the application repaints between them.
        QElapsedTimer waited;
        waited.start();
        int ready = 0;
        for (;;) {
            const qint64 slice = qMin<qint64>(wait - waited.elapsed(), kSliceMs);
            if (slice <= 0)
                break;
            pollfd p { d->fd, POLLIN, 0 };
            ready = ::poll(&p, 1, int(slice));
            if (ready != 0)
                break;
            keepWindowsPainted();
        }
        if (ready < 0) {
            // An interrupted wait starts again, but the total goes on running because clock is not
            // restarted.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Silence is no error: the bytes received so far are returned, possibly 0.
        if (ready == 0)
            break;
        const ssize_t r = ::read(d->fd, buffer + got, n - got);
        if (r > 0) {
            got += static_cast<unsigned long>(r);
            continue;
        }
        // A result of 0 after poll() reported the line ready is not retried and counts as a
        // failure below.
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return -1;      // a hung-up line (EIO) or a failing device
    }
    return long(got);
}

long GVFiscalPrinterPortPosix::write(const char* data, unsigned long n)
{
    if (!getPortOpened() || d->fd < 0)
        return 0;
    // Both write settings default to 0, which makes total 0 and leaves wait at -1, so poll() waits
    // without limit.
    const qint64 total = qint64(d->timeouts.writeTotalMultiplier) * qint64(n) + d->timeouts.writeTotalConstant;
    QElapsedTimer clock;
    clock.start();
    unsigned long done = 0;
    while (done < n) {
        const ssize_t w = ::write(d->fd, data + done, n - done);
        if (w > 0) {
            done += static_cast<unsigned long>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        // EAGAIN means the output queue is full; the loop then waits for room and carries on from
        // done.
        if (w < 0 && errno != EAGAIN)
            return -1;
        int wait = -1;
        if (total > 0) {
            const qint64 left = total - clock.elapsed();
            if (left <= 0)
                break;
            wait = int(left);
        }
        pollfd p { d->fd, POLLOUT, 0 };
        if (::poll(&p, 1, wait) < 0 && errno != EINTR)
            return -1;
    }
    return long(done);
}

bool GVFiscalPrinterPortPosix::purge()
{
    if (!getPortOpened() || d->fd < 0)
        return false;
    // Drops both unread input and output not yet sent, whereas flush() waits until the output has
    // gone out.
    tcflush(d->fd, TCIOFLUSH);
    return true;
}

bool GVFiscalPrinterPortPosix::flush()
{
    if (!getPortOpened() || d->fd < 0)
        return false;
    tcdrain(d->fd);
    return true;
}
