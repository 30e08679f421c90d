/*
 * Runs the advertiser on board files in a temporary tree and against small HTTP servers inside the
 * test process. A test creates the tree first, because the file helpers use paths relative to it,
 * then writes the boards and the server address, and constructs the advertiser last. Construction
 * alone starts a download when an address is set, so tests just wait for downloadFinished and then
 * compare the files on disk. One server answers from a table, the other streams a huge body and
 * counts how much of it was taken.
 */
#include "gvadvertiser.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvxlinklabel.h"
#include "shelltree.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Answers GET requests on 127.0.0.1 from a table of paths; other paths get 404.
class TinyHttpServer : public QObject
{
    Q_OBJECT
public:
    // Keys are full request paths including the /adv/ prefix. The list below records requests in
    // order of arrival, also those answered with 404, so a test can prove that something was not
    // asked for.
    QMap<QString, QByteArray> pages;
    QStringList requested;

    // Port 0 lets the system choose a free port, so base() gives a usable address only after
    // start() has succeeded.
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/adv/").arg(m_server.serverPort()); }

    TinyHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s]() { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    void answer(QTcpSocket* s)
    {
        const QByteArray request = s->readAll();
        // The second word of the request line is the path: "GET /adv/3.adv HTTP/1.1" gives
        // "/adv/3.adv". The request line is expected to arrive whole in the first read.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        requested << path;
        const bool found = pages.contains(path);
        const QByteArray body = found ? pages.value(path) : QByteArray("no");
        s->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ")
                 + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Pending data is still written before the socket closes, so the body is not cut short.
        s->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Streams an endless-looking board (a list from the table otherwise) and counts what it sent.
class StreamingHttpServer : public QObject
{
    Q_OBJECT
public:
    QByteArray list;
    bool announceLength = false;
    // 256 MiB, or 268435456 bytes, sent in 1024 chunks of 256 KiB if the client never stops
    // reading.
    static constexpr qint64 Total = 256LL * 1024 * 1024;
    // Counts bytes handed to the sockets, which can be more than the client has read because of
    // buffering in between.
    qint64 sent = 0;

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/adv/").arg(m_server.serverPort()); }

    StreamingHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s]() { answer(s); });
                // Progress on the socket drives the stream: once the queued data is out, more()
                // adds the next chunk.
                connect(s, &QTcpSocket::bytesWritten, this, [this, s]() { more(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    void answer(QTcpSocket* s)
    {
        const QByteArray request = s->readAll();
        if (request.split(' ').value(1) == "/adv/adv.dat") {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(list.size())
                     + "\r\nConnection: close\r\n\r\n" + list);
            s->disconnectFromHost();
            return;
        }
        // Marks the connection as a board. The list connection also emits bytesWritten, and
        // without the mark more() would append filler to the list.
        s->setProperty("board", true);
        // Without a length header the body ends when the connection closes, so the client cannot
        // know the size in advance.
        s->write("HTTP/1.1 200 OK\r\n" + (announceLength ? "Content-Length: " + QByteArray::number(Total) + "\r\n" : QByteArray())
                 + "Connection: close\r\n\r\n");
        more(s);
    }
    void more(QTcpSocket* s)
    {
        // Waiting until nothing is queued keeps at most one chunk in the socket's own buffer.
        // Otherwise the counter would run ahead of the client and say little about when it stopped
        // reading.
        if (!s->property("board").toBool() || s->state() != QAbstractSocket::ConnectedState || s->bytesToWrite() > 0)
            return;
        if (sent >= Total) {
            s->disconnectFromHost();
            return;
        }
        const QByteArray chunk(256 * 1024, 'x');
        sent += s->write(chunk);
    }
    QTcpServer m_server;
};

QByteArray image()
{
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Makes a valid board, or one whose stated length is off by lengthError. The marker follows
// directly after the image, so the replacement starts at the payload size: with a payload of 90
// bytes and an error of 1, "GVADVERT|90|" becomes "GVADVERT|91|" while the image stays intact.
QByteArray board(const QString& address = QString(), int lengthError = 0)
{
    const QByteArray payload = image();
    QByteArray b = GVAdvertiser::makeBoard(payload, address);
    if (lengthError) {
        const QByteArray right = "GVADVERT|" + QByteArray::number(payload.size()) + "|";
        const QByteArray wrong = "GVADVERT|" + QByteArray::number(payload.size() + lengthError) + "|";
        b.replace(payload.size(), right.size(), wrong);
    }
    return b;
}

// Replaces an existing file. A failed QVERIFY leaves just this helper, not the calling test,
// though the test is still marked as failed.
void put(const QString& file, const QByteArray& data)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Looks at the adverts folder itself and not below it, so the installed boards in static do not
// appear. The result is sorted by name.
QStringList downloaded()
{
    return QDir("adverts").entryList(QStringList() << "*.adv", QDir::Files, QDir::Name);
}
} // namespace

class tst_GVAdvertiser : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void rotation_data();
    void rotation();
    void clickAddress_data();
    void clickAddress();
    void downloadKeepsExactlyTheListedBoards();
    void failedDownloadDeletesNothing_data();
    void failedDownloadDeletesNothing();
    void noServerNoRequest();
    void oversizedBoardStopsAtCap_data();
    void oversizedBoardStopsAtCap();
};

void tst_GVAdvertiser::init()
{
    // A stored address would make a newly constructed advertiser contact a server, which the
    // rotation and click tests do not expect.
    GVSettings::removeEntry("SETTINGS:ADVERT_SERVER");
}

void tst_GVAdvertiser::rotation_data()
{
    QTest::addColumn<QList<int>>("valid");
    QTest::addColumn<QList<int>>("invalid");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("installed only") << QList<int>() << QList<int>()
                                    << QStringList{"static/1", "static/2", "static/1", "static/2"};
    QTest::newRow("downloaded 1 2 5")
        << QList<int>{1, 2, 5} << QList<int>()
        << QStringList{"static/1", "1", "2", "5", "static/2", "static/1", "1"};
    // Board 2 states a length one byte too large, so the rotation goes from 1 straight to 3.
    QTest::newRow("wrong length skipped") << QList<int>{1, 3} << QList<int>{2}
                                          << QStringList{"static/1", "1", "3", "static/2", "static/1"};
    // A lone board 100 shows that the search goes on across 99 missing numbers.
    QTest::newRow("last board") << QList<int>{100} << QList<int>()
                                << QStringList{"static/1", "100", "static/2", "static/1", "100"};
}

void tst_GVAdvertiser::rotation()
{
    QFETCH(QList<int>, valid);
    QFETCH(QList<int>, invalid);
    QFETCH(QStringList, shown);
    ShellTree tree;
    for (int n : valid)
        put(QStringLiteral("adverts/%1.adv").arg(n), board());
    // An error of 1 gives a file that exists and holds a proper image but must still be refused.
    for (int n : invalid)
        put(QStringLiteral("adverts/%1.adv").arg(n), board(QString(), 1));
    GVAdvertiser adv;
    GVXLinkLabel label;
    QStringList got;
    for (int i = 0; i < shown.size(); ++i) {
        adv.showAdvert(&label);
        // Drops the leading "adverts/" (8 characters) and the ".adv" ending, so
        // "adverts/static/1.adv" becomes "static/1" as written in the data rows.
        got << adv.lastShown().mid(8).chopped(4);
    }
    QCOMPARE(got, shown);
    QVERIFY(label.movie() || !label.pixmap().isNull());
}

void tst_GVAdvertiser::clickAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("address") << "http://127.0.0.1/oferta";
    QTest::newRow("marker and length only") << "";
}

void tst_GVAdvertiser::clickAddress()
{
    QFETCH(QString, address);
    ShellTree tree;
    put("adverts/1.adv", board(address));
    GVAdvertiser adv;
    GVXLinkLabel label;
    // Gives the label an old address, so the row with an empty address shows that showing a board
    // clears it.
    label.setUrl("stale");
    adv.showAdvert(&label); // installed board 1
    adv.showAdvert(&label); // downloaded board 1
    QCOMPARE(adv.lastShown(), QString("adverts/1.adv"));
    QCOMPARE(label.getUrl(), address);
}

void tst_GVAdvertiser::downloadKeepsExactlyTheListedBoards()
{
    ShellTree tree;
    TinyHttpServer server;
    QVERIFY(server.start());
    const QByteArray b1 = board("http://127.0.0.1/1");
    const QByteArray b3 = board("http://127.0.0.1/3");
    put("adverts/1.adv", b1);
    // Present on disk but missing from the list, so this board has to be gone after the download.
    put("adverts/7.adv", board());
    // Entries have the form name|size and end with '#'. The doubled '#' makes an empty entry, and
    // the last three names point outside the folder or into a subfolder, so they must be neither
    // requested nor written.
    server.pages["/adv/adv.dat"] = "1.adv|" + QByteArray::number(b1.size()) + "#3.adv|" + QByteArray::number(b3.size())
                                   + "##../escape.adv|10#sub/x.adv|10#/tmp/abs.adv|10#";
    server.pages["/adv/3.adv"] = b3;
    // A valid board waits at this path, so a client that asked for it literally would receive real
    // data and not a 404.
    server.pages["/adv/../escape.adv"] = board();
    GVSettings::writeEntry("SETTINGS:ADVERT_SERVER", server.base());

    GVAdvertiser adv;
    // The spy is attached after construction, so the test counts on the signal arriving from the
    // event loop that wait() runs.
    QSignalSpy done(&adv, &GVAdvertiser::downloadFinished);
    QVERIFY(done.wait(10000));
    QCOMPARE(downloaded(), (QStringList{"1.adv", "3.adv"}));
    QFile f3("adverts/3.adv");
    QVERIFY(f3.open(QIODevice::ReadOnly));
    QCOMPARE(f3.readAll(), b3);
    QVERIFY(!QFile::exists("escape.adv"));
    QVERIFY(!QFile::exists("adverts/sub/x.adv"));
    QVERIFY(QFile::exists("adverts/static/1.adv"));
    QVERIFY(QFile::exists("adverts/static/2.adv"));
    // A board already present with the listed size is not fetched again.
    QCOMPARE(server.requested, (QStringList{"/adv/adv.dat", "/adv/3.adv"}));
}

void tst_GVAdvertiser::failedDownloadDeletesNothing_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("list missing") << true;
    QTest::newRow("server down") << false;
}

void tst_GVAdvertiser::failedDownloadDeletesNothing()
{
    QFETCH(bool, serverUp);
    ShellTree tree;
    put("adverts/1.adv", board());
    put("adverts/2.adv", board());
    QString base;
    TinyHttpServer server;
    if (serverUp) {
        // This server has no pages, so the list request gets a 404. Both rows must end with
        // downloadFinished and leave the existing boards alone.
        QVERIFY(server.start());
        base = server.base();
    } else {
        // Nobody listens on port 1 of this machine; a port just let go could be another test's by now.
        base = QStringLiteral("http://127.0.0.1:1/adv/");
    }
    GVSettings::writeEntry("SETTINGS:ADVERT_SERVER", base);
    GVAdvertiser adv;
    QSignalSpy done(&adv, &GVAdvertiser::downloadFinished);
    QVERIFY(done.wait(10000));
    QCOMPARE(downloaded(), (QStringList{"1.adv", "2.adv"}));
}

void tst_GVAdvertiser::noServerNoRequest()
{
    ShellTree tree;
    put("adverts/4.adv", board());
    GVAdvertiser adv;
    // init() removed the address, so nothing may be pending right after construction, and the
    // board on disk stays.
    QVERIFY(!adv.downloadPending());
    QCOMPARE(downloaded(), QStringList{"4.adv"});
}

void tst_GVAdvertiser::oversizedBoardStopsAtCap_data()
{
    QTest::addColumn<bool>("announceLength");
    QTest::newRow("length announced") << true;
    QTest::newRow("length unknown") << false;
}

void tst_GVAdvertiser::oversizedBoardStopsAtCap()
{
    QFETCH(bool, announceLength);
    ShellTree tree;
    StreamingHttpServer server;
    QVERIFY(server.start());
    server.announceLength = announceLength;
    // The list announces the full 256 MiB too, so list and board agree and the size alone is the
    // reason to refuse it.
    server.list = "big.adv|" + QByteArray::number(StreamingHttpServer::Total) + "#";
    GVSettings::writeEntry("SETTINGS:ADVERT_SERVER", server.base());
    GVAdvertiser adv;
    QSignalSpy done(&adv, &GVAdvertiser::downloadFinished);
    QVERIFY(done.wait(60000));
    // No partly received file may remain under a board name.
    QVERIFY(downloaded().isEmpty());
    // Reading stopped near the 8 MB cap: socket buffers hold a few MB more at most.
    QVERIFY2(server.sent < 64LL * 1024 * 1024, qPrintable(QString::number(server.sent)));
}

GV_TEST_MAIN(tst_GVAdvertiser)
#include "tst_gvadvertiser.moc"
