/*
 * Starts a timer on construction and connects its timeout to advertTimeout. The remaining
 * functions answer with constants or return at once, and none of them touches the timer.
 */
#include "gvadvertiser.h"

#include "gvxlinklabel.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

GVAdvertiser::GVAdvertiser(QObject* parent, const char* name, int intervalMs) : QObject(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Parented to this object, so QObject deletes the timer and the destructor needs no code for
    // it.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &GVAdvertiser::advertTimeout);
    m_timer->start(intervalMs);
}

GVAdvertiser::~GVAdvertiser() = default;

QByteArray GVAdvertiser::marker()
{
    return QByteArrayLiteral("GVADVERT");
}

bool GVAdvertiser::isValidBoard(const QString&)
{
    return false;
}

QByteArray GVAdvertiser::makeBoard(const QByteArray&, const QString&)
{
    return QByteArray();
}

QString GVAdvertiser::serverBase()
{
    return QString();
}

bool GVAdvertiser::downloadPending() const
{
    return false;
}

void GVAdvertiser::showAdvert(GVXLinkLabel*)
{
}

void GVAdvertiser::updateAdverts()
{
}

void GVAdvertiser::listFinished()
{
}

void GVAdvertiser::boardFinished()
{
}

int GVAdvertiser::nextDownloaded()
{
    return 0;
}

void GVAdvertiser::fetchNext()
{
}
