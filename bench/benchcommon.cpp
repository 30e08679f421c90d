#include "benchcommon.h"

#include "gvappwindow.h"
#include "gvunittesthost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace Bench {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double bare(const QString& sql, int rows, const QVariantList& values)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        fprintf(stderr, "bare query failed: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    const int cols = q.record().count();
    int n = 0;
    while ((rows < 0 || n < rows) && q.next()) {
        for (int c = 0; c < cols; ++c)
            (void)q.value(c);
        ++n;
    }
    return ms(t);
}

GVAppWindow* startShown(const QString& login)
{
    QString error;
    GVAppWindow* app = GVUnitTestHost::start(login, nullptr, &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    app->getQtMainWindow()->show();
    return app;
}

bool waitFor(const std::function<bool()>& finished, int waitMs)
{
    QElapsedTimer t;
    t.start();
    // Sleeps until something happens, as the application's own loop does (processEvents with a
    // time limit would spin and answer faster than any real window could).
    QEventLoop loop;
    QTimer tick;
    tick.start(50);
    while (!finished()) {
        if (t.elapsed() > waitMs)
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

} // namespace Bench
