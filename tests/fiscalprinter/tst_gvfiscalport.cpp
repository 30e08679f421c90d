/*
 * Exercises the POSIX serial port against a pseudo-terminal, so real termios and poll behaviour is
 * tested without hardware. openOn points a COM number at the slave device through the settings;
 * the test then opens the port and watches from the other end, line flags through the fixture's
 * slave descriptor and data through the master. The printer thread is not started here, so the
 * port reads just what a test wrote to the master. The last tests cover the stand-by port, the
 * factory and the mapping from COM number to device path.
 */
#include "gvfiscalprinterportfactory.h"
#include "gvfiscalprinterportmac.h"
#include "gvfiscalprinterportposix.h"
#include "gvptyprinter.h"
#include "gvsettings.h"
#include "gvtestenv.h"

#include <QTimer>

#include <QElapsedTimer>
#include <poll.h>
#include <termios.h>
#include <memory>

// QtTest passes the structure through a data column, which needs a registered metatype.
Q_DECLARE_METATYPE(GVFiscalPrinterPortTimeouts)

// The serial port on a pseudo-terminal: line parameters, raw transfer, time-outs, exclusivity.
class tst_GVFiscalPort : public QObject
{
    Q_OBJECT
private slots:
    void lineParametersAndRestore();
    void bytesPassUnchanged();
    void readTimeouts_data();
    void readTimeouts();
    void silenceKeepsWindowsPainted();
    void openFailures_data();
    void openFailures();
    void exclusiveWhileOpen();
    void closedPortMovesNothing();
    void hangUpIsAFailure();
    void standByPort();
    void factoryAndDeviceNames();

private:
    // Stores the slave path under the COM number and returns the port still closed; the caller
    // opens it. The settings entry stays behind until another write for the same number replaces
    // it.
    static std::unique_ptr<GVFiscalPrinterPortPosix> openOn(const GVPtyPrinter& pty, int number = 1,
                                                            const GVFiscalPrinterPortTimeouts& t = {})
    {
        GVSettings::writeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM%1").arg(number), pty.slavePath());
        auto port = std::make_unique<GVFiscalPrinterPortPosix>(t);
        port->setSerialPortNumber(number);
        return port;
    }
};

// Puts the line in a state opposite to the one the port needs, then checks that open replaces it
// and close brings it back. The fixture's slave descriptor sees the same terminal settings as the
// port, so it can read them before, during and after.
void tst_GVFiscalPort::lineParametersAndRestore()
{
    GVPtyPrinter pty;
    QVERIFY(pty.isValid());
    termios before {};
    tcgetattr(pty.slaveFd(), &before);
    cfsetispeed(&before, B2400);
    cfsetospeed(&before, B2400);
    before.c_lflag |= ECHO | ICANON;
    before.c_iflag |= IXON | ICRNL;
    before.c_cflag |= CSTOPB;
    tcsetattr(pty.slaveFd(), TCSANOW, &before);

    auto port = openOn(pty);
    // Neither value is to reach the line: the checks below expect 9600 baud and no parity.
    port->setBaudRate(2400);
    port->setParity(2);
    QVERIFY(port->open());
    QVERIFY(port->getPortOpened());
    QCOMPARE(port->portName(), QStringLiteral("COM1"));
    termios line {};
    tcgetattr(pty.slaveFd(), &line);
    QCOMPARE(cfgetospeed(&line), speed_t(B9600));
    QCOMPARE(cfgetispeed(&line), speed_t(B9600));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(line.c_lflag & (ECHO | ICANON | ISIG), tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));

    QVERIFY(port->close());
    QVERIFY(!port->getPortOpened());
    termios after {};
    tcgetattr(pty.slaveFd(), &after);
    QCOMPARE(cfgetospeed(&after), speed_t(B2400));
    QCOMPARE(after.c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
    QCOMPARE(after.c_cflag & CSTOPB, tcflag_t(CSTOPB));
    QVERIFY(!port->close());
}

void tst_GVFiscalPort::bytesPassUnchanged()
{
    GVPtyPrinter pty;
    auto port = openOn(pty);
    QVERIFY(port->open());
    QByteArray all;
    // The 256 values include CR, XON, XOFF and the interrupt character, which a line not in raw
    // mode would alter or swallow.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QCOMPARE(port->write(all.constData(), 256), 256L);
    QVERIFY(port->flush());
    QCOMPARE(pty.readMaster(300).toHex(), all.toHex());

    pty.writeMaster(all);
    QByteArray got(256, '\0');
    QCOMPARE(port->read(got.data(), 256), 256L);
    QCOMPARE(got.toHex(), all.toHex());

    pty.writeMaster("stale");
    // The line shares its input queue with the fixture's descriptor: wait until the bytes are in.
    pollfd p {pty.slaveFd(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 5000), 1);
    QVERIFY(port->purge());
    char c = 0;
    const GVFiscalPrinterPortTimeouts quick {20, 0, 100, 0, 0};
    port->setTimeouts(quick);
    QCOMPARE(port->read(&c, 1), 0L);
}

void tst_GVFiscalPort::readTimeouts_data()
{
    QTest::addColumn<GVFiscalPrinterPortTimeouts>("timeouts");
    QTest::addColumn<int>("want");
    QTest::addColumn<QByteArray>("arriving");
    QTest::addColumn<int>("got");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("belowMs");
    // Bounds leave room for a busy machine: each row tells the ending rules apart by seconds.
    const GVFiscalPrinterPortTimeouts standard;
    // Pause limit 100 ms, total 3000 ms per wanted byte: one byte gets 3 s and four get 12 s, well
    // above the row bounds of 2500 and 6000 ms.
    const GVFiscalPrinterPortTimeouts longTotal {100, 3000, 0, 0, 0};
    QTest::newRow("one byte, silent") << standard << 1 << QByteArray() << 0 << 550 << 5000;
    QTest::newRow("one byte, there") << longTotal << 1 << QByteArray("\x04") << 1 << 0 << 2500;
    QTest::newRow("pause after the first bytes") << longTotal << 4 << QByteArray("ab") << 2 << 90 << 6000;
    // The total is 1024 * 1 + 80 = 1104 ms, so a read that ignored the per-byte part would end too
    // early.
    QTest::newRow("total for many bytes") << GVFiscalPrinterPortTimeouts{20, 1, 80, 0, 0} << 1024 << QByteArray() << 0
                                          << 1000 << 6000;
}

void tst_GVFiscalPort::readTimeouts()
{
    QFETCH(GVFiscalPrinterPortTimeouts, timeouts);
    QFETCH(int, want);
    QFETCH(QByteArray, arriving);
    QFETCH(int, got);
    QFETCH(int, atLeastMs);
    QFETCH(int, belowMs);
    GVPtyPrinter pty;
    auto port = openOn(pty, 1, timeouts);
    QVERIFY(port->open());
    if (!arriving.isEmpty())
        pty.writeMaster(arriving);
    QByteArray buffer(want, '\0');
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(port->read(buffer.data(), static_cast<unsigned long>(want)), long(got));
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms >= atLeastMs && ms < belowMs, qPrintable(QString::number(ms)));
    QCOMPARE(buffer.left(got), arriving.left(got));
}

void tst_GVFiscalPort::silenceKeepsWindowsPainted()
{
    GVPtyPrinter pty;
    auto port = openOn(pty, 1, GVFiscalPrinterPortTimeouts{100, 0, 600, 0, 0});
    QVERIFY(port->open());
    int during = 0;
    QTimer ticker;
    // The 10 ms timer can tick only if read itself runs the event loop, as nothing else does
    // between start and stop. Two ticks in a 600 ms wait are enough, which leaves room for a slow
    // machine.
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&during] { ++during; });
    ticker.start();
    char byte = 0;
    QCOMPARE(port->read(&byte, 1), 0L);
    ticker.stop();
    // The event loop ran while the printer said nothing; the full wait was still kept.
    QVERIFY2(during >= 2, qPrintable(QString::number(during)));
}

void tst_GVFiscalPort::openFailures_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    // An empty device means no settings entry is written; FILE further down is a marker that the
    // test replaces with a file it creates.
    QTest::newRow("COM0 names no port") << 0 << QString();
    QTest::newRow("missing device") << 2 << QStringLiteral("/nonexistent/ttyFISCAL");
    QTest::newRow("plain file") << 3 << QStringLiteral("FILE");
    QTest::newRow("not a terminal") << 4 << QStringLiteral("/dev/null");
}

void tst_GVFiscalPort::openFailures()
{
    QFETCH(int, number);
    QFETCH(QString, device);
    if (device == QLatin1String("FILE")) {
        device = GVTestEnv::tempPath() + QStringLiteral("/not-a-port");
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (!device.isEmpty())
        GVSettings::writeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM%1").arg(number), device);
    GVFiscalPrinterPortPosix port;
    QVERIFY(!port.open(number, FP_POSNET));
    QVERIFY(!port.getPortOpened());
    char c = 'x';
    QCOMPARE(port.write(&c, 1), 0L);
    // The plain file was created empty and must still be so: neither the refused open nor the
    // write may put bytes into it.
    if (device.startsWith(GVTestEnv::tempPath())) {
        QFile file(device);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), qint64(0));
    }
}

// One open port at a time may hold the line, though the holder itself can open it again. Closing
// frees the line, and so does destroying an open port.
void tst_GVFiscalPort::exclusiveWhileOpen()
{
    GVPtyPrinter pty;
    auto first = openOn(pty);
    QVERIFY(first->open());
    QVERIFY(first->open());     // reopening closes first, then takes the line again
    auto second = openOn(pty);
    QVERIFY(!second->open());
    QVERIFY(first->close());
    QVERIFY(second->open());
    first.reset();
    // Destroying an open port releases the line for the next one.
    second.reset();
    auto third = openOn(pty);
    QVERIFY(third->open());
}

// A closed port reports 0 bytes, not the -1 that marks a failure in the hang-up and stand-by
// tests.
void tst_GVFiscalPort::closedPortMovesNothing()
{
    GVFiscalPrinterPortPosix port;
    char buffer[4] = {'a', 'b', 'c', 'd'};
    QCOMPARE(port.write(buffer, 4), 0L);
    QCOMPARE(port.read(buffer, 4), 0L);
    QVERIFY(!port.purge());
    QVERIFY(!port.flush());
    QVERIFY(!port.close());
    QVERIFY(!port.getPortOpened());
}

void tst_GVFiscalPort::hangUpIsAFailure()
{
    GVPtyPrinter pty;
    auto port = openOn(pty);
    QVERIFY(port->open());
    pty.closeMaster();
    char c = 0;
    // The -1 tells a lost line from mere silence, which reads as 0. The port still counts as open
    // afterwards, so the caller has to close it.
    QCOMPARE(port->read(&c, 1), -1L);
    QVERIFY(port->getPortOpened());
    QVERIFY(port->close());
}

// This port refuses to open or transfer, yet it still remembers a baud rate.
void tst_GVFiscalPort::standByPort()
{
    GVFiscalPrinterPortMAC port;
    char buffer[2] = {};
    QVERIFY(!port.open());
    QVERIFY(!port.open(1, FP_OPTIMUS));
    QVERIFY(!port.close());
    QVERIFY(!port.purge());
    QVERIFY(!port.flush());
    QCOMPARE(port.read(buffer, 2), -1L);
    QCOMPARE(port.write(buffer, 2), -1L);
    QVERIFY(port.setBaudRate(9600));
    QCOMPARE(port.getBaudRate(), 9600UL);
}

void tst_GVFiscalPort::factoryAndDeviceNames()
{
    GVFiscalPrinterPort* port = GVFiscalPrinterPortFactory::create();
    QVERIFY(dynamic_cast<GVFiscalPrinterPortPosix*>(port));
    QVERIFY(!port->getPortOpened());
    const GVFiscalPrinterPortSettings zero = port->getSettings();
    // One sum covers eight fields: a new port is expected to start with zeros throughout.
    QCOMPARE(int(zero.serialPortNumber) + int(zero.baudRate) + int(zero.byteSize) + int(zero.parity)
                 + int(zero.stopBits) + int(zero.abortOnError) + int(zero.hwFlowControll) + int(zero.swFlowControll),
             0);
    GVFiscalPrinterPortFactory::destroy(port);
    GVFiscalPrinterPortFactory::destroy(nullptr);

    // The plain file row of openFailures stores an entry for COM3; left in place it would hide the
    // default, which maps COM3 to ttyS2, one lower.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM3"));
    QCOMPARE(GVFiscalPrinterPortPosix::devicePath(3), QStringLiteral("/dev/ttyS2"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM3"), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(GVFiscalPrinterPortPosix::devicePath(3), QStringLiteral("/dev/ttyUSB0"));
}

GV_TEST_MAIN(tst_GVFiscalPort)
#include "tst_gvfiscalport.moc"
