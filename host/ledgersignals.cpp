/*
 * Carries signals from an asynchronous handler into ordinary Qt code through a pipe. The
 * constructor opens the pipe, watches its read end and publishes its write end in g_writeFd before
 * it installs onSignal(). The handler writes one byte per signal; deliverPending(), called by the
 * notifier or directly, reads the bytes and emits received(). g_writeFd also marks that an object
 * is watching, so a second one stays inactive. For work that installs handlers of its own, the
 * order is holdBack(), that work, then release().
 */
#include "ledgersignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {
// A signal's position here is its index in the previous, installed and ignored arrays of Private.
constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, read by the handler: set before the handlers go in, cleared after
// they are gone.
volatile sig_atomic_t g_writeFd = -1;

// Async-signal-safe: one write() of the signal number, errno left as it was.
void onSignal(int signo)
{
    // write() can change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        // A full pipe already holds a request to end; losing this one changes nothing.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = saved;
}

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals)
        sigaddset(&set, s);
    return set;
}

struct sigaction handlerAction()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    // The three signals are blocked while the handler runs, so none of them interrupts another's
    // write.
    action.sa_mask = handledSet();
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return action;
}
} // namespace

struct LedgerSignals::Private
{
    int fds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr; // child of the object
    // Filled by the constructor alone; takeOver() leaves it as it is, so the destructor restores
    // what stood before this object.
    std::array<struct sigaction, kSignals.size()> previous{};
    std::array<bool, kSignals.size()> installed{};
    std::array<bool, kSignals.size()> ignored{};
    bool active = false;
    int caught = 0;
};

LedgerSignals::LedgerSignals(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    if (g_writeFd >= 0) {
        qWarning("ledger: signals are already being watched");
        return;
    }
    // Non-blocking at both ends: the handler must not hang on a full pipe, and the loop in
    // deliverPending() ends when the pipe is empty.
    if (pipe2(d->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("ledger: no pipe for signals: %s", std::strerror(errno));
        d->fds[0] = d->fds[1] = -1;
        return;
    }
    d->notifier = new QSocketNotifier(d->fds[0], QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &LedgerSignals::deliverPending);
    g_writeFd = d->fds[1];

    const struct sigaction action = handlerAction();
    d->active = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current = {};
        sigaction(kSignals[i], nullptr, &current);
        // A signal the starter chose to ignore (nohup, a background job) stays ignored.
        if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) {
            d->ignored[i] = true;
            continue;
        }
        if (sigaction(kSignals[i], &action, &d->previous[i]) == 0) {
            d->installed[i] = true;
        } else {
            qWarning("ledger: cannot handle signal %d: %s", kSignals[i], std::strerror(errno));
            // One failure makes isActive() false, but handlers already installed stay in place and
            // still deliver.
            d->active = false;
        }
    }
}

// The handlers go first, then g_writeFd, then the descriptors; in another order a late signal
// could write to a closed or reused descriptor.
LedgerSignals::~LedgerSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (d->installed[i])
            sigaction(kSignals[i], &d->previous[i], nullptr);
    }
    // An object that found another one watching has no descriptors and must not clear that one's
    // g_writeFd.
    if (d->fds[1] >= 0 && g_writeFd == d->fds[1])
        g_writeFd = -1;
    delete d->notifier;
    for (int fd : d->fds) {
        if (fd >= 0)
            close(fd);
    }
}

bool LedgerSignals::isActive() const
{
    return d->active;
}

QList<int> LedgerSignals::handledSignals()
{
    return QList<int>(kSignals.begin(), kSignals.end());
}

int LedgerSignals::caught() const
{
    return d->caught;
}

int LedgerSignals::exitCode(int signo)
{
    Q_UNUSED(signo);
    return 0;
}

void LedgerSignals::takeOver()
{
    const struct sigaction action = handlerAction();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current = {};
        // A signal whose handler could not be installed is neither installed nor ignored, so it is
        // left alone.
        if ((!d->installed[i] && !d->ignored[i]) || sigaction(kSignals[i], nullptr, &current) != 0)
            continue;
        const struct sigaction& wanted = d->installed[i] ? action : ignore;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == wanted.sa_handler)
            continue;
        // An ignored signal the engine now catches would shut it down under the running program.
        if (sigaction(kSignals[i], &wanted, nullptr) != 0)
            qWarning("ledger: cannot handle signal %d: %s", kSignals[i], std::strerror(errno));
    }
}

void LedgerSignals::holdBack()
{
    // Blocked signals stay pending, though repeats of the same one merge into a single delivery.
    const sigset_t set = handledSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void LedgerSignals::release()
{
    // Must come before the unblocking, because a pending signal is delivered at once to whatever
    // handler is then in place.
    takeOver();
    const sigset_t set = handledSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void LedgerSignals::deliverPending()
{
    if (d->fds[0] < 0)
        return;
    unsigned char buf[32];
    ssize_t n;
    while ((n = read(d->fds[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            // Only the first signal is kept, and it is set before the emit so that slots can read
            // it: bytes 15 and 2 leave caught() at 15 but emit received() twice.
            if (!d->caught)
                d->caught = buf[i];
            emit received(buf[i]);
        }
    }
}
