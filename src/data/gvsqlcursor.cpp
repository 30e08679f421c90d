#include "gvsqlcursor.h"

#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbtable.h"
#include "gvdbtablelookup.h"
#include "gvmessagehandler.h"
#include "gvreferenceerror.h"
#include "gvresult.h"
#include "gvsqlquery.h"
#include "gvsqlrecord.h"
#include "gvsqlstatement.h"
#include "gvtablemetadata.h"
#include "gvtransactionguard.h"
#include "gvumsqlcursor.h"
#include "gvwaitlimit.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QVector>

struct GVSqlCursor::Private
{
    QString error;
    QPointer<GVDbField> invalidField;
    int mode = 0;
    GVDbTable* dbTable = nullptr;
    QStringList childrenUnits;
    QStringList cascaded;    // child tables the last delete took rows from

    QSqlDatabase db;
    QString table;
    QSqlRecord templ;        // the table's fields, named "TABLE.COLUMN"
    QVector<bool> calculated; // per template field: value comes from calculateField
    QVector<int> column;     // per template field: result column of the last select, -1 none
    QSqlIndex primary;
    QSqlQuery query;
    QString filter;
    QSqlIndex sort;
    QSqlRecord editBuf;
    QSqlError lastError;
    QString lastQuery;
    QVariantList selectBinds;   // values for the "?" of the next select's filter
    int insertedId = -1;
    bool conflict = false;
    bool waitedTooLong = false;
    bool tellsStillNamed = true;
    // Further SQL over the table's columns the rows a delete takes must meet (a child table's own).
    QString deleteCondition;
    // VERSION of the row the update buffer was primed from, to refuse overwriting a newer one.
    bool haveOriginalVersion = false;
    QVariant originalVersion;
    int cacheRow = -2;
    QHash<int, QVariant> cache; // calculated values of row cacheRow
};

namespace {
QString bareName(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

bool isTextType(const QSqlField& f)
{
    const int id = f.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::UnknownType;
}

// An empty text is no number, date or time: it is written as NULL.
QVariant bindable(const QSqlField& column, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant(column.metaType());
    if (!isTextType(column) && v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant(column.metaType());
    return v;
}

bool isConflictError(const QSqlError& e)
{
    const QString t = e.text().toLower() + QLatin1Char(' ') + e.nativeErrorCode();
    return t.contains(QLatin1String("update conflicts with concurrent update"))
           || t.contains(QLatin1String("deadlock")) || t.contains(QLatin1String("lock conflict"));
}

const char* const kChangedByOther =
    "Nie można zapisać tego rekordu ponieważ ktoś w międzyczasie dokonał w nim zmian.";
} // namespace

GVSqlCursor::GVSqlCursor(const QString& name, bool autopopulate, QSqlDatabase* db)
    : QObject(nullptr), d(new Private)
{
    d->db = db ? *db : QSqlDatabase::database();
    d->table = name;
    d->query = QSqlQuery(d->db);
    d->query.setForwardOnly(false);
    if (autopopulate) {
        QSqlRecord rec;
        QSqlIndex pk;
        GVTableMetadata::describe(d->db, name, &rec, &pk);
        for (int i = 0; i < rec.count(); ++i) {
            QSqlField f = rec.field(i);
            // The database's own check columns: a value written back as read could be stale.
            if (GVReferenceError::isCheckColumn(f.name()))
                continue;
            f.setName(name + QLatin1Char('.') + f.name());
            f.setTableName(name);
            f.setValue(QVariant());
            d->templ.append(f);
            d->calculated.append(false);
        }
        QSqlIndex primary(pk.cursorName(), pk.name());
        for (int i = 0; i < pk.count(); ++i) {
            const int idx = d->templ.indexOf(name + QLatin1Char('.') + pk.fieldName(i));
            if (idx >= 0)
                primary.append(d->templ.field(idx));
        }
        d->primary = primary;
    }
    d->editBuf = d->templ;
}

GVSqlCursor::~GVSqlCursor() = default;

void GVSqlCursor::initPrivate()
{
    *d = Private();
}

// ---- edit buffer ----

static void fillBuffer(QSqlRecord* buf, const QSqlRecord& templ, const std::function<QVariant(int)>& valueAt)
{
    *buf = templ;
    for (int i = 0; i < buf->count(); ++i) {
        QSqlField f = buf->field(i);
        const bool ro = f.isReadOnly();
        f.setReadOnly(false);
        f.setValue(valueAt ? valueAt(i) : QVariant());
        f.setReadOnly(ro);
        buf->replace(i, f);
    }
}

QSqlRecord* GVSqlCursor::primeInsert()
{
    fillBuffer(&d->editBuf, d->templ, nullptr);
    d->haveOriginalVersion = false;
    return &d->editBuf;
}

QSqlRecord* GVSqlCursor::primeUpdate()
{
    const bool onRow = d->query.isActive() && d->query.isValid();
    if (onRow)
        fillBuffer(&d->editBuf, d->templ, [this](int i) { return value(i); });
    else
        fillBuffer(&d->editBuf, d->templ, nullptr);
    const QString versionName = d->table + QStringLiteral(".VERSION");
    d->haveOriginalVersion = onRow && d->templ.contains(versionName);
    d->originalVersion = d->haveOriginalVersion ? d->editBuf.value(versionName) : QVariant();
    return &d->editBuf;
}

QSqlRecord* GVSqlCursor::primeDelete()
{
    primeUpdate();
    d->haveOriginalVersion = false;
    return &d->editBuf;
}

QSqlRecord* GVSqlCursor::editRecord()
{
    return &d->editBuf;
}

GVSqlRecord* GVSqlCursor::editBuffer()
{
    return new GVSqlRecord(&d->editBuf);
}

GVSqlRecord* GVSqlCursor::pUpdate()
{
    return new GVSqlRecord(primeUpdate());
}

GVSqlRecord* GVSqlCursor::pInsert()
{
    return new GVSqlRecord(primeInsert());
}

QSqlRecord GVSqlCursor::record() const
{
    QSqlRecord r = d->templ;
    if (d->query.isActive() && d->query.isValid())
        for (int i = 0; i < r.count(); ++i)
            r.setValue(i, const_cast<GVSqlCursor*>(this)->value(i));
    return r;
}

// ---- select and navigation ----

bool GVSqlCursor::select(const QString& filter, const QSqlIndex& sort)
{
    d->filter = filter;
    d->sort = sort;
    return select();
}

bool GVSqlCursor::select()
{
    QStringList columns;
    d->column.fill(-1, d->templ.count());
    for (int i = 0; i < d->templ.count(); ++i) {
        if (d->calculated.value(i))
            continue;
        d->column[i] = columns.count();
        columns << bareName(d->templ.fieldName(i));
    }
    d->cacheRow = -2;
    d->cache.clear();
    if (columns.isEmpty()) {
        d->lastError = QSqlError(QString(), QStringLiteral("no columns"), QSqlError::StatementError);
        return false;
    }
    QStringList order;
    for (int i = 0; i < d->sort.count(); ++i)
        order << bareName(d->sort.fieldName(i)) + (d->sort.isDescending(i) ? QStringLiteral(" DESC") : QString());
    const QString sql = GVSqlStatement::select(d->table, columns, d->filter, order).text();
    d->lastQuery = sql;
    bool ok = false;
    if (d->selectBinds.isEmpty()) {
        ok = d->query.exec(sql);
    } else {
        ok = d->query.prepare(sql);
        for (const QVariant& v : std::as_const(d->selectBinds))
            d->query.addBindValue(v);
        d->selectBinds.clear();
        ok = ok && d->query.exec();
    }
    d->lastError = d->query.lastError();
    if (!ok)
        GV_TRACE(QStringLiteral("select failed : ") + d->lastError.text());
    return ok;
}

void GVSqlCursor::setFilter(const QString& filter) { d->filter = filter; }
QString GVSqlCursor::filter() const { return d->filter; }
void GVSqlCursor::setSort(const QSqlIndex& sort) { d->sort = sort; }
QSqlIndex GVSqlCursor::sort() const { return d->sort; }
bool GVSqlCursor::next() { return d->query.next(); }
bool GVSqlCursor::prev() { return d->query.previous(); }
bool GVSqlCursor::first() { return d->query.first(); }
bool GVSqlCursor::last() { return d->query.last(); }
bool GVSqlCursor::seek(int i, bool relative) { return d->query.seek(i, relative); }
int GVSqlCursor::at() const { return d->query.at(); }
bool GVSqlCursor::isValid() const { return d->query.isValid(); }
bool GVSqlCursor::isActive() const { return d->query.isActive(); }
int GVSqlCursor::count() const { return d->templ.count(); }

int GVSqlCursor::size()
{
    if (!d->query.isActive())
        return -1;
    const int pos = d->query.at();
    const int n = d->query.last() ? d->query.at() + 1 : 0;
    if (pos == QSql::AfterLastRow)
        d->query.next();
    else
        d->query.seek(pos);
    return n;
}

QVariant GVSqlCursor::value(int i)
{
    if (i < 0 || i >= d->templ.count() || !d->query.isValid())
        return QVariant();
    if (d->calculated.value(i)) {
        if (d->cacheRow != d->query.at()) {
            d->cache.clear();
            d->cacheRow = d->query.at();
        }
        auto it = d->cache.find(i);
        if (it == d->cache.end())
            it = d->cache.insert(i, calculateField(d->templ.fieldName(i)));
        return it.value();
    }
    const int c = d->column.value(i, -1);
    return c < 0 ? QVariant() : d->query.value(c);
}

QVariant GVSqlCursor::value(const QString& fname)
{
    return value(d->templ.indexOf(fname));
}

bool GVSqlCursor::isNull(const QString& name)
{
    return value(name).isNull();
}

// ---- field flags and indexes ----

QSqlIndex GVSqlCursor::primaryIndex() const { return d->primary; }
void GVSqlCursor::setPrimaryIndex(const QSqlIndex& idx) { d->primary = idx; }

QSqlIndex GVSqlCursor::index(const QString& fieldName) const
{
    QSqlIndex idx(d->table);
    int i = d->templ.indexOf(fieldName);
    if (i < 0)
        i = d->templ.indexOf(d->table + QLatin1Char('.') + fieldName);
    if (i >= 0)
        idx.append(d->templ.field(i));
    return idx;
}

void GVSqlCursor::setGenerated(const QString& name, bool generated)
{
    d->templ.setGenerated(name, generated);
    d->editBuf.setGenerated(name, generated);
}

void GVSqlCursor::setCalculated(const QString& name, bool calculated)
{
    const int i = d->templ.indexOf(name);
    if (i < 0)
        return;
    d->calculated[i] = calculated;
    setGenerated(name, !calculated);
}

bool GVSqlCursor::isCalculated(const QString& name) const
{
    const int i = d->templ.indexOf(name);
    return i >= 0 && d->calculated.value(i);
}

void GVSqlCursor::setReadOnly(const QString& fname, bool RO)
{
    for (QSqlRecord* r : {&d->templ, &d->editBuf}) {
        const int i = r->indexOf(fname);
        if (i < 0)
            continue;
        QSqlField f = r->field(i);
        f.setReadOnly(RO);
        r->replace(i, f);
    }
}

QSqlError GVSqlCursor::lastError() const { return d->lastError; }
QString GVSqlCursor::lastQuery() const { return d->lastQuery; }
bool GVSqlCursor::changedByAnotherUser() const { return d->conflict; }

bool GVSqlCursor::waitedTooLong() const
{
    return d->waitedTooLong;
}

void GVSqlCursor::setTellsStillNamed(bool on)
{
    d->tellsStillNamed = on;
}
QSqlDatabase GVSqlCursor::database() const { return d->db; }
int GVSqlCursor::insertedId() const { return d->insertedId; }

void GVSqlCursor::setOriginalVersion(const QVariant& version)
{
    d->haveOriginalVersion = d->templ.contains(d->table + QStringLiteral(".VERSION"));
    d->originalVersion = d->haveOriginalVersion ? version : QVariant();
}

// ---- statements ----

namespace {
QStringList bareNames(const QSqlIndex& idx)
{
    QStringList r;
    for (int i = 0; i < idx.count(); ++i)
        r << bareName(idx.fieldName(i));
    return r;
}

QVariantList keyValues(const QSqlIndex& idx, const QSqlRecord& buf)
{
    QVariantList r;
    for (int i = 0; i < idx.count(); ++i)
        r << buf.value(idx.fieldName(i));
    return r;
}

GVResult failed(const QSqlError& e)
{
    return GVResult::failure(e.text(), e.databaseText());
}
} // namespace

// Runs the write with its values bound in order on q; keeps the statement and its error. A write
// that waited until the limit for another program's uncommitted change says so.
GVResult GVSqlCursor::runBound(QSqlQuery* q, const GVSqlStatement& statement)
{
    d->lastQuery = statement.text();
    const QVariantList values = statement.values();
    bool ok = q->prepare(d->lastQuery);
    for (int i = 0; ok && i < values.count(); ++i)
        q->bindValue(i, values.at(i));
    ok = ok && q->exec();
    d->lastError = q->lastError();
    d->waitedTooLong = !ok && GVWaitLimit::heldByOther(d->lastError, d->db);
    if (d->waitedTooLong) {
        // The user reads the limit's own words and nothing of the driver's; the trace keeps those.
        d->lastError = QSqlError(QString(), GVWaitLimit::text(), QSqlError::TransactionError,
                                 d->lastError.nativeErrorCode());
        return GVResult::failure(GVWaitLimit::text(), q->lastError().text());
    }
    return ok ? GVResult() : failed(d->lastError);
}

static GVResult noPrimaryIndex(QSqlError* lastError)
{
    *lastError = QSqlError(QString(), QStringLiteral("no primary index"), QSqlError::StatementError);
    return failed(*lastError);
}

GVResult GVSqlCursor::runInsert()
{
    d->insertedId = -1;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < d->editBuf.count(); ++i) {
        if (!d->editBuf.isGenerated(i) || d->calculated.value(i))
            continue;
        const QVariant v = bindable(d->templ.field(i), d->editBuf.value(i));
        if (v.isNull())
            continue; // the column's default or the id trigger applies
        columns << bareName(d->editBuf.fieldName(i));
        values << v;
    }
    const bool returning = d->primary.count() == 1;
    const GVSqlStatement st = GVSqlStatement::insert(d->table, columns, values,
                                                     returning ? bareName(d->primary.fieldName(0)) : QString());
    QSqlQuery q(d->db);
    const GVResult r = runBound(&q, st);
    if (r && returning && q.next())
        d->insertedId = q.value(0).toInt();
    return r;
}

GVResult GVSqlCursor::runUpdate(int* rows)
{
    *rows = 0;
    d->conflict = false;
    if (d->primary.isEmpty())
        return noPrimaryIndex(&d->lastError);
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < d->editBuf.count(); ++i) {
        const QString name = d->editBuf.fieldName(i);
        if (!d->editBuf.isGenerated(i) || d->calculated.value(i) || d->primary.contains(name))
            continue;
        columns << bareName(name);
        values << bindable(d->templ.field(i), d->editBuf.value(i));
    }
    if (columns.isEmpty())
        return GVResult(); // nothing to write
    const QStringList keys = bareNames(d->primary);
    const QVariantList keyVals = keyValues(d->primary, d->editBuf);
    const QString versionName = d->table + QStringLiteral(".VERSION");
    const bool guarded = d->haveOriginalVersion;
    const GVSqlStatement st = GVSqlStatement::update(
        d->table, columns, values, keys, keyVals, guarded,
        guarded ? bindable(d->templ.field(versionName), d->originalVersion) : QVariant());
    QSqlQuery q(d->db);
    GVResult r = runBound(&q, st);
    if (!r) {
        d->conflict = isConflictError(d->lastError);
        if (d->conflict) {
            d->lastError = QSqlError(d->lastError.driverText(), tr(kChangedByOther), QSqlError::TransactionError,
                                     d->lastError.nativeErrorCode());
            r = GVResult::failure(tr(kChangedByOther), r.dbError());
        }
        return r;
    }
    *rows = q.numRowsAffected();
    if (*rows > 0 && guarded && d->editBuf.isGenerated(versionName))
        d->originalVersion = d->editBuf.value(versionName); // a second save of this buffer is no conflict
    if (*rows == 0 && guarded) {
        // The row is there but its VERSION moved on: someone else saved it meanwhile.
        GVSqlQuery exists(GVSqlStatement::count(d->table, keys, keyVals), &d->db);
        if (exists.isActive() && exists.next() && exists.value(0).toInt() > 0) {
            d->conflict = true;
            d->lastError = QSqlError(QString(), tr(kChangedByOther), QSqlError::TransactionError);
            return GVResult::failure(tr(kChangedByOther));
        }
    }
    return GVResult();
}

GVResult GVSqlCursor::runDelete(int* rows)
{
    *rows = 0;
    if (d->primary.isEmpty())
        return noPrimaryIndex(&d->lastError);
    QSqlQuery q(d->db);
    GVSqlStatement statement =
        GVSqlStatement::remove(d->table, bareNames(d->primary), keyValues(d->primary, d->editBuf));
    if (!d->deleteCondition.isEmpty())
        statement = GVSqlStatement(statement.text() + QStringLiteral(" AND (") + d->deleteCondition + QLatin1Char(')'),
                                   statement.values());
    const GVResult r = runBound(&q, statement);
    if (r)
        *rows = q.numRowsAffected();
    return r;
}

int GVSqlCursor::insertRaw()
{
    return runInsert() ? 1 : 0;
}

int GVSqlCursor::updateRaw()
{
    int rows = 0;
    runUpdate(&rows);
    return rows;
}

int GVSqlCursor::delRaw()
{
    int rows = 0;
    runDelete(&rows);
    return rows;
}

// ---- validated writes ----

int GVSqlCursor::validate()
{
    d->error.clear();
    d->invalidField = nullptr;
    if (!d->dbTable)
        return 0;
    if (refCount() <= 0)
        GV_FATAL(QStringLiteral("GVSqlCursor::validate, cursor not held by a GVRefCounter"));
    return d->dbTable->validate(GVRefCounter<GVSqlCursor>(this));
}

// Validates the edit buffer and tells the user why it is refused: a warning or an error box.
static bool bufferAccepted(GVSqlCursor* c)
{
    const int v = c->validate();
    if (v == 1)
        c->askIfSave();
    else if (v >= 2)
        c->informNotSave();
    return v == 0;
}

int GVSqlCursor::insert(bool)
{
    d->invalidField = nullptr;
    if (d->mode == 1)
        return -1;
    emit onInsert(this);
    if (!bufferAccepted(this))
        return -1;
    const GVResult r = runInsert();
    if (!r) {
        // A record the row names that was deleted meanwhile is told by the caller, who names the field.
        if (d->waitedTooLong)
            GVMessageHandler::critical(tr("Zapisywanie"), r.text());
        else if (GVReferenceError(d->lastError).kind() != GVReferenceError::NamesGone)
            informError(r.text());
        return -1;
    }
    return d->insertedId > 0 ? d->insertedId : getLastId();
}

int GVSqlCursor::update(bool)
{
    d->invalidField = nullptr;
    if (d->mode == 1 || !bufferAccepted(this))
        return -1;
    return updateRaw();
}

bool GVSqlCursor::deleteChildren(QString* failure)
{
    d->cascaded.clear();
    const GVResult r = runDeleteChildren();
    if (!r && failure)
        *failure = r.text();
    return r.ok();
}

QStringList GVSqlCursor::cascadedTables() const
{
    return d->cascaded;
}

GVResult GVSqlCursor::runDeleteChildren()
{
    const QVariant ownId = d->editBuf.value(d->table + QStringLiteral(".ID"));
    if (ownId.isNull())
        return GVResult();
    for (const QString& name : std::as_const(d->childrenUnits)) {
        if (!GVDbTableLookup::exists(name))
            continue;
        GVDbField* j = GVDbTableLookup::joinField(name);
        if (!j) {
            qDebug("NO JOIN FIELD %s", qPrintable(GVDbTableLookup::label(name)));
            continue;
        }
        GVRefCounter<GVSqlCursor> c = GVDbTableLookup::createSqlCursor(name);
        if (!c)
            continue;
        // A child's failure is this cursor's: what the caller tells the user (the wait limit, a row
        // still named) is read from this cursor.
        const auto childFailed = [this, &c](const GVResult& r) {
            d->lastError = c->d->lastError;
            d->waitedTooLong = c->d->waitedTooLong;
            return r;
        };
        const QString joinName = c->tableName() + QLatin1Char('.') + j->fieldName();
        c->setPrimaryIndex(c->index(joinName));
        // A child table may leave some of the rows naming the record: they are not the record's to
        // take, and whatever refuses its delete while they name it says so.
        GVDbTable* childTable = GVDbTableLookup::dbTable(name);
        c->d->deleteCondition = childTable ? childTable->takenWithParent() : QString();
        // A child without children of its own has nothing to take first: the record's rows go
        // in one statement. A per-user child deletes only when it selects a row of its user.
        if (c->d->childrenUnits.isEmpty() && !dynamic_cast<GVUMSqlCursor*>(c.get())) {
            c->primeInsert()->setValue(joinName, ownId);
        } else {
            QString rowsOfRecord = joinName + QLatin1Char('=') + QString::number(ownId.toLongLong());
            if (!c->d->deleteCondition.isEmpty())
                rowsOfRecord += QStringLiteral(" AND (") + c->d->deleteCondition + QLatin1Char(')');
            if (!c->select(rowsOfRecord))
                return childFailed(failed(c->lastError()));
            // Every child row loses its own children first; then all rows go in one statement.
            bool any = false;
            while (c->next()) {
                any = true;
                c->primeDelete();
                const GVResult r = c->runDeleteChildren();
                if (!r)
                    return childFailed(r);
            }
            for (const QString& t : std::as_const(c->d->cascaded))
                if (!d->cascaded.contains(t))
                    d->cascaded << t;
            if (!any || !c->first())
                continue;
            c->primeDelete();
        }
        int rows = 0;
        const GVResult r = c->runDelete(&rows);
        if (!r)
            return childFailed(r);
        if (rows > 0 && !d->cascaded.contains(c->tableName()))
            d->cascaded << c->tableName();
    }
    return GVResult();
}

int GVSqlCursor::del(bool)
{
    // The record and its children's rows go together or not at all.
    GVTransactionGuard tx;
    d->cascaded.clear();
    int rows = 0;
    GVResult r = runDeleteChildren();
    if (r)
        r = runDelete(&rows);
    if (!r) {
        tx.fail(r.text());
        if (d->waitedTooLong)
            GVMessageHandler::critical(tr("Usuwanie danych"), r.text());
        else if (GVReferenceError(d->lastError).kind() != GVReferenceError::StillNamed)
            informError(r.text());
        else if (d->tellsStillNamed)
            GVMessageHandler::critical(tr("Błąd"), tr("Pozycja jest używana w innych danych i nie może zostać usunięta."));
        return 0;
    }
    if (!tx.commit()) {
        informError(d->db.lastError().text());
        return 0;
    }
    return rows;
}

QVariant GVSqlCursor::calculateField(const QString& name)
{
    GVDbField* f = d->dbTable ? d->dbTable->findSqlField(name) : nullptr;
    if (!f)
        qFatal("GVSqlCursor::calculateField, field: %s not found in dbTable", qPrintable(name));
    if (f->foreign() == 0)
        return QVariant(QString());
    const QString unitName = f->foreignUnitName();
    if (!GVDbTableLookup::exists(unitName))
        qFatal("GVSqlCursor::calculateField, field: %s UNIT not found", qPrintable(name));
    if (!f->joinField())
        return QVariant(QString());
    bool ok = false;
    const qlonglong key = value(f->joinField()->sqlFieldName()).toLongLong(&ok);
    if (!ok)
        return QVariant(QString());
    GVSqlQuery q(GVSqlStatement::selectById(GVDbTableLookup::tableName(unitName), f->foreignFieldName(), key), &d->db);
    if (q.next())
        return q.value(0);
    return QVariant(QString());
}

// ---- messages ----

int GVSqlCursor::askIfSave()
{
    GVMessageHandler::warning(tr("Złe dane"), d->error);
    return 1;
}

int GVSqlCursor::informNotSave()
{
    GVMessageHandler::critical(tr("Złe dane"), d->error);
    return 0;
}

int GVSqlCursor::informError(const QString& text)
{
    GVMessageHandler::critical(tr("Błąd"),
                               tr("Zapytanie nie powiodło się. Proszę skontaktować się z firmą ")
                               + QStringLiteral("Gorvane (www.gorvane.pl).\n") + tr("Błąd : ") + text);
    return 0;
}

// ---- the rest ----

void GVSqlCursor::setMode(int m) { d->mode = m; }
int GVSqlCursor::mode() const { return d->mode; }
QString GVSqlCursor::tableName() { return d->table; }

int GVSqlCursor::isUnique(const QString& fname)
{
    const QString t = d->editBuf.value(fname).toString();
    if (t.isEmpty())
        return -1;
    const QString idName = d->table + QStringLiteral(".ID");
    const int own = d->editBuf.value(idName).toInt();
    // Only a column of this cursor's own table reaches the statement text; the value is bound,
    // so no text (line feeds, NUL characters, any length) can change or break the query. The
    // select stays the virtual one, so a per-user cursor still adds its user condition.
    if (!d->templ.contains(fname) || !d->templ.contains(idName)) {
        d->lastError = QSqlError(QString(), tr("tabela %1 nie ma takiej kolumny").arg(d->table),
                                 QSqlError::StatementError);
        return UniqueCheckFailed;
    }
    // The value is compared as stored, letter case included: names written differently are
    // different records (the import keeps them apart too), and each must stay saveable. A text
    // parameter takes the column's declared length, and a longer value would fail the statement
    // (as soon as an index is read for it) instead of matching nothing: typed wide, it is simply
    // held by no record, and the length check tells the user what is wrong. Wider than any text
    // column (characters, as the database counts them), it is held by none without asking.
    const bool text = d->templ.field(fname).metaType().id() == QMetaType::QString;
    constexpr qsizetype widestText = 8191;
    if (text && t.size() > widestText && t.toUcs4().size() > widestText)
        return -1;
    d->selectBinds = QVariantList{t};
    const bool selected =
        select(fname + (text ? QStringLiteral(" = CAST(? AS VARCHAR(8191))") : QStringLiteral(" = ?")), QSqlIndex());
    d->selectBinds.clear();
    if (!selected) {
        // The user reads the reason in a message box: in Polish, never the driver's English text
        // (which the trace keeps), and never empty, as a closed connection leaves it.
        GV_TRACE(QStringLiteral("unique check failed : ") + d->lastError.text());
        const QSqlError e = d->lastError;
        const bool gone = !d->db.isOpen() || e.nativeErrorCode() == QLatin1String("-902");
        QString reason = gone ? tr("brak połączenia z bazą danych") : tr("baza danych nie wykonała zapytania");
        if (!gone && !e.nativeErrorCode().isEmpty())
            reason += tr(" (kod błędu %1)").arg(e.nativeErrorCode());
        d->lastError = QSqlError(QString(), reason, e.type(), e.nativeErrorCode());
        return UniqueCheckFailed;
    }
    while (next()) {
        const int id = value(idName).toInt();
        if (id != own)
            return id;
    }
    return -1;
}

QString GVSqlCursor::error() { return d->error; }
GVDbField* GVSqlCursor::invalidField() const { return d->invalidField; }
void GVSqlCursor::setInvalidField(GVDbField* field) { d->invalidField = field; }
void GVSqlCursor::addError(const QString& v) { d->error += v + QLatin1Char('\n'); }
void GVSqlCursor::setError(const QString& v) { d->error = v; }
GVDbTable* GVSqlCursor::dbTable() { return d->dbTable; }

void GVSqlCursor::setDbTable(GVDbTable* v)
{
    d->dbTable = v;
    if (!v)
        return;
    if (v->tableName() != d->table)
        qWarning("GVSqlCursor::setDbTable, different tableNames");
    // Fields shown through keys are read from the referenced tables.
    for (int i = 0; i < v->fieldCount(); ++i) {
        GVDbField* f = v->getField(i);
        if (f->foreign() == 0 || !f->joinField())
            continue;
        const QString name = f->sqlFieldName();
        if (d->templ.contains(name))
            continue;
        QSqlField field(name, QMetaType(QMetaType::QString), d->table);
        field.setGenerated(false);
        d->templ.append(field);
        d->calculated.append(true);
        d->editBuf.append(field);
    }
}

int GVSqlCursor::getLastId()
{
    GVSqlQuery q(QStringLiteral("SELECT GEN_ID(") + d->table + QStringLiteral("_gen, 0) FROM ")
                     + QStringLiteral("gv_meta_one"),
                 &d->db);
    if (q.first())
        return q.value(0).toInt();
    return -1;
}

void GVSqlCursor::setChildrenUnits(QStringList childrenUnits) { d->childrenUnits = childrenUnits; }
QStringList GVSqlCursor::getChildrenUnits() { return d->childrenUnits; }

QString GVSqlCursor::quote(const QString& s)
{
    return GVSqlStatement::literal(s);
}

#include "moc_gvsqlcursor.cpp"
