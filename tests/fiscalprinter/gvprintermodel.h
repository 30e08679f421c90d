#ifndef GVPRINTERMODEL_H
#define GVPRINTERMODEL_H

#include <QByteArray>
#include <QList>
#include <QStringList>

// A fiscal receipt printer as far as the driver sees it: takes the bytes the host sends and
// gives back the printer's answers. Checks frames and check values, keeps the transaction, the
// VAT rates and the receipt number, refuses what a printer refuses with its error number.
class GVPrinterModel
{
public:
    struct Receipt {
        QList<QByteArray> lines;    // line bodies as received
        double total = 0;
    };

    // Answer bytes (possibly none) for the bytes that came in.
    QByteArray feed(const QByteArray& bytes);

    // What arrived, in order: "DLE", "ENQ" or the frame body without its check value.
    QList<QByteArray> received;
    // Frames exactly as they came, ESC 'P' to ESC '\'.
    QList<QByteArray> frames;
    QList<Receipt> printed;

    unsigned char status = 0x04;        // online, paper, mechanism fine
    QStringList vatFields = {"22.00", "7.00", "0.00", "3.00", "100.00", "101.00", "101.00"};
    int receiptNumber = 41;
    QByteArray symbol = "ABC12345678";
    bool silent = false;
    QByteArray silentAfter;             // falls silent once a command beginning so has come
    int silentReplies = 0;              // then withholds so many answers and speaks again; 0: for good
    bool silentLosesCommand = false;    // the command that silenced it is lost, not carried out
    bool transactionOpen = false;
    bool lastOk = true;
    int lastError = 0;

private:
    void command(const QByteArray& frame);
    QByteArray answerFor(const QByteArray& body);
    QByteArray refuse(int error);
    bool knownSymbol(const QByteArray& symbol) const;
    // Whether the printer answers now; a withheld answer counts towards speaking again.
    bool speaks();

    QByteArray m_frame;
    bool m_inFrame = false;
    QByteArray m_answer;
    Receipt m_current;
    int m_withheld = 0;
};

#endif // GVPRINTERMODEL_H
