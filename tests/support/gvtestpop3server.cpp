#include "gvtestpop3server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <pwd.h>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

GVTestPop3Server::GVTestPop3Server()
{
    // The mailbox must be reachable by the dovecot user, so not below an owner-only folder.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/gvpop3-XXXXXX";
    if (::mkdtemp(pattern.data())) {
        m_dir = QString::fromLocal8Bit(pattern);
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                         | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char* sub : {"home/Maildir/new", "home/Maildir/cur", "home/Maildir/tmp", "run", "state"})
            QDir(m_dir).mkpath(QLatin1String(sub));
    }
}

GVTestPop3Server::~GVTestPop3Server()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

QString GVTestPop3Server::binary()
{
    const QString path = QStringLiteral("/usr/sbin/dovecot");
    return QFileInfo(path).isExecutable() && QFileInfo::exists(QStringLiteral("/usr/lib/dovecot/pop3"))
               ? path : QString();
}

bool GVTestPop3Server::addMessage(const QByteArray& data)
{
    ++m_count;
    return writeFile(m_dir + QStringLiteral("/home/Maildir/new/%1.test%2.localhost")
                                 .arg(1700000000 + m_count).arg(m_count), data);
}

bool GVTestPop3Server::start(const QString& user, const QString& password)
{
    const struct passwd* pw = ::getpwnam("dovecot");
    if (m_dir.isEmpty() || !pw) {
        m_error = QStringLiteral("no temporary folder or no dovecot user");
        return false;
    }
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const QString home = m_dir + QStringLiteral("/home");
    writeFile(m_dir + QStringLiteral("/passwd"),
              QStringLiteral("%1:{PLAIN}%2:%3:%4::%5::\n").arg(user, password).arg(uid).arg(gid).arg(home).toUtf8());
    ::chown(home.toLocal8Bit().constData(), uid, gid);
    QDirIterator it(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chown(it.next().toLocal8Bit().constData(), uid, gid);

    // Dovecot binds the port its configuration names. A port below the range the system hands
    // out by itself is taken only by a program naming it too; when one holds it, dovecot's log
    // says so and another port is tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        m_port = candidatePort();
        switch (launch(uid, gid)) {
        case Launch::Ready:
            return true;
        case Launch::PortTaken:
            continue;
        case Launch::Failed:
            return false;
        }
    }
    m_error = QStringLiteral("every port tried was taken:\n") + m_error;
    return false;
}

int GVTestPop3Server::candidatePort()
{
    int low = 32768;
    int high = 60999;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        if (bounds.size() == 2) {
            low = bounds.at(0).toInt();
            high = bounds.at(1).toInt();
        }
    }
    if (low > 11000)
        return 10000 + int(QRandomGenerator::global()->bounded(low - 10000));
    return high + 1 + int(QRandomGenerator::global()->bounded(qMax(1, 65535 - high)));
}

GVTestPop3Server::Launch GVTestPop3Server::launch(uint uid, uint gid)
{
    // The greeting names this server's folder: an answer from another server on the port is
    // never taken for this one's.
    const QByteArray greeting = "+OK gvtest " + QFileInfo(m_dir).fileName().toLatin1();
    const QString log = m_dir + QStringLiteral("/dovecot.log");
    QFile::remove(log);
    // Left by a start that failed; a process that took its number meanwhile would pass for it.
    QFile::remove(m_dir + QStringLiteral("/run/master.pid"));
    const QString conf = QStringLiteral(
        "base_dir = %1/run\n"
        "state_dir = %1/state\n"
        "log_path = %1/dovecot.log\n"
        "protocols = pop3\n"
        "listen = 127.0.0.1\n"
        "ssl = no\n"
        "disable_plaintext_auth = no\n"
        "auth_mechanisms = plain login\n"
        "auth_failure_delay = 0\n"
        "login_greeting = %5\n"
        "default_login_user = dovenull\n"
        "default_internal_user = dovecot\n"
        "first_valid_uid = %2\n"
        "first_valid_gid = %3\n"
        "mail_location = maildir:~/Maildir\n"
        "passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
        "userdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
        "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %4\n  }\n}\n"
        // No growing delay after the refused logins the tests make on purpose.
        "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n")
        .arg(m_dir).arg(uid).arg(gid).arg(m_port).arg(QString::fromLatin1(greeting.mid(4)));
    const QString confPath = m_dir + QStringLiteral("/dovecot.conf");
    writeFile(confPath, conf.toUtf8());

    m_process.start(binary(), {QStringLiteral("-F"), QStringLiteral("-c"), confPath});
    m_process.closeWriteChannel();
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return Launch::Failed;
    }
    // Until it greets as this server or ends, however slow a busy machine makes its start; one
    // silent for two minutes is given up.
    const QDeadlineTimer limit(120000);
    while (m_process.state() != QProcess::NotRunning && !limit.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(1000)) {
            QByteArray answer;
            while (!answer.contains('\n') && probe.waitForReadyRead(2000))
                answer += probe.readAll();
            if (answer.trimmed() == greeting)
                return Launch::Ready;
        }
        // Also notices the end: the process's state is updated only while waiting on it.
        m_process.waitForFinished(100);
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QFile logFile(log);
    logFile.open(QIODevice::ReadOnly);
    const QByteArray said = m_process.readAllStandardError() + logFile.readAll();
    m_error = QString::fromLocal8Bit(said);
    if (!limit.hasExpired() && said.contains(QByteArray("listen(127.0.0.1, ") + QByteArray::number(m_port)
                                             + ") failed: Address already in use"))
        return Launch::PortTaken;
    if (limit.hasExpired())
        m_error.prepend(QStringLiteral("no greeting from dovecot in two minutes\n"));
    return Launch::Failed;
}
