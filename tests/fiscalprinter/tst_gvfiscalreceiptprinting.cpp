/*
 * Prints one fixed receipt through the fiscal printer driver and checks both ends of the line:
 * what the driver returns and shows in message boxes, and which frames the simulated printer
 * received and what it printed. Each test prepares the printer model, starts the pseudo-terminal,
 * writes its slave path into the settings entry of a COM port and only then opens that port
 * through the driver. One test covers a normal receipt, one covers refusals and silence while
 * printing, and one covers silence at the closing frame. The message box history is shared by them
 * all and is emptied before each data row.
 */
#include "gvfiscalprinter.h"
#include "gvfiscalprinterportposix.h"
#include "gvmessagebox.h"
#include "gvptyprinter.h"
#include "gvsettings.h"
#include "gvtestenv.h"

// A receipt printed through the real serial port: the driver on the slave side of a
// pseudo-terminal, a simulated printer answering on the master side in its own thread.
class tst_GVFiscalReceiptPrinting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void printsReceipt_data();
    void printsReceipt();
    void failures_data();
    void failures();
    void closeNotConfirmed_data();
    void closeNotConfirmed();

private:
    static GVFiscalReceipt receipt();
};

// The box history and scripted answers are static, so boxes left by one row would spoil the next
// row's checks for an empty history or exactly one box.
void tst_GVFiscalReceiptPrinting::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

// The amounts have to agree with each other, because checkFiscalReceipt() must accept the receipt
// and the printer compares the total. The lines give 6.98 + 22.50 + 15.95 + 39.99 = 85.42, and the
// second one is 25.00 less 10%, which is 2.50. The names carry Polish letters and a slash so that
// their conversion for the printer is tested too.
GVFiscalReceipt tst_GVFiscalReceiptPrinting::receipt()
{
    GVFiscalReceipt r;
    r.addFiscalReceiptLine(FR_LINE_ITEM, 2, QStringLiteral("Mąka pszenna"), 0, 3.49, 0, 6.98, 0, 0,
                           QStringLiteral("7%"), FR_DISCOUNT_NONE, 0, 0);
    r.addFiscalReceiptLine(FR_LINE_ITEM, 1, QStringLiteral("Kawa ziarnista 1/2 kg"), 0, 25, 0, 22.5, 0, 0,
                           QStringLiteral("22%"), FR_DISCOUNT_PERCENT, 10, 2.5);
    r.addFiscalReceiptLine(FR_LINE_ITEM, 0.5, QStringLiteral("Ser żółty"), 0, 31.9, 0, 15.95, 0, 0,
                           QStringLiteral("7%"), FR_DISCOUNT_NONE, 0, 0);
    r.addFiscalReceiptLine(FR_LINE_ITEM, 1, QStringLiteral("Książka"), 0, 39.99, 0, 39.99, 0, 0,
                           QStringLiteral("ZW"), FR_DISCOUNT_NONE, 0, 0);
    // The line discount counts once more in the receipt's own discount, so the receipt checks out.
    r.setDiscountAmount(2.5);
    r.setTotalAmount(85.42);
    return r;
}

// The two printer types differ here in the frame that opens the transaction and in the requests
// that follow the closing frame. The receipt lines between them are expected to be the same for
// both.
void tst_GVFiscalReceiptPrinting::printsReceipt_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QList<QByteArray>>("tail");
    QTest::newRow("POSNET") << int(FP_POSNET) << QByteArray("$h0") << QList<QByteArray>{"#s", "23#s"};
    QTest::newRow("OPTIMUS") << int(FP_OPTIMUS) << QByteArray("0$h") << QList<QByteArray>{"#s"};
}

void tst_GVFiscalReceiptPrinting::printsReceipt()
{
    QFETCH(int, type);
    QFETCH(QByteArray, start);
    QFETCH(QList<QByteArray>, tail);
    GVPtyPrinter pty;
    QVERIFY(pty.isValid());
    pty.start();
    // The entry name ends in the port number that settings.serialPortNumber gives below, here 2.
    // It has to be written before openPort(), so that the driver opens the pseudo-terminal and not
    // a real device.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM2"), pty.slavePath());

    // Generous waits: a printer that answers is never taken for a silent one on a busy machine.
    GVFiscalPrinter printer(new GVFiscalPrinterPortPosix(GVFiscalPrinterPortTimeouts {150, 0, 5000, 0, 0}));
    QVERIFY(printer.setPrinterType(_GVFiscalPrinterType(type)));
    GVFiscalPrinterPortSettings settings;
    settings.serialPortNumber = 2;
    printer.setPortSettingsRecord(settings);
    printer.setPortSettings();
    QVERIFY(printer.openPort());
    QVERIFY(printer.setPrinterErrorHandling(FP_ERRORS_REPORTED));
    QVERIFY(printer.getPrinterStatus());
    QVERIFY(!printer.getErrorStatus());
    // The rate symbols are taken from the simulated printer here, while the other two tests insert
    // them by hand. The receipt can be printed only with symbols for 22%, 7% and ZW known.
    QVERIFY(printer.setVatMap());
    QCOMPARE(printer.getVatSymbol(QStringLiteral("22%")), QStringLiteral("A"));
    QCOMPARE(printer.getVatSymbol(QStringLiteral("ZW")), QStringLiteral("E"));
    QCOMPARE(printer.getPrinterSymbol(), QStringLiteral("ABC12345678"));
    QCOMPARE(printer.getFiscalReceiptNumber(), 41);
    // The setup above has already sent requests of its own. Emptying the log here makes the
    // comparison below start with the first frame of the receipt.
    pty.withModel([](GVPrinterModel& m) { m.received.clear(); });

    GVFiscalReceipt r = receipt();
    QVERIFY(r.checkFiscalReceipt());
    QVERIFY(printer.printFiscalReceipt(r));
    QVERIFY(GVMessageBox::history().isEmpty());
    // The simulated printer starts at number 41, so one printed receipt gives 42. This call also
    // talks to the printer, so its request belongs to the frames expected below.
    QCOMPARE(printer.getFiscalReceiptNumber(), 42);
    QVERIFY(printer.closePort());

    // A line frame starts with the line's number and then its discount kind: 2 for the 10%
    // discount, 0 for none. Slashes separate the amounts, so the one in "1/2 kg" goes out as a
    // dot. Polish letters become single bytes, such as 0x86 for ą. Quantities and amounts have two
    // decimals, so 0.5 is sent as 0.50.
    QList<QByteArray> expected {"23#s", "DLE", "ENQ", start, "ENQ",
                                "1;0$lM\x86ka pszenna\r2.00\rB/3.49/6.98/0.00/", "ENQ",
                                "2;2$lKawa ziarnista 1.2 kg\r1.00\rA/25.00/22.50/2.50/", "ENQ",
                                "3;0$lSer \xa7\xa2\x92ty\r0.50\rB/31.90/15.95/0.00/", "ENQ",
                                "4;0$lKsi\x86\xa7ka\r1.00\rE/39.99/39.99/0.00/", "ENQ",
                                "1;0$eOOO\r85.42/85.42/", "ENQ"};
    expected += tail;
    expected += QByteArray("23#s");
    // A failed QCOMPARE returns from the lambda alone, not from the test function. Code added
    // after this call would therefore still run after a failure inside it.
    pty.withModel([&](GVPrinterModel& m) {
        QCOMPARE(m.received, expected);
        QCOMPARE(m.printed.size(), 1);
        QCOMPARE(m.printed.first().lines.size(), 4);
        QVERIFY(!m.transactionOpen);
    });
}

// Every row must end in a refused receipt and exactly one box. The rows differ in whether the
// driver can still reach the printer: after silence no cancelling frame is expected, while a
// printer that answered with an error has to be sent one.
void tst_GVFiscalReceiptPrinting::failures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cancel");     // the cancelling frame, empty when none is sent
    const QString lineText = QStringLiteral("Błąd przy drukowaniu lini pragonu");
    QTest::newRow("silent mid-receipt") << int(FP_POSNET) << "silent" << QStringLiteral("Uwaga") << lineText
                                        << QByteArray();
    // A printer silent from the start is named at once, before any receipt frame is sent.
    QTest::newRow("silent printer") << int(FP_OPTIMUS) << "dead" << QStringLiteral("Uwaga")
                                    << QStringLiteral("Drukarka fiskalna nie odpowiada. Sprawdź, czy jest włączona i podłączona.")
                                    << QByteArray();
    // The cancelling frame is written as two literals because a hex escape takes in every hex
    // digit that follows it, and the D after \xa1 is one.
    QTest::newRow("rate the printer lacks") << int(FP_OPTIMUS) << "rate" << QStringLiteral("Błąd")
                                           << QStringLiteral("Błą pola 'PTU'. (18)")
                                           << QByteArray("0$eB\xa3\xa1" "D L2\r\r");
    // A refused close leaves the printer's transaction open unless the driver cancels it.
    QTest::newRow("total does not match") << int(FP_POSNET) << "total" << QStringLiteral("Błąd")
                                         << QStringLiteral("Błąd kwoty TOTAL. (27)")
                                         << QByteArray("0$eB\xa3\xa1" "D END\r\r");
}

void tst_GVFiscalReceiptPrinting::failures()
{
    QFETCH(int, type);
    QFETCH(QString, failure);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QByteArray, cancel);
    GVPtyPrinter pty;
    QVERIFY(pty.isValid());
    // The fault is set before the printer's thread starts, so the first frame already meets it.
    // The "total" case needs nothing here, since its fault lies in the receipt itself.
    pty.withModel([&](GVPrinterModel& m) {
        if (failure == QLatin1String("silent"))
            m.silentAfter = "3;";
        else if (failure == QLatin1String("dead"))
            m.silent = true;
        else if (failure == QLatin1String("rate"))
            m.vatFields[1] = QStringLiteral("101.00");
    });
    pty.start();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM1"), pty.slavePath());

    // Waits short enough for a quick test, long enough for a busy machine.
    auto* port = new GVFiscalPrinterPortPosix(GVFiscalPrinterPortTimeouts {300, 0, 700, 0, 0});
    GVFiscalPrinter printer(port);
    printer.setPrinterType(_GVFiscalPrinterType(type));
    GVFiscalPrinterPortSettings settings;
    settings.serialPortNumber = 1;
    printer.setPortSettingsRecord(settings);
    QVERIFY(printer.openPort());
    // The map is filled by hand, without asking the printer. That lets the "rate" case give the
    // driver a rate the printer does not have, so the refusal comes from the printer while the
    // receipt is being sent.
    printer.insertVatMap(QStringLiteral("A"), QStringLiteral("22%"));
    printer.insertVatMap(QStringLiteral("B"), QStringLiteral("7%"));
    printer.insertVatMap(QStringLiteral("E"), QStringLiteral("ZW"));

    GVFiscalReceipt r = receipt();
    // The lines still add up to 85.42, so the printer finds the mismatch of 0.02 when the receipt
    // is closed.
    if (failure == QLatin1String("total"))
        r.setTotalAmount(85.40);
    QVERIFY(!printer.printFiscalReceipt(r));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, caption);
    QCOMPARE(GVMessageBox::last().text, text);
    pty.withModel([&](GVPrinterModel& m) {
        QVERIFY(m.printed.isEmpty());
        // Both cancelling frames are checked in every row. With an empty cancel both contains()
        // calls give false, so the row then requires that neither frame was sent.
        QCOMPARE(m.received.contains(QByteArray("0$eB\xa3\xa1" "D L2\r\r")), cancel.contains("L2"));
        QCOMPARE(m.received.contains(QByteArray("0$eB\xa3\xa1" "D END\r\r")), cancel.contains("END"));
        if (!cancel.isEmpty())
            QVERIFY(!m.transactionOpen);
    });
}

void tst_GVFiscalReceiptPrinting::closeNotConfirmed_data()
{
    QTest::addColumn<int>("type");
    // How many replies the printer withholds before it answers again. The last row uses 0 for a
    // printer that stays silent.
    QTest::addColumn<int>("silentReplies");
    QTest::addColumn<bool>("closeLost");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("text");          // the one box shown, empty when none
    QTest::addColumn<int>("printed");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("printed, then silent") << int(FP_POSNET) << 1 << false << true << QString() << 1 << false;
    QTest::newRow("printed, then silent (OPTIMUS)") << int(FP_OPTIMUS) << 1 << false << true << QString() << 1
                                                    << false;
    // The closing frame never took effect, so the receipt number is still 41. The driver can tell
    // from this that nothing was printed, and it has to cancel the open transaction.
    QTest::newRow("close lost, then silent") << int(FP_OPTIMUS) << 1 << true << false
                                             << QStringLiteral("Paragon nie został wydrukowany.") << 0 << true;
    // The model did print the receipt, but the driver has no way to find out. It must not report
    // success or a plain failure, and the box asks the user to look at the printer first.
    QTest::newRow("silent for good") << int(FP_POSNET) << 0 << false << false
                                     << QStringLiteral("Drukarka nie potwierdziła zamknięcia paragonu: stan paragonu "
                                                       "nieznany. Sprawdź na drukarce, czy paragon został "
                                                       "wydrukowany, zanim wydrukujesz go ponownie.")
                                     << 1 << false;
}

// Silence after the closing frame: the driver reads the printer's receipt number to learn whether
// the receipt went through, so that a caller never prints it twice nor leaves it open.
void tst_GVFiscalReceiptPrinting::closeNotConfirmed()
{
    QFETCH(int, type);
    QFETCH(int, silentReplies);
    QFETCH(bool, closeLost);
    QFETCH(bool, success);
    QFETCH(QString, text);
    QFETCH(int, printed);
    QFETCH(bool, cancelled);
    GVPtyPrinter pty;
    QVERIFY(pty.isValid());
    pty.withModel([&](GVPrinterModel& m) {
        // This is the start of the closing frame "1;0$eOOO". The cancelling frame starts with
        // "0$e" and no line number, so the two can be told apart.
        m.silentAfter = "1;0$e";
        m.silentReplies = silentReplies;
        m.silentLosesCommand = closeLost;
    });
    pty.start();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FISCAL_PORT_COM1"), pty.slavePath());
    GVFiscalPrinter printer(new GVFiscalPrinterPortPosix(GVFiscalPrinterPortTimeouts {300, 0, 700, 0, 0}));
    printer.setPrinterType(_GVFiscalPrinterType(type));
    GVFiscalPrinterPortSettings settings;
    settings.serialPortNumber = 1;
    printer.setPortSettingsRecord(settings);
    QVERIFY(printer.openPort());
    printer.insertVatMap(QStringLiteral("A"), QStringLiteral("22%"));
    printer.insertVatMap(QStringLiteral("B"), QStringLiteral("7%"));
    printer.insertVatMap(QStringLiteral("E"), QStringLiteral("ZW"));

    QCOMPARE(printer.printFiscalReceipt(receipt()), success);
    if (text.isEmpty()) {
        QVERIFY(GVMessageBox::history().isEmpty());
    } else {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, text);
    }
    pty.withModel([&](GVPrinterModel& m) {
        QCOMPARE(m.printed.size(), printed);
        // The number moves from 41 to 42 only when a receipt was printed, which is the very thing
        // the driver relies on after a lost reply.
        QCOMPARE(m.receiptNumber, 41 + printed);
        QCOMPARE(m.received.contains(QByteArray("0$eB\xa3\xa1" "D END\r\r")), cancelled);
        // This holds in all four rows: the transaction was ended either by the printed receipt or
        // by the cancelling frame.
        QVERIFY(!m.transactionOpen);
    });
}

GV_TEST_MAIN(tst_GVFiscalReceiptPrinting)
#include "tst_gvfiscalreceiptprinting.moc"
