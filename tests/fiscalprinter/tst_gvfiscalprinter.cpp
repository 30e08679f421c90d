/*
 * Runs the fiscal printer driver against GVPrinterModel over an in-memory port and checks both
 * ends: the commands the model received, in order, and the message boxes the user would see. A
 * Fixture connects driver, port and model, opens the port and sets the VAT map, then clears the
 * model's log so that a test sees just its own traffic. Failures are provoked by settings on the
 * model or the port, or by a receipt whose sums do not add up. One test needs a process that dies
 * and therefore runs the test program again as a child.
 */
#include "gvfiscalprinter.h"
#include "gvfiscalprinterportfactory.h"
#include "gvfiscalprinterportposix.h"
#include "gvmazovia.h"
#include "gvmessagebox.h"
#include "gvprintermodel.h"
#include "gvscriptedport.h"
#include "gvtestenv.h"

#include <QProcess>
#include <QTextCodec>

// Receipt printing of the driver against an in-memory printer.
class tst_GVFiscalPrinter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void receiptExchangesInOrder_data();
    void receiptExchangesInOrder();
    void emptyReceiptSendsNothing();
    void unservedTypePrintsNothing();
    void discountKinds_data();
    void discountKinds();
    void longNameAndUnknownRate();
    void failures_data();
    void failures();
    void openTransactionIsCancelledFirst();
    void portSettings_data();
    void portSettings();
    void portNumberStaysZero();
    void unservedTypeEndsProgram();

private:
    // Member order matters: printer is built from port, and model is declared first so that it is
    // destroyed last, while the port still points to it.
    struct Fixture
    {
        GVPrinterModel model;
        GVScriptedPort* port = new GVScriptedPort;
        GVFiscalPrinter printer {port};
        explicit Fixture(_GVFiscalPrinterType type = FP_POSNET)
        {
            port->model = &model;
            printer.setPrinterType(type);
            printer.openPort();
            printer.setVatMap();
            // Drops what the set-up exchanged. The port's own writes stay, so a test that looks at
            // them has to clear them first.
            model.received.clear();
            model.frames.clear();
        }
    };
    static GVFiscalReceipt sampleReceipt();
};

// The amounts agree as the model demands: 2 * 2.50 = 5.00, 1 * 20.00 - 2.00 = 18.00 and 3 * 3.10 =
// 9.30, together 32.30. The rates 7%, 22% and ZW go out as B, A and E, the positions of 7.00,
// 22.00 and 100.00 in the model's vatFields.
GVFiscalReceipt tst_GVFiscalPrinter::sampleReceipt()
{
    GVFiscalReceipt r;
    r.addFiscalReceiptLine(FR_LINE_ITEM, 2, QStringLiteral("Mąka"), 0, 2.5, 0, 5, 0, 0, QStringLiteral("7%"),
                           FR_DISCOUNT_NONE, 0, 0);
    r.addFiscalReceiptLine(FR_LINE_ITEM, 1, QStringLiteral("Żółty ser"), 0, 20, 0, 18, 0, 0, QStringLiteral("22%"),
                           FR_DISCOUNT_AMOUNT, 2, 2);
    r.addFiscalReceiptLine(FR_LINE_ITEM, 3, QStringLiteral("Chleb"), 0, 3.1, 0, 9.3, 0, 0, QStringLiteral("ZW"),
                           FR_DISCOUNT_NONE, 0, 0);
    r.setTotalAmount(32.3);
    return r;
}

void tst_GVFiscalPrinter::init()
{
    // QtTest calls init before each test and each data row; message history and queued answers are
    // static and would otherwise carry over.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_GVFiscalPrinter::receiptExchangesInOrder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QByteArray>>("expected");
    // Header, lines and close are each followed by an ENQ that asks for the result. Names arrive
    // in the Mazovia code page, so the ą of Mąka is byte 0x86. The second line starts with 2;1 for
    // its amount discount and ends with the 2.00 taken off.
    const QList<QByteArray> lines {"ENQ", "1;0$l" "M\x86ka\r2.00\rB/2.50/5.00/0.00/",
                                   "ENQ", "2;1$l" "\xa1\xa2\x92ty ser\r1.00\rA/20.00/18.00/2.00/",
                                   "ENQ", "3;0$l" "Chleb\r3.00\rE/3.10/9.30/0.00/",
                                   "ENQ", "1;0$eOOO\r32.30/32.30/", "ENQ", "#s"};
    // The two types differ in the opening command, $h0 against 0$h, and POSNET ends with one more
    // 23#s.
    QTest::newRow("POSNET") << int(FP_POSNET)
                            << (QList<QByteArray>{"23#s", "DLE", "ENQ", "$h0"} + lines + QList<QByteArray>{"23#s"});
    QTest::newRow("OPTIMUS") << int(FP_OPTIMUS) << (QList<QByteArray>{"23#s", "DLE", "ENQ", "0$h"} + lines);
}

void tst_GVFiscalPrinter::receiptExchangesInOrder()
{
    QFETCH(int, type);
    QFETCH(QList<QByteArray>, expected);
    Fixture f{_GVFiscalPrinterType(type)};
    GVFiscalReceipt receipt = sampleReceipt();
    QVERIFY(f.printer.printFiscalReceipt(receipt));
    QCOMPARE(f.model.received, expected);
    QCOMPARE(f.model.printed.size(), 1);
    QCOMPARE(f.model.receiptNumber, 42);
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(receipt.getFiscalReceiptLineCount(), 3);
}

// Printing succeeds without opening a transaction; the 23#s query for rates and receipt number
// still goes out twice.
void tst_GVFiscalPrinter::emptyReceiptSendsNothing()
{
    Fixture f;
    QVERIFY(f.printer.printFiscalReceipt(GVFiscalReceipt()));
    QCOMPARE(f.model.received, (QList<QByteArray>{"23#s", "23#s"}));
}

void tst_GVFiscalPrinter::unservedTypePrintsNothing()
{
    Fixture f;
    f.port->writes.clear();
    f.printer.setPrinterType(_GVFiscalPrinterType(1));
    QVERIFY(!f.printer.printFiscalReceipt(sampleReceipt()));
    QVERIFY(!f.printer.setVatMap());
    QCOMPARE(f.printer.getFiscalReceiptNumber(), 0);
    QVERIFY(f.port->writes.isEmpty());
}

void tst_GVFiscalPrinter::discountKinds_data()
{
    QTest::addColumn<int>("discountType");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("none") << int(FR_DISCOUNT_NONE) << QByteArray("1;0$l");
    QTest::newRow("type 1 as kind 2") << int(FR_DISCOUNT_PERCENT) << QByteArray("1;2$l");
    QTest::newRow("type 2 as kind 1") << int(FR_DISCOUNT_AMOUNT) << QByteArray("1;1$l");
}

void tst_GVFiscalPrinter::discountKinds()
{
    QFETCH(int, discountType);
    QFETCH(QByteArray, sent);
    Fixture f;
    GVFiscalReceipt r;
    // The model needs 1 * 2.00 - 0.20 = 1.80 to hold, or it refuses the line with 20 and printing
    // fails.
    r.addFiscalReceiptLine(FR_LINE_ITEM, 1, QStringLiteral("Woda"), 0, 2, 0, 1.8, 0, 0, QStringLiteral("22%"),
                           _GVFiscalReceiptDiscountType(discountType), 10, 0.2);
    r.setTotalAmount(1.8);
    QVERIFY(f.printer.printFiscalReceipt(r));
    // Index 5 is the first line: 23#s, DLE, ENQ, $h0 and ENQ come before it.
    QVERIFY(f.model.received.at(5).startsWith(sent));
}

void tst_GVFiscalPrinter::longNameAndUnknownRate()
{
    Fixture f;
    GVFiscalReceipt r;
    const QString name = QStringLiteral("Śledź w oleju, słoik 250 g, promocja tygodnia");   // 45 characters
    QCOMPARE(name.size(), 45);
    r.addFiscalReceiptLine(FR_LINE_ITEM, 1, name, 0, 4, 0, 4, 0, 0, QStringLiteral("5%"), FR_DISCOUNT_NONE, 0, 0);
    r.setTotalAmount(4);
    GVMessageBox::enqueueAnswer(QStringLiteral("OK"));
    QVERIFY(!f.printer.printFiscalReceipt(r));
    const QByteArray line = f.model.received.at(5);
    // The expected name is cut to 39 characters in ISO 8859-2, where one character is one byte,
    // and only then converted to Mazovia.
    const QByteArray expectedName = QTextCodec::codecForName("ISO-8859-2")->fromUnicode(name).left(39);
    // No symbol stands before the first slash, because 5% matches none of the model's rates;
    // knownSymbol then rejects the empty text, which gives error 18.
    QCOMPARE(line, "1;0$l" + GVMazovia::fromIso88592(expectedName) + "\r1.00\r/4.00/4.00/0.00/");
    // The printer has no rate of 5%: it refuses the line and the receipt is cancelled.
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Błą pola 'PTU'. (18)"));
    // The literal is split because \xa1D would be read as one hex escape.
    QVERIFY(f.model.received.contains("0$eB\xa3\xa1" "D L2\r\r"));
    QVERIFY(!f.model.transactionOpen);
}

void tst_GVFiscalPrinter::failures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cancel");
    const QString uwaga = QStringLiteral("Uwaga");
    const QString lineText = QStringLiteral("Błąd przy drukowaniu lini pragonu");
    const QByteArray l1("0$eB\xa3\xa1" "D L1\r\r");
    QTest::newRow("line not written") << int(FP_POSNET) << "write" << uwaga << lineText << l1;
    QTest::newRow("silent after a line") << int(FP_OPTIMUS) << "silent" << uwaga << lineText << QByteArray();
    QTest::newRow("silent from the start") << int(FP_POSNET) << "dead" << uwaga
                                           << QStringLiteral("Drukarka fiskalna nie odpowiada. Sprawdź, czy jest włączona i podłączona.")
                                           << QByteArray();
    QTest::newRow("line value refused") << int(FP_POSNET) << "value" << QStringLiteral("Błąd")
                                        << QStringLiteral("Błąd pola 'BRUTTO'. (20)") << QByteArray("0$eB\xa3\xa1" "D L2\r\r");
    // A close that did not go through leaves no open transaction behind; one the printer cannot
    // account for is left to the user to check.
    const QByteArray end("0$eB\xa3\xa1" "D END\r\r");
    QTest::newRow("total refused") << int(FP_OPTIMUS) << "total" << QStringLiteral("Błąd")
                                   << QStringLiteral("Błąd kwoty TOTAL. (27)") << end;
    QTest::newRow("end not written") << int(FP_POSNET) << "end" << uwaga
                                     << QStringLiteral("Paragon nie został wydrukowany.") << end;
    QTest::newRow("silent after the end") << int(FP_OPTIMUS) << "silent end" << uwaga
                                          << QStringLiteral("Drukarka nie potwierdziła zamknięcia paragonu: stan "
                                                            "paragonu nieznany. Sprawdź na drukarce, czy paragon "
                                                            "został wydrukowany, zanim wydrukujesz go ponownie.")
                                          << QByteArray();
    QTest::newRow("paper out") << int(FP_OPTIMUS) << "paper" << QStringLiteral("Błąd")
                               << QStringLiteral("Wyłączony tryb transakcji. (21)") << QByteArray();
}

void tst_GVFiscalPrinter::failures()
{
    QFETCH(int, type);
    QFETCH(QString, failure);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QByteArray, cancel);
    Fixture f{_GVFiscalPrinterType(type)};
    GVFiscalReceipt receipt = sampleReceipt();
    if (failure == QLatin1String("write")) {
        f.port->failWritesContaining = "2;1$l";
    } else if (failure == QLatin1String("silent")) {
        f.model.silentAfter = "2;";
    } else if (failure == QLatin1String("dead")) {
        f.model.silent = true;
    } else if (failure == QLatin1String("value")) {
        // The product 3 * 3.10 is 9.30, so a line value of 9.00 is refused with 20.
        receipt.deleteFiscalReceiptLine(3);
        receipt.addFiscalReceiptLine(FR_LINE_ITEM, 3, QStringLiteral("Chleb"), 0, 3.1, 0, 9.0, 0, 0,
                                     QStringLiteral("ZW"), FR_DISCOUNT_NONE, 0, 0);
    } else if (failure == QLatin1String("total")) {
        receipt.setTotalAmount(30);
    } else if (failure == QLatin1String("end")) {
        // The port reports 0 bytes written and the model never gets the close, so its transaction
        // is still open for the cancel.
        f.port->failWritesContaining = "1;0$e";
    } else if (failure == QLatin1String("silent end")) {
        f.model.silentAfter = "1;0$e";
    } else if (failure == QLatin1String("paper")) {
        f.model.status = 0x06;
    }
    QVERIFY(!f.printer.printFiscalReceipt(receipt));
    // In the silent end row the model did print: silentLosesCommand is false, so the close was
    // carried out and just the answers are missing.
    if (failure != QLatin1String("silent end"))
        QVERIFY(f.model.printed.isEmpty());
    if (caption.isEmpty()) {
        QVERIFY(GVMessageBox::history().isEmpty());
    } else {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, caption);
        QCOMPARE(GVMessageBox::last().text, text);
    }
    if (!cancel.isEmpty()) {
        QVERIFY(f.model.received.contains(cancel));
        QVERIFY(!f.model.transactionOpen);
    }
    // Only the printer that fell silent after the closing frame ever got it.
    QCOMPARE(f.model.received.contains("1;0$eOOO\r32.30/32.30/"), failure == QLatin1String("silent end"));
}

void tst_GVFiscalPrinter::openTransactionIsCancelledFirst()
{
    Fixture f;
    // ENQ now answers 0x04 | 0x02 = 0x06. Without the cancel the model would refuse $h0 with error
    // 95.
    f.model.transactionOpen = true;
    QVERIFY(f.printer.printFiscalReceipt(sampleReceipt()));
    QCOMPARE(f.model.received.mid(0, 7),
             (QList<QByteArray>{"23#s", "DLE", "ENQ", "DLE", "0$eSYSTEM\rTRANSACTION IN PROGRESS\r", "ENQ", "$h0"}));
    QCOMPARE(f.model.printed.size(), 1);
}

void tst_GVFiscalPrinter::portSettings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("POSNET") << int(FP_POSNET) << true << 2400 << 8 << 1;
    QTest::newRow("OPTIMUS") << int(FP_OPTIMUS) << false << 19200 << 7 << 2;
}

// Starts from a record that differs from the POSNET values. For POSNET setPortSettings overwrites
// it but keeps port number 3; for OPTIMUS it returns false and the record stays as given.
void tst_GVFiscalPrinter::portSettings()
{
    QFETCH(int, type);
    QFETCH(bool, result);
    QFETCH(int, baudRate);
    QFETCH(int, byteSize);
    QFETCH(int, stopBits);
    GVFiscalPrinter printer(new GVScriptedPort);
    GVFiscalPrinterPortSettings s;
    s.serialPortNumber = 3;
    s.baudRate = 19200;
    s.byteSize = 7;
    s.stopBits = 2;
    s.abortOnError = 1;
    printer.setPortSettingsRecord(s);
    printer.setPrinterType(_GVFiscalPrinterType(type));
    QCOMPARE(printer.setPortSettings(), result);
    const GVFiscalPrinterPortSettings got = printer.getPortSettingsRecord();
    QCOMPARE(int(got.baudRate), baudRate);
    QCOMPARE(int(got.byteSize), byteSize);
    QCOMPARE(int(got.stopBits), stopBits);
    QCOMPARE(int(got.parity), 0);
    QCOMPARE(int(got.serialPortNumber), 3);
    QCOMPARE(int(got.abortOnError), result ? 0 : 1);
}

void tst_GVFiscalPrinter::portNumberStaysZero()
{
    GVScriptedPort* port = new GVScriptedPort;
    GVFiscalPrinter printer(port);
    GVFiscalPrinterPortSettings s;
    // The record asks for port 4, yet getPortNumber is expected to give 0 even with the port open.
    s.serialPortNumber = 4;
    printer.setPortSettingsRecord(s);
    QVERIFY(printer.openPort());
    QCOMPARE(printer.getPortNumber(), 0);
    QVERIFY(printer.closePort());
    QVERIFY(!printer.closePort());

    // The driver's own port is the platform's serial port, closed until opened.
    GVFiscalPrinter standard;
    QVERIFY(!standard.flush());
    QVERIFY(!standard.purge());
    QVERIFY(!standard.closePort());
}

// The parent starts this same test in a child with the variable set; the child takes the first
// branch and is expected to die in getPrinterStatus. Should it survive, it returns normally and
// the parent's CrashExit check fails.
void tst_GVFiscalPrinter::unservedTypeEndsProgram()
{
    if (qEnvironmentVariableIsSet("GV_FISCAL_FATAL_CHILD")) {
        GVFiscalPrinter printer(new GVScriptedPort);
        printer.setPrinterType(_GVFiscalPrinterType(1));
        printer.getPrinterStatus();
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GV_FISCAL_FATAL_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Merged so that the message is found whether it went to standard output or standard error.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The option keeps QtTest's own crash handler out of the way, so the child's death reaches the
    // parent as a crash.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-nocrashhandler"), QStringLiteral("unservedTypeEndsProgram")});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QByteArray output = child.readAll();
    QVERIFY2(output.contains("*** fiscalprinter/gvfiscalprinter,") && output.contains(": Not implemented."),
             output.constData());
}

GV_TEST_MAIN(tst_GVFiscalPrinter)
#include "tst_gvfiscalprinter.moc"
