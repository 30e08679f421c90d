#include "gvbackupservice.h"

#include "gvdbconnection.h"
#include "gvresult.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <ibase.h>

class GVBackupService::Private
{
public:
    QThread* thread = nullptr;
    mutable QMutex mutex;
    GVResult result;
};

namespace {
// One run of the service: attach, start the backup, read its output to the end. The engine
// reports a failed backup in the status of the last query.
GVResult runBackup(const QByteArray& database, const QByteArray& file, const QByteArray& user)
{
    ISC_STATUS_ARRAY status = {};
    const QByteArray spb = GVDbConnection::serviceLogin(user);
    isc_svc_handle service = 0;
    // No host: the service manager of the engine loaded in this process.
    char serviceName[] = "service_mgr";
    if (isc_service_attach(status, 0, serviceName, &service, static_cast<unsigned short>(spb.size()),
                           spb.constData())) {
        const QString text = GVDbConnection::statusText(status, QLatin1Char('\n'));
        return GVResult::failure(text, text);
    }
    QByteArray request;
    request.append(char(isc_action_svc_backup));
    GVDbConnection::appendServiceString(request, char(isc_spb_dbname), database);
    GVDbConnection::appendServiceString(request, char(isc_spb_bkp_file), file);
    // Verbose output keeps every query short; its lines are read and dropped.
    request.append(char(isc_spb_verbose));
    GVResult result;
    if (isc_service_start(status, &service, nullptr, static_cast<unsigned short>(request.size()),
                          request.constData())) {
        const QString text = GVDbConnection::statusText(status, QLatin1Char('\n'));
        result = GVResult::failure(text, text);
    } else {
        // A line left empty says nothing about the end: the engine also answers so while the
        // backup has not written its output yet. The work is over when the service says it no
        // longer runs and has nothing left to read.
        const char items[] = {isc_info_svc_line, isc_info_svc_running};
        char buffer[8192];
        for (;;) {
            if (isc_service_query(status, &service, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer)) {
                const QString text = GVDbConnection::statusText(status, QLatin1Char('\n'));
                result = GVResult::failure(text, text);
                break;
            }
            int length = -1;
            bool running = true;
            bool understood = true;
            const char* p = buffer;
            const char* const end = buffer + sizeof buffer;
            while (p < end && *p != isc_info_end && understood) {
                switch (static_cast<unsigned char>(*p++)) {
                case isc_info_svc_line:
                    length = int(isc_vax_integer(p, 2));
                    p += 2 + length;
                    break;
                case isc_info_svc_running:
                    running = isc_vax_integer(p, 4) != 0;
                    p += 4;
                    break;
                case isc_info_data_not_ready:
                case isc_info_svc_timeout:
                case isc_info_truncated:
                    running = true;
                    break;
                default:
                    understood = false;
                }
            }
            if (!understood || length < 0 || (length == 0 && !running))
                break;
        }
    }
    ISC_STATUS_ARRAY detachStatus = {};
    isc_service_detach(detachStatus, &service);
    return result;
}
} // namespace

GVBackupService::GVBackupService(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
}

GVBackupService::~GVBackupService()
{
    wait();
    delete d->thread;
}

void GVBackupService::startBackup(const QString& database, const QString& file)
{
    wait();
    delete d->thread;
    {
        QMutexLocker lock(&d->mutex);
        d->result = GVResult();
    }
    const QByteArray databaseName = database.toUtf8();
    const QByteArray fileName = file.toUtf8();
    const QByteArray user = GVDbConnection::adminUser().toUtf8();
    Private* const p = d.get();
    d->thread = QThread::create([=]() {
        const GVResult outcome = runBackup(databaseName, fileName, user);
        QMutexLocker lock(&p->mutex);
        p->result = outcome;
    });
    // The thread object lives here; its end is told on this object's thread.
    connect(d->thread, &QThread::finished, this, &GVBackupService::finished, Qt::QueuedConnection);
    d->thread->start();
}

bool GVBackupService::isRunning() const
{
    return d->thread && d->thread->isRunning();
}

void GVBackupService::wait()
{
    if (d->thread)
        d->thread->wait();
}

GVResult GVBackupService::result() const
{
    QMutexLocker lock(&d->mutex);
    return d->result;
}
