/*
 * Downloads advertisement boards over HTTP into adverts/ and puts one board at a time into a link
 * label. The download is a chain driven by reply signals: updateAdverts asks for the list,
 * listFinished prunes the folder and queues what differs, then fetchNext and boardFinished
 * alternate until the queue is empty. One request runs at a time, held in d->reply. Showing is
 * separate: the timer just emits advertTimeout, and a listener calls showAdvert, which reads from
 * disk, so a new board joins the rotation once its file is stored.
 */
#include "gvadvertiser.h"

#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvxlinklabel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {
const QString kFolder = QStringLiteral("adverts/");
// The search for the next downloaded board gives up once its number has moved past this one.
constexpr int kMaxDownloaded = 100;
// 8 MiB, applied to the list as well as to the boards. A body of exactly this size still passes.
constexpr qint64 kMaxBoardBytes = 8 * 1024 * 1024;

// Stops a download as soon as it announces or brings more than the cap, so an oversized
// answer never sits whole in memory: what arrives is moved at once into a body kept beside
// the reply, and the reply is aborted (finishing with an error) once that body passes the cap.
void capDownload(QNetworkReply* reply)
{
    // A child of the reply, so it is freed with it, and downloadedBody finds it by its object
    // name.
    auto* body = new QBuffer(reply);
    body->setObjectName(QStringLiteral("gvBody"));
    auto check = [reply, body]() {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The length header is optional. Without it, the size of the collected body is the limit.
        if (length.isValid() && length.toLongLong() > kMaxBoardBytes) {
            reply->abort();
            return;
        }
        body->buffer().append(reply->readAll());
        if (body->buffer().size() > kMaxBoardBytes) {
            // Emptied before the abort, because the finished handler that follows still reads this
            // body.
            body->buffer().clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
}

// Everything the reply brought: what capDownload kept, then what is still unread.
QByteArray downloadedBody(QNetworkReply* reply)
{
    QByteArray data;
    if (auto* body = reply->findChild<QBuffer*>(QStringLiteral("gvBody"), Qt::FindDirectChildrenOnly))
        data = body->buffer();
    data.append(reply->readAll());
    return data;
}

// The subfolder keeps the installed boards out of the pruning in listFinished, which lists
// adverts/ without descending.
QString staticBoard(int n)
{
    return kFolder + QStringLiteral("static/") + QString::number(n) + QStringLiteral(".adv");
}

QString downloadedBoard(int n)
{
    return kFolder + QString::number(n) + QStringLiteral(".adv");
}

// Dropping empty pieces makes the filler vanish: "GVADVERT|2000||||" gives two pieces, the marker
// and 2000. A third piece, when present, is the address.
QList<QByteArray> trailerPieces(const QByteArray& data)
{
    QList<QByteArray> pieces;
    for (const QByteArray& p : data.right(GVAdvertiser::TrailerSize).split('|'))
        if (!p.isEmpty())
            pieces.append(p);
    return pieces;
}

// A downloaded board is stored under the name the list gives, so the name must stay a plain
// file name inside the adverts folder.
bool safeBoardName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\.adv$"));
    return re.match(name).hasMatch();
}
} // namespace

struct GVAdvertiser::Private
{
    QString listText;
    // 1 means the first installed board is next; 2 means a downloaded board, or the second
    // installed one when none is left.
    int staticIndex = 1;
    // The number from which nextDownloaded starts searching.
    int downloadIndex = 1;
    QString lastShown;
    QTimer* timer = nullptr;
    QNetworkAccessManager* net = nullptr;
    QPointer<QNetworkReply> reply;
    // Names still to fetch. The first one stays here while its request runs and is taken off by
    // boardFinished.
    QStringList toFetch;
};

GVAdvertiser::GVAdvertiser(QObject* parent, const char* name, int intervalMs)
    : QObject(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->timer = new QTimer(this);
    connect(d->timer, &QTimer::timeout, this, &GVAdvertiser::advertTimeout);
    d->timer->start(intervalMs);
    // Must exist before updateAdverts, which sends the first request through it.
    d->net = new QNetworkAccessManager(this);
    updateAdverts();
}

// Defined here because the unique_ptr needs the complete Private to delete it.
GVAdvertiser::~GVAdvertiser() = default;

QByteArray GVAdvertiser::marker()
{
    return QByteArrayLiteral("GVADVERT");
}

QString GVAdvertiser::serverBase()
{
    QString base = GVSettings::readEntry(QStringLiteral("SETTINGS:ADVERT_SERVER"), QString()).trimmed();
    if (base.isEmpty())
        return QString();
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    // File names are appended directly to the result, so it has to end with a slash.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

bool GVAdvertiser::isValidBoard(const QString& file)
{
    QFile f(file);
    // The size test also keeps the seek below from getting a negative offset.
    if (!f.open(QIODevice::ReadOnly) || f.size() < TrailerSize)
        return false;
    f.seek(f.size() - TrailerSize);
    const QList<QByteArray> pieces = trailerPieces(f.read(TrailerSize));
    if (pieces.size() < 2 || pieces.at(0) != marker())
        return false;
    bool ok = false;
    const qint64 length = pieces.at(1).toLongLong(&ok);
    // A file of 10512 bytes is valid only when its trailer says 10000, so a truncated download is
    // rejected.
    return ok && length == f.size() - TrailerSize;
}

QByteArray GVAdvertiser::makeBoard(const QByteArray& payload, const QString& address)
{
    // A payload of 2000 bytes without an address gives "GVADVERT|2000|", 14 characters, then 498
    // separators: 2512 bytes in all. An address too long for the trailer is cut.
    QByteArray trailer = marker() + '|' + QByteArray::number(payload.size()) + '|';
    if (!address.isEmpty())
        trailer += address.toLatin1() + '|';
    // The filler is made of separators, so readers see no fourth piece and no blanks in the address.
    trailer = trailer.left(TrailerSize);
    trailer.append(QByteArray(TrailerSize - trailer.size(), '|'));
    return payload + trailer;
}

bool GVAdvertiser::downloadPending() const
{
    // The queue counts too, since d->reply is null while a finished board is being handled.
    return d->reply || !d->toFetch.isEmpty();
}

void GVAdvertiser::updateAdverts()
{
    const QString base = serverBase();
    if (base.isEmpty())
        return;
    d->reply = d->net->get(QNetworkRequest(QUrl(base + QStringLiteral("adv.dat"))));
    capDownload(d->reply);
    connect(d->reply.data(), &QNetworkReply::finished, this, &GVAdvertiser::listFinished);
}

void GVAdvertiser::listFinished()
{
    QNetworkReply* reply = d->reply;
    // Cleared first, because fetchNext at the end stores the next reply in the same place.
    d->reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // Without a list nothing is known about the boards: keep every one of them.
        GV_TRACE(QStringLiteral("advertisement list not received: ") + reply->errorString());
        emit downloadFinished();
        return;
    }
    d->listText = QString::fromLatin1(downloadedBody(reply));

    // The list reads "3.adv|2512#7.adv|900". A repeated name keeps its last size, and an
    // unreadable size becomes 0.
    QMap<QString, qint64> listed;
    for (const QString& entry : d->listText.split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char('|'), 0, 0).trimmed();
        if (!safeBoardName(name)) {
            GV_TRACE(QStringLiteral("advertisement name refused: ") + name);
            continue;
        }
        listed.insert(name, entry.section(QLatin1Char('|'), 1, 1).trimmed().toLongLong());
    }
    // A successful but empty list leaves nothing listed, so the downloaded boards are all removed.
    const QStringList present = QDir(kFolder).entryList(QStringList() << QStringLiteral("*.adv"), QDir::Files);
    for (const QString& file : present)
        if (!listed.contains(file))
            QFile::remove(kFolder + file);
    d->toFetch.clear();
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        const QFileInfo info(kFolder + it.key());
        // Size is the only comparison: a board replaced on the server by one of equal size is not
        // fetched again.
        if (!info.exists() || info.size() != it.value())
            d->toFetch.append(it.key());
    }
    fetchNext();
}

void GVAdvertiser::fetchNext()
{
    if (d->toFetch.isEmpty()) {
        emit downloadFinished();
        return;
    }
    const QString name = d->toFetch.first();
    d->reply = d->net->get(QNetworkRequest(QUrl(serverBase() + name)));
    capDownload(d->reply);
    connect(d->reply.data(), &QNetworkReply::finished, this, &GVAdvertiser::boardFinished);
}

void GVAdvertiser::boardFinished()
{
    QNetworkReply* reply = d->reply;
    d->reply = nullptr;
    const QString name = d->toFetch.isEmpty() ? QString() : d->toFetch.takeFirst();
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = downloadedBody(reply);
    // The size is tested again because downloadedBody may add unread bytes to a body that was
    // within the cap.
    if (reply->error() == QNetworkReply::NoError && status == 200 && data.size() <= kMaxBoardBytes) {
        // The target is replaced on commit, so a failed write leaves the previous board in place.
        QSaveFile out(kFolder + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
            GV_TRACE(QStringLiteral("advertisement not stored: ") + name);
    } else {
        GV_TRACE(QStringLiteral("advertisement not received: ") + name);
    }
    // Goes on after a failure too; the failed board is dropped from the queue.
    fetchNext();
}

// Skips gaps: starting at 2 with 4.adv as the next valid board, it returns 4 and leaves advancing
// the index to showAdvert. Returns -1 when the search runs out.
int GVAdvertiser::nextDownloaded()
{
    int n = d->downloadIndex;
    for (;;) {
        if (isValidBoard(downloadedBoard(n)))
            return n;
        ++n;
        if (n > kMaxDownloaded) {
            d->downloadIndex = 0;
            return -1;
        }
    }
}

void GVAdvertiser::showAdvert(GVXLinkLabel* label)
{
    if (!label)
        return;
    if (!isValidBoard(staticBoard(d->staticIndex))) {
        GVMessageBox::critical(label, QCoreApplication::translate("GVAdvertiser", "Błąd"),
                               QCoreApplication::translate(
                                   "GVAdvertiser", "Jedna z planszy reklamowych jest niepoprawna. Program zakończy działanie"));
        GV_FATAL(QStringLiteral("JEDNA Z PLANSZY REKLAMOWYCH JEST NIEPOPRAWNA. PROGRAM ZAKOŃCZY DZIAŁANIE!!!!"));
        return;
    }
    QString chosen = staticBoard(d->staticIndex);
    // With 1.adv and 2.adv downloaded the order is static 1, downloaded 1, downloaded 2, static 2,
    // then static 1 again. Without downloads the two static boards alternate.
    if (d->staticIndex == 1) {
        d->staticIndex = 2;
    } else {
        const int k = nextDownloaded();
        if (k > 0) {
            chosen = downloadedBoard(k);
            d->downloadIndex = k + 1;
        } else {
            d->staticIndex = 1;
            d->downloadIndex = 1;
        }
    }
    d->lastShown = chosen;

    QFile f(chosen);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = f.readAll();
    const QList<QByteArray> pieces = trailerPieces(data);
    // A board without an address clears the one left by the previous board.
    label->setUrl(pieces.size() > 2 ? QString::fromLatin1(pieces.at(2)).trimmed() : QString());

    QMovie* old = label->movie();
    QBuffer* buffer = new QBuffer;
    buffer->setData(data.left(data.size() - TrailerSize));
    buffer->open(QIODevice::ReadOnly);
    QMovie* movie = new QMovie(buffer, QByteArray(), label);
    // The movie reads from the buffer while playing, so the buffer must live as long as the movie.
    buffer->setParent(movie);
    if (movie->isValid()) {
        label->setMovie(movie);
        movie->start();
    } else {
        // A still image plays as a single frame.
        delete movie;
        QPixmap pixmap;
        pixmap.loadFromData(data.left(data.size() - TrailerSize));
        label->setPixmap(pixmap);
    }
    // QLabel does not own its movie. Those created here have the label as parent and are deleted;
    // another owner's movie is left alone.
    if (old && old->parent() == label)
        old->deleteLater();
}

int GVAdvertiser::staticIndex() const { return d->staticIndex; }
int GVAdvertiser::downloadIndex() const { return d->downloadIndex; }
QString GVAdvertiser::lastShown() const { return d->lastShown; }
