#ifndef GVCOMMITTEDREADER_H
#define GVCOMMITTEDREADER_H

#include "gvglobal.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <functional>
#include <memory>

// Small reads that must see what is committed now, without the cost of a transaction of the
// driver: Qt's Firebird driver starts a snapshot transaction for every query, and each start
// rewrites the database's header page, a synchronous disk write under forced writes. A read-only
// read-committed transaction, started here through the client library on the connection's own
// attachment, writes nothing at its start or end, and each statement in it sees every change
// committed before it ran.
//
// Within the application's transaction (GVTransactions) a read on the default connection goes
// through the driver, as a GVSqlQuery would, and so sees that transaction's own changes; so does a
// read on a connection of another driver, or one the client library refused. A transaction opened
// on a connection by other means is not joined: read there with a GVSqlQuery.
class GVAPPF_EXPORT GVCommittedReader
{
public:
    // What a read does with a row another transaction has changed and not committed yet: takes the
    // version committed before (Committed), or fails at once naming that transaction in
    // lastError() (Latest), which tells a row another transaction holds from one it does not. A
    // Latest reader reads only through the client library, in a transaction of its own also within
    // the application's transaction (whose changes are then another transaction's).
    enum Versions { Committed, Latest };

    explicit GVCommittedReader(QSqlDatabase* db = nullptr, Versions versions = Committed);
    ~GVCommittedReader();
    GVCommittedReader(const GVCommittedReader&) = delete;
    GVCommittedReader& operator=(const GVCommittedReader&) = delete;

    // Runs a SELECT with values (integers or texts) bound to its "?" in order; its rows, each a
    // list of the columns' values: integers, texts (text blobs included), an invalid QVariant
    // for NULL. False, with the rows read so far dropped, when the statement failed.
    bool select(const QString& sql, const QVariantList& values, QList<QVariantList>* rows);
    // The engine's words for the last select() that failed on the client library; empty when it ran.
    QString lastError() const;

    enum BlobResult { BlobRead, NoRow, NullBlob, BlobBroken, NotHere };
    // Reads the blob sql selects (its one column, first row; values bound as for select()) piece
    // by piece, never whole: opened(length) once, with its length as the engine tells it (-1 when
    // it does not), then piece() with each segment as it arrives. NoRow and NullBlob call
    // neither; BlobBroken when the read stopped midway (pieces may have been handed over);
    // NotHere when the read cannot run on the client library here (within the application's
    // transaction, on another driver, or refused before the blob was opened): the caller reads
    // through the driver then.
    BlobResult streamBlob(const QString& sql, const QVariantList& values, const std::function<void(qsizetype)>& opened,
                          const std::function<void(const char*, qsizetype)>& piece);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif // GVCOMMITTEDREADER_H
