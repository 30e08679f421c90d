#ifndef GVXMAILINGTABLE_H
#define GVXMAILINGTABLE_H

#include "gvmailbulkglobal.h"
#include "gvxtablebase.h"

#include <QList>
#include <QMap>
#include <QString>

// The recipients of one bulk mailing: the e-mail addresses of contractors and of their
// representatives, each with a check box, the result of its sending and whether an earlier
// mailing of the same message already reached it. Ids stand in hidden columns as decimal text.
class GVMAILBULK_EXPORT GVXMailingTable : public GVXTableBase
{
    Q_OBJECT
public:
    enum Column {
        ContractorCol = 0,
        RepresentativeCol = 1,
        AddressCol = 2,
        ToSendCol = 3,
        SentCol = 4,
        DescriptionCol = 5,
        SentBoolCol = 6,
        EmailIdCol = 7,
        RepresentativeEmailIdCol = 8,
        ContractorIdCol = 9,
        RepresentativeIdCol = 10,
        ItemIdCol = 11,
        SentEarlierCol = 12,
        SentEarlierBoolCol = 13,
        ColumnCount = 14
    };

    explicit GVXMailingTable(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXMailingTable() override;

    void fill(const QList<int>& contractorIds);
    void addRow(const QString& contractor, const QString& representative, const QString& address, bool toSend,
                bool sent, const QString& description, int addressId, int representativeAddressId, int contractorId,
                int representativeId);

    void setSent(int row, bool sent);
    bool isSent(int row) const;
    void setSentEarlier(int row, bool sentEarlier);
    bool isSentEarlier(int row) const;
    void setSentEarlierAll(bool sentEarlier);
    void setToSend(int row, bool toSend);
    bool isToSend(int row) const;
    void setToSendAll(bool toSend);
    int itemId(int row) const;
    void setItemId(int row, int id);
    int contractorId(int row) const;
    int representativeId(int row) const;
    // Shows a row's progress in the "Wyslane" column without changing its sent flag.
    void setProgressText(int row, const QString& text);
    // Check boxes stay settable by markAll/unMarkAll only.
    void lockRows();

    // Stores every checked row as a recipient of the mailing; false when a row was not stored.
    bool saveRows(int mailingId);
    // Writes the row's sent flag and check box into its stored recipient record.
    bool updateRow(int row);
    // Row to address of every checked row.
    QMap<int, QString> addressesToSend() const;
    // Unchecks every row with exactly this address and marks it as reached earlier.
    void markSentEarlier(const QString& address);

private:
    void setCell(int row, int col, const QString& text);
    int intCell(int row, int col) const;
    QTableWidgetItem* checkItem(int row) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXMAILINGTABLE_H
