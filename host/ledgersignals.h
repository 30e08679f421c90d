#ifndef LEDGERSIGNALS_H
#define LEDGERSIGNALS_H

#include <QList>
#include <QObject>

#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into the Qt signal received() on the thread that built the
// object: the handler only writes the signal number into a pipe watched by a socket notifier.
// The handlers replace whatever was installed before and the previous ones come back on
// destruction; a signal the starter ignored stays ignored. The embedded database engine puts its
// own for SIGTERM and SIGINT in front at its first use, keeping these behind it: takeOver() makes
// these the only ones again, and holdBack() keeps the signals from the engine meanwhile. One
// object at a time.
class LedgerSignals : public QObject
{
    Q_OBJECT
public:
    explicit LedgerSignals(QObject* parent = nullptr);
    ~LedgerSignals() override;

    // False when the pipe or a handler could not be set up; the reason went to the warning log.
    bool isActive() const;
    // The first signal delivered through received(), 0 before any.
    int caught() const;
    // Puts the handlers back where another was installed since, and ignores again what was ignored.
    void takeOver();
    // Holds the signals back from the calling thread, and from every thread it starts from then on,
    // until release() on that thread: work that puts in handlers of its own meanwhile never sees
    // one. Called first thing in a program, before any thread exists, it leaves the signals to
    // that thread alone.
    static void holdBack();
    // Takes the signals over, then lets the calling thread take them again: what came meanwhile
    // reaches these handlers, or stays ignored.
    void release();
    // Delivers at once the signals that arrived, for work that runs without the event loop.
    void deliverPending();

    static QList<int> handledSignals();
    // The process exit code for ending on a signal. All three ask the program to end (kill, a
    // shutdown, a logout or a closed terminal) and the program ends cleanly, so each is a success: 0.
    static int exitCode(int signo);

signals:
    void received(int signo);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // LEDGERSIGNALS_H
