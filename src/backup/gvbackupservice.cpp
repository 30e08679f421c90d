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
void addString(QByteArray& buffer, char tag, const QByteArray& value)
{
    buffer.append(tag);
    const int size = int(qMin(value.size(), qsizetype(65535)));
    buffer.append(char(size & 0xff));
    buffer.append(char((size >> 8) & 0xff));
    buffer.append(value.constData(), size);
}

// One run of the service: attach, start the backup, read its output to the end. The engine
// reports a failed backup in the status of the last query.
GVResult runBackup(const QByteArray& database, const QByteArray& file, const QByteArray& user)
{
    ISC_STATUS_ARRAY status = {};
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    spb.append(char(isc_spb_user_name));
    spb.append(char(qMin(user.size(), qsizetype(255))));
    spb.append(user.left(255));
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
    addString(request, char(isc_spb_dbname), database);
    addString(request, char(isc_spb_bkp_file), file);
    // Verbose output keeps every query short; its lines are read and dropped.
    request.append(char(isc_spb_verbose));
    GVResult result;
    if (isc_service_start(status, &service, nullptr, static_cast<unsigned short>(request.size()),
                          request.constData())) {
        const QString text = GVDbConnection::statusText(status, QLatin1Char('\n'));
        result = GVResult::failure(text, text);
    } else {
        const char items[] = {isc_info_svc_line};
        char buffer[8192];
        for (;;) {
            if (isc_service_query(status, &service, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer)) {
                const QString text = GVDbConnection::statusText(status, QLatin1Char('\n'));
                result = GVResult::failure(text, text);
                break;
            }
            if (buffer[0] != isc_info_svc_line)
                break;
            const int length = int(static_cast<unsigned char>(buffer[1]))
                               | (int(static_cast<unsigned char>(buffer[2])) << 8);
            if (length == 0)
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
