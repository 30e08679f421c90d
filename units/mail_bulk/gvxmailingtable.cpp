/*
 * Builds the recipient list of a mailing from the database, keeps its state in the table's own
 * cells and writes the checked rows back as recipient records. fill() reads the addresses and
 * passes them to addRow(), which sets up the cells that the getters and setters later read by
 * column. The check box decides what addressesToSend() returns and what saveRows() stores.
 * saveRows() has to run before updateRow(), because it gives a row the record id that updateRow()
 * looks up. Sent and sent-earlier states are held twice, as visible text and as a hidden "1" or
 * "0", and the code reads back the hidden one.
 */
#include "gvxmailingtable.h"

#include "gvglobal.h"
#include "gvtool.h"
#include "gvtransactionguard.h"

#include <QHash>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
// Contractor ids bound per statement when the table is filled.
const int FillChunk = 200;

// One address as read by fill(), held until the rows are added in list order. Either addressId or
// representativeAddressId is set and the other stays -1, depending on which of the two queries
// found it.
struct AddressRow
{
    QString contractor;
    QString representative;
    QString address;
    QString description;
    int addressId = -1;
    int representativeAddressId = -1;
    // Stays -2 for a contractor's own address; GVMailingRecorder::storeContact() skips its check
    // of the contractor-representative link for exactly this value.
    int representativeId = -2;
};

// Gives the marks for an IN list, so 3 becomes "?,?,?". The caller must bind exactly as many
// values.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}
} // namespace

struct GVXMailingTable::Private
{
    // Set by lockRows() and read by addRow(), so that rows added after locking also get a check
    // box the user cannot change.
    bool locked = false;
};

GVXMailingTable::GVXMailingTable(QWidget* parent, const char* name)
    : GVXTableBase(parent, name)
    , d(std::make_unique<Private>())
{
    setNumRows(0);
    // The columns must exist before they are labelled or hidden. The labels below are matched by
    // position, so they have to follow the order of the Column enum.
    setNumCols(ColumnCount);
    const QStringList labels = {tr("Kontrahent"),
                                tr("Reprezentant"),
                                tr("Adres mail"),
                                tr("Wyslac"),
                                tr("Wyslane"),
                                tr("Opis"),
                                tr("Wyslane bool"),
                                tr("id_gv_email"),
                                tr("id_gv_representative_email"),
                                tr("id_gv_contractor"),
                                tr("id_gv_representative"),
                                tr("id_gv_mail_mitem"),
                                tr("Wyslane wczesniej"),
                                tr("Wyslane wczesniej bool")};
    setHorizontalHeaderLabels(labels);
    for (int col : {SentBoolCol, EmailIdCol, RepresentativeEmailIdCol, ContractorIdCol, RepresentativeIdCol, ItemIdCol,
                    SentEarlierBoolCol})
        hideColumn(col);
    setColumnWidth(ContractorCol, 170);
    setColumnWidth(RepresentativeCol, 120);
    setColumnWidth(AddressCol, 180);
    setColumnWidth(ToSendCol, 50);
    setColumnWidth(SentCol, 70);
    setColumnWidth(DescriptionCol, 100);
    horizontalHeader()->setStretchLastSection(true);
}

GVXMailingTable::~GVXMailingTable() = default;

// Appends to the rows already present. Ids are made unique for the queries only: a contractor
// listed twice is read once but gets its rows at both places in the list. A contractor without a
// matching address adds no row.
void GVXMailingTable::fill(const QList<int>& contractorIds)
{
    // Two statements per block of contractors, then the rows in the order of the list: each
    // contractor's own addresses first, then those of its representatives.
    QHash<int, QList<AddressRow>> own;
    QHash<int, QList<AddressRow>> agents;
    QList<int> unique;
    for (int id : contractorIds)
        if (!unique.contains(id))
            unique.append(id);
    // With 450 different ids the blocks hold 200, 200 and 50, so the IN list is built anew for
    // each block and is never empty.
    for (int from = 0; from < unique.size(); from += FillChunk) {
        const QList<int> chunk = unique.mid(from, FillChunk);
        const QString in = placeholders(chunk.size());
        QSqlQuery q;
        // arg() replaces %1 alone; the percent signs in '%@%' are no place markers and reach the
        // database as LIKE wildcards, which leave out names without an @.
        q.prepare(QStringLiteral("SELECT M.ID_GV_CONTRACTOR, M.ID, M.NAME, C.NAME FROM GV_EMAIL M "
                                 "JOIN GV_CONTRACTOR C ON C.ID = M.ID_GV_CONTRACTOR "
                                 "WHERE M.ID_GV_CONTRACTOR IN (%1) AND M.NAME LIKE '%@%' ORDER BY M.ID")
                      .arg(in));
        for (int id : chunk)
            q.addBindValue(id);
        // A failed query is traced and yields no rows, so the table is then filled with whatever
        // the other queries returned.
        if (!q.exec())
            GV_TRACE(QStringLiteral("GVXMailingTable::fill: ") + q.lastError().text());
        while (q.next()) {
            AddressRow r;
            r.addressId = q.value(1).toInt();
            r.address = q.value(2).toString();
            r.contractor = q.value(3).toString();
            own[q.value(0).toInt()].append(r);
        }
        QSqlQuery a;
        // COALESCE keeps a missing first or last name from making the whole joined name null, and
        // TRIM removes the space left beside the missing part. The inner joins drop
        // representatives who have no e-mail address.
        a.prepare(QStringLiteral("SELECT A.ID_GV_CONTRACTOR, E.ID, E.NAME, C.NAME, "
                                 "TRIM(COALESCE(R.NAME, '') || ' ' || COALESCE(R.LASTNAME, '')), R.DESCRIPTION, R.ID "
                                 "FROM GV_CONTRACTOR_AGENTS A "
                                 "JOIN GV_CONTRACTOR C ON C.ID = A.ID_GV_CONTRACTOR "
                                 "JOIN GV_REPRESENTATIVE R ON R.ID = A.ID_GV_REPRESENTATIVE "
                                 "JOIN GV_REPRESENTATIVE_EMAIL E ON E.ID_GV_REPRESENTATIVE = R.ID "
                                 "WHERE A.ID_GV_CONTRACTOR IN (%1) AND E.NAME LIKE '%@%' ORDER BY A.ID, E.ID")
                      .arg(in));
        for (int id : chunk)
            a.addBindValue(id);
        if (!a.exec())
            GV_TRACE(QStringLiteral("GVXMailingTable::fill: ") + a.lastError().text());
        while (a.next()) {
            AddressRow r;
            r.representativeAddressId = a.value(1).toInt();
            r.address = a.value(2).toString();
            r.contractor = a.value(3).toString();
            r.representative = a.value(4).toString();
            r.description = a.value(5).toString();
            r.representativeId = a.value(6).toInt();
            agents[a.value(0).toInt()].append(r);
        }
    }
    // Painting is held back while the rows are added and must be switched on again afterwards, or
    // the table would stay unpainted.
    setUpdatesEnabled(false);
    for (int contractor : contractorIds) {
        for (const QHash<int, QList<AddressRow>>* group : {&own, &agents}) {
            for (const AddressRow& r : group->value(contractor))
                addRow(r.contractor, r.representative, r.address, true, false, r.description, r.addressId,
                       r.representativeAddressId, contractor, r.representativeId);
        }
    }
    setUpdatesEnabled(true);
}

void GVXMailingTable::addRow(const QString& contractor, const QString& representative, const QString& address,
                             bool toSend, bool sent, const QString& description, int addressId,
                             int representativeAddressId, int contractorId, int representativeId)
{
    Q_UNUSED(toSend); // a new row is always to be sent
    const int row = numRows();
    // The row has to exist before its cells are set, since an item placed outside the table's
    // range is not taken.
    setNumRows(row + 1);
    setCell(row, ContractorCol, contractor);
    setCell(row, RepresentativeCol, representative);
    setCell(row, AddressCol, address);
    // Made here and not through setCell(), whose items lack the user-checkable flag. checkItem()
    // relies on this item being present in every row.
    auto* check = new QTableWidgetItem(QString());
    check->setFlags(d->locked ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Checked);
    setItem(row, ToSendCol, check);
    setCell(row, DescriptionCol, description);
    setCell(row, EmailIdCol, QString::number(addressId));
    setCell(row, RepresentativeEmailIdCol, QString::number(representativeAddressId));
    setCell(row, ContractorIdCol, QString::number(contractorId));
    setCell(row, RepresentativeIdCol, QString::number(representativeId));
    // Empty until saveRows() assigns an id; itemId() reads that as -1.
    setCell(row, ItemIdCol, QString());
    setSent(row, sent);
    setSentEarlier(row, false);
}

// Reuses the item if there is one, so its flags and other data survive a change of text. A new
// item is given no editable flag, which keeps the user from typing over addresses and ids.
void GVXMailingTable::setCell(int row, int col, const QString& text)
{
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem();
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, col, it);
    }
    it->setText(text);
}

// Text that is no number, including an empty cell, gives -1. A stored -2 comes back as -2, so "no
// representative" stays distinct from "no value".
int GVXMailingTable::intCell(int row, int col) const
{
    bool ok = false;
    const int v = text(row, col).toInt(&ok);
    return ok ? v : -1;
}

QTableWidgetItem* GVXMailingTable::checkItem(int row) const
{
    QTableWidgetItem* it = item(row, ToSendCol);
    if (!it)
        GV_FATAL(QStringLiteral("!item"));
    return it;
}

void GVXMailingTable::setSent(int row, bool sent)
{
    setCell(row, SentCol, sent ? tr("Wyslane") : QString());
    setCell(row, SentBoolCol, sent ? QStringLiteral("1") : QStringLiteral("0"));
}

bool GVXMailingTable::isSent(int row) const
{
    return text(row, SentBoolCol) == QLatin1String("1");
}

// The text lasts until the next setSent(), which overwrites the same cell with the final result or
// clears it.
void GVXMailingTable::setProgressText(int row, const QString& text)
{
    setCell(row, SentCol, text);
}

void GVXMailingTable::setSentEarlier(int row, bool sentEarlier)
{
    setCell(row, SentEarlierCol, sentEarlier ? tr("Wyslane wczesniej") : QString());
    setCell(row, SentEarlierBoolCol, sentEarlier ? QStringLiteral("1") : QStringLiteral("0"));
}

bool GVXMailingTable::isSentEarlier(int row) const
{
    return text(row, SentEarlierBoolCol) == QLatin1String("1");
}

// Check boxes are left as they are: rows unchecked by markSentEarlier() stay unchecked when the
// marks are cleared.
void GVXMailingTable::setSentEarlierAll(bool sentEarlier)
{
    for (int row = 0; row < numRows(); ++row)
        setSentEarlier(row, sentEarlier);
}

void GVXMailingTable::setToSend(int row, bool toSend)
{
    checkItem(row)->setCheckState(toSend ? Qt::Checked : Qt::Unchecked);
}

bool GVXMailingTable::isToSend(int row) const
{
    return checkItem(row)->checkState() == Qt::Checked;
}

void GVXMailingTable::setToSendAll(bool toSend)
{
    for (int row = 0; row < numRows(); ++row)
        setToSend(row, toSend);
}

int GVXMailingTable::itemId(int row) const
{
    return intCell(row, ItemIdCol);
}

void GVXMailingTable::setItemId(int row, int id)
{
    setCell(row, ItemIdCol, QString::number(id));
}

int GVXMailingTable::contractorId(int row) const
{
    return intCell(row, ContractorIdCol);
}

int GVXMailingTable::representativeId(int row) const
{
    return intCell(row, RepresentativeIdCol);
}

void GVXMailingTable::lockRows()
{
    d->locked = true;
    setReadOnly(true);
    // Without the user-checkable flag a click no longer toggles the box, while setCheckState()
    // from code still works, so setToSend() keeps its effect.
    for (int row = 0; row < numRows(); ++row)
        checkItem(row)->setFlags(Qt::ItemIsEnabled);
}

// Having no checked row counts as success, and then neither an id is drawn nor a transaction
// opened. Otherwise all inserts share one transaction and the first failing one ends the loop with
// false.
bool GVXMailingTable::saveRows(int mailingId)
{
    QList<int> rows;
    for (int row = 0; row < numRows(); ++row)
        if (isToSend(row))
            rows.append(row);
    if (rows.isEmpty())
        return true;
    // One draw of the generator reserves the ids of all rows: the last of a consecutive block.
    const int last = GVTool::genId(QStringLiteral("GV_MAIL_MITEM_GEN"), rows.size());
    // If 3 rows are stored and the generator returns 12, the ids are 10, 11 and 12, given out from
    // the top row down.
    int next = last - rows.size() + 1;
    GVTransactionGuard tx;
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_MAIL_MITEM (ADDRESS, ID_GV_EMAIL, ID_GV_REPRESENTATIVE_EMAIL, "
                             "ID_GV_SENT, ID_GV_TO_SEND, ID_GV_MAIL_BULK, ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE, ID) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int row : rows) {
        const int id = next++;
        // Kept in the row so that later results can be written to the same record by its id.
        setItemId(row, id);
        // Values are bound by position and must follow the column list of the INSERT, where ID
        // comes last.
        q.addBindValue(text(row, AddressCol));
        q.addBindValue(intCell(row, EmailIdCol));
        q.addBindValue(intCell(row, RepresentativeEmailIdCol));
        q.addBindValue(isSent(row) ? 1 : 0);
        // Always 1, because unchecked rows were left out when the list was collected.
        q.addBindValue(1);
        q.addBindValue(mailingId);
        q.addBindValue(intCell(row, ContractorIdCol));
        q.addBindValue(intCell(row, RepresentativeIdCol));
        q.addBindValue(id);
        if (!q.exec()) {
            tx.fail(q.lastError().text());
            GV_TRACE(QStringLiteral("GVXMailingTable::saveRows: ") + q.lastError().text());
            return false;
        }
    }
    return tx.commit();
}

// A row that was not stored has id -1 and is refused before any query. An UPDATE that runs but
// matches no record also returns false, so true means exactly one record was changed.
bool GVXMailingTable::updateRow(int row)
{
    const int id = itemId(row);
    if (id <= 0)
        return false;
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE GV_MAIL_MITEM SET ID_GV_SENT = ?, ID_GV_TO_SEND = ? WHERE ID = ?"));
    q.addBindValue(isSent(row) ? 1 : 0);
    q.addBindValue(isToSend(row) ? 1 : 0);
    q.addBindValue(id);
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("GVXMailingTable::updateRow: ") + q.lastError().text());
        return false;
    }
    return q.numRowsAffected() == 1;
}

// The map is ordered by key, so going through it visits the rows from top to bottom. The keys are
// row positions and hold only while no row is moved or removed.
QMap<int, QString> GVXMailingTable::addressesToSend() const
{
    QMap<int, QString> out;
    for (int row = 0; row < numRows(); ++row)
        if (isToSend(row))
            out.insert(row, text(row, AddressCol));
    return out;
}

void GVXMailingTable::markSentEarlier(const QString& address)
{
    // The search goes on after a match, because one address can belong to several contractors or
    // representatives. The comparison is case-sensitive.
    for (int row = 0; row < numRows(); ++row) {
        if (text(row, AddressCol) == address) {
            setSentEarlier(row, true);
            setToSend(row, false);
        }
    }
}
