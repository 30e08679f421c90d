#ifndef GVSQLCURSOR_H
#define GVSQLCURSOR_H

#include "gvglobal.h"
#include "gvrefadmin.h"
#include "gvrefcounter.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class GVDbField;
class GVDbTable;
class GVResult;
class GVSqlRecord;
class GVSqlStatement;

// Editable cursor over one table: select and navigate, an edit buffer for inserts, updates
// and deletes, validation through the table definition with the user told the result, the new
// record's id, deletion of child units' rows with a record, values of foreign fields, and a
// read-only mode. Record fields are named "TABLE.COLUMN". Always held by GVRefCounter.
class GVAPPF_EXPORT GVSqlCursor : public QObject, public GVRefAdmin
{
    Q_OBJECT
public:
    GVSqlCursor(const QString& name, bool autopopulate = true, QSqlDatabase* db = nullptr);
    ~GVSqlCursor() override;

    // Edit buffer: emptied for an insert, filled from the current row for an update or delete.
    // The buffer belongs to the cursor; values are set by "TABLE.COLUMN".
    QSqlRecord* primeInsert();
    QSqlRecord* primeUpdate();
    QSqlRecord* primeDelete();
    QSqlRecord* editRecord();
    // The current row (fields named "TABLE.COLUMN").
    QSqlRecord record() const;

    // Re-runs the last select with its filter and sort.
    bool select();
    void setFilter(const QString& filter);
    QString filter() const;
    void setSort(const QSqlIndex& sort);
    QSqlIndex sort() const;

    bool seek(int i, bool relative = false);
    int at() const;
    bool isValid() const;
    bool isActive() const;
    int size();
    QVariant value(int i);
    bool isNull(const QString& name);
    int count() const;

    QSqlIndex primaryIndex() const;
    void setPrimaryIndex(const QSqlIndex& idx);
    // Index over the named field ("TABLE.COLUMN" or the bare column).
    QSqlIndex index(const QString& fieldName) const;
    // Whether a field takes part in INSERT and UPDATE statements.
    void setGenerated(const QString& name, bool generated);
    void setCalculated(const QString& name, bool calculated);
    bool isCalculated(const QString& name) const;

    QSqlError lastError() const;
    QString lastQuery() const;
    // True when the last update found the row changed or locked by another connection.
    bool changedByAnotherUser() const;
    // True when the last write was cancelled after waiting too long for another program's change
    // not yet committed (GVWaitLimit); lastError() then says so in Polish.
    bool waitedTooLong() const;
    // The VERSION the next update() must still find in the row, when the edit started before the
    // buffer was primed (primeUpdate() takes it from the current row).
    void setOriginalVersion(const QVariant& version);
    QSqlDatabase database() const;

    // The statements behind insert(), update() and del(), without validation or cascade;
    // each returns the number of rows written (insertRaw stores the new id, see insertedId()).
    int insertRaw();
    int updateRaw();
    int delRaw();
    int insertedId() const;
    // Deletes, through the child units' cursors, every row of their tables that refers to the
    // record in the edit buffer (and, first, those rows' own children).
    bool deleteChildren(QString* failure);
    // The child units' tables the last del() or deleteChildren() took rows from, theirs included.
    QStringList cascadedTables() const;

    virtual int del(bool invalidate = true);
    // Whether del() tells the user itself that rows of other tables still name the record (the
    // default); a caller that says who names it turns this off (lastError() keeps the refusal).
    void setTellsStillNamed(bool on);
    virtual QVariant calculateField(const QString& name);

    int validate();
    // The first field whose checks refused the edit buffer in the last validation, the one the
    // refusal names first; null when the buffer passed or was not checked.
    GVDbField* invalidField() const;
    void setInvalidField(GVDbField* field);
    int askIfSave();
    int informNotSave();
    int informError(const QString& text);
    QStringList getChildrenUnits();
    static QString quote(const QString& s);
    // isUnique's answer when the check could not run.
    static constexpr int UniqueCheckFailed = -2;

public slots:
    void initPrivate();
    GVSqlRecord* editBuffer();
    GVSqlRecord* pUpdate();
    GVSqlRecord* pInsert();
    virtual int update(bool invalidate = true);
    virtual int insert(bool invalidate = true);
    virtual bool select(const QString& filter, const QSqlIndex& sort = QSqlIndex());
    virtual bool next();
    virtual bool prev();
    virtual bool first();
    virtual bool last();
    QVariant value(const QString& fname);
    void setReadOnly(const QString& fname, bool RO);
    virtual void setMode(int m);
    int mode() const;
    QString tableName();
    // Id of another record with the same value of fname; -1 none; UniqueCheckFailed when the
    // check could not run (lastError() says why).
    int isUnique(const QString& fname);
    QString error();
    void addError(const QString& v);
    void setError(const QString& v);
    GVDbTable* dbTable();
    void setDbTable(GVDbTable* v);
    int getLastId();
    void setChildrenUnits(QStringList childrenUnits);

signals:
    void onInsert(GVSqlCursor* th);

private:
    GVResult runInsert();
    GVResult runUpdate(int* rows);
    GVResult runDelete(int* rows);
    GVResult runDeleteChildren();
    GVResult runBound(QSqlQuery* q, const GVSqlStatement& statement);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSQLCURSOR_H
