/*
 * Runs a Python SMTP script as a child process and reads back the messages it stores in a
 * temporary directory. The public start functions only choose extra arguments; launch() starts the
 * script, blocks until its READY line and takes the port from there. After that the tests learn
 * about mail through the directory alone, where message n is the pair n.json and n.eml, counted
 * from 1. The destructor ends the child.
 */
#include "gvtestsmtpserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

GVTestSmtpServer::GVTestSmtpServer() = default;

GVTestSmtpServer::~GVTestSmtpServer()
{
    // The child gets five seconds to end by itself after terminate() and is killed after that. The
    // last wait sees the end of a killed process, before the members, the directory among them,
    // are destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString GVTestSmtpServer::python()
{
    // The distribution's interpreter carries the packaged aiosmtpd; another python3 on PATH may not.
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString& p : candidates) {
        if (!QFileInfo(p).isExecutable())
            continue;
        QProcess probe;
        probe.start(p, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        // A candidate that cannot be started makes waitForFinished() return false and is passed
        // over. The exit code means something only after a normal exit, so the status is tested
        // first.
        if (probe.waitForFinished(-1) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return p;
    }
    return QString();
}

bool GVTestSmtpServer::start(const QString& rejectAddress, const QString& credentials)
{
    QStringList extra;
    if (!rejectAddress.isEmpty())
        extra << QStringLiteral("--reject") << rejectAddress;
    if (!credentials.isEmpty())
        extra << QStringLiteral("--auth") << credentials;
    return launch(extra);
}

bool GVTestSmtpServer::startDiscarding()
{
    return launch({QStringLiteral("--discard")});
}

bool GVTestSmtpServer::startUntrusted(bool implicitTls)
{
    return launch({implicitTls ? QStringLiteral("--tls") : QStringLiteral("--starttls"),
                   QStringLiteral(GV_MAILTEST_SOURCE_DIR "/untrusted-cert.pem"),
                   QStringLiteral(GV_MAILTEST_SOURCE_DIR "/untrusted-key.pem")});
}

bool GVTestSmtpServer::launch(const QStringList& extra)
{
    const QString py = python();
    if (py.isEmpty()) {
        m_error = QStringLiteral("python3 with aiosmtpd not installed");
        return false;
    }
    // Port 0: the server binds a free port itself and says which; one chosen here and bound
    // there later could be taken by another program in between.
    m_port = 0;
    const QStringList args = QStringList{QStringLiteral(GV_MAILTEST_SOURCE_DIR "/smtpcapture.py"),
                                         QString::number(m_wantedPort), m_dir.path()} + extra;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(py, args);
    // Nothing is ever written to the script, so its standard input ends at once.
    m_process.closeWriteChannel();
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Until the server's word or its end, however slow a busy machine makes its start; a server
    // silent for two minutes is given up.
    const QDeadlineTimer limit(120000);
    while (!m_process.canReadLine()) {
        // Each round waits only for what is left of the limit, so a line arriving in pieces does
        // not restart the two minutes.
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, limit.remainingTime())))) {
            // The state is read before kill(), because it decides the message: a script that ended
            // by itself is explained by its error output alone.
            const bool running = m_process.state() != QProcess::NotRunning;
            if (running) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
            m_error = (running ? QStringLiteral("no word from the server in two minutes\n") : QString())
                + QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("READY ")) {
        m_error = QString::fromLocal8Bit(line + '\n' + m_process.readAllStandardError());
        return false;
    }
    // "READY 40213" becomes 40213 once its first six characters are cut. Text that is no number
    // gives 0, which counts as a failed start.
    m_port = line.mid(6).toInt();
    return m_port > 0;
}

QList<GVTestSmtpServer::Received> GVTestSmtpServer::received() const
{
    QList<Received> out;
    // The numbers have no gaps, so the first one without both files ends the list. With 1 and 2
    // complete and 3 absent, two messages are returned.
    for (int n = 1;; ++n) {
        QFile meta(m_dir.filePath(QString::number(n) + QStringLiteral(".json")));
        QFile data(m_dir.filePath(QString::number(n) + QStringLiteral(".eml")));
        if (!meta.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
            break;
        const QJsonObject o = QJsonDocument::fromJson(meta.readAll()).object();
        Received r;
        r.sender = o.value(QStringLiteral("from")).toString();
        for (const QJsonValue& v : o.value(QStringLiteral("rcpt")).toArray())
            r.recipients << v.toString();
        r.authenticated = o.value(QStringLiteral("authenticated")).toBool();
        r.data = data.readAll();
        out << r;
    }
    return out;
}

int GVTestSmtpServer::acceptedCount() const
{
    // The envelope file is written after the text: its presence means the message is whole.
    while (QFile::exists(m_dir.filePath(QString::number(m_accepted + 1) + QStringLiteral(".json"))))
        ++m_accepted;
    return m_accepted;
}
