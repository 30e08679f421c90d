#ifndef KILLEDCHILD_H
#define KILLEDCHILD_H

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The safety_child program (or another the test names), started on a database this process has
// let go of and killed with SIGKILL at the moment the test chooses; then Firebird's own check of
// the database file.
class KilledChild
{
public:
    ~KilledChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

#ifdef GV_SAFETY_CHILD
    bool start(const QStringList& arguments) { return start(QStringLiteral(GV_SAFETY_CHILD), arguments); }
#endif

    void setEnvironment(const QProcessEnvironment& environment) { m_process.setProcessEnvironment(environment); }

    bool start(const QString& program, const QStringList& arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        return m_process.waitForStarted();
    }

    // Waits for a line the child prints (its output is read as it comes). By default until the
    // line comes or the child ends: a busy machine only makes the child slower, and a hung one is
    // ended by the test's own time limit.
    bool waitForLine(const QByteArray& line, int ms = -1)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains(line + '\n'))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(20);
        }
        return false;
    }

    // Waits for a line that begins with prefix and returns the rest of it; a null array when the
    // child ended first. Lines read once stay read: the next call looks only further on.
    QByteArray waitForLineStarting(const QByteArray& prefix, int ms = -1)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            m_output += m_process.readAllStandardOutput();
            for (int end; (end = int(m_output.indexOf('\n', m_read))) >= 0;) {
                const QByteArray line = m_output.mid(m_read, end - m_read);
                m_read = end + 1;
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (m_process.state() == QProcess::NotRunning)
                return QByteArray();
            m_process.waitForReadyRead(20);
        }
        return QByteArray();
    }

    // Gives the child a line on its input.
    bool writeLine(const QByteArray& line)
    {
        if (m_process.write(line + '\n') != line.size() + 1)
            return false;
        while (m_process.bytesToWrite() > 0) {
            if (!m_process.waitForBytesWritten(10000))
                return false;
        }
        return true;
    }

    // Waits until check() holds, the child still running.
    template <typename Check>
    bool waitUntil(Check check, int ms = -1)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (check())
                return true;
            // Read while waiting: a child that writes much must not block on a full pipe.
            m_process.waitForReadyRead(5);
            m_output += m_process.readAllStandardOutput();
        }
        return false;
    }

    // Waits for the child to end by itself (it may have ended already): true when it exited with code 0.
    bool waitForExit(int ms = -1)
    {
        return (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms))
               && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // True once it has ended by a signal (the kill) rather than by itself.
    bool killed() const { return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit; }
    qint64 pid() const { return m_process.processId(); }

    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

    // Its standard output alone, as far as it was written.
    QByteArray standardOutput()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
        return m_output + m_errors;
    }

    // How it ended, and the ends of its outputs: short, as a failure's message keeps only its
    // first kilobyte.
    QByteArray report()
    {
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
        const QByteArray how = m_process.state() != QProcess::NotRunning ? QByteArray("still running")
                               : m_process.exitStatus() == QProcess::CrashExit
                                   ? "ended by signal " + QByteArray::number(m_process.exitCode())
                                   : "exit code " + QByteArray::number(m_process.exitCode());
        return how + "; output: ..." + m_output.right(200) + "; errors: ..." + m_errors.right(500);
    }

    // True once no engine holds the file (the engine keeps an exclusive lock on it).
    static bool fileFree(const QString& path, int ms = 10000)
    {
        const QDeadlineTimer deadline(ms);
        do {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return true;
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (free)
                return true;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return false;
    }

    // gfix -v -full: empty output and exit code 0 when the file is sound.
    static QString validate(const QString& path)
    {
        QProcess gfix;
        gfix.start(QStringLiteral("gfix"), QStringList() << QStringLiteral("-v") << QStringLiteral("-full")
                                                         << QStringLiteral("-user") << QStringLiteral("SYSDBA") << path);
        if (!gfix.waitForFinished(120000))
            return QStringLiteral("gfix did not end");
        const QString out = QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError()).trimmed();
        if (gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0 || !out.isEmpty())
            return QStringLiteral("gfix: exit %1: %2").arg(gfix.exitCode()).arg(out);
        return QString();
    }

private:
    QProcess m_process;
    QByteArray m_errors;
    QByteArray m_output;
    int m_read = 0;   // where waitForLineStarting() goes on reading m_output
};

#endif // KILLEDCHILD_H
