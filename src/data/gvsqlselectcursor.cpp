#include "gvsqlselectcursor.h"

#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvdbtablelookup.h"
#include "gvsortindexes.h"
#include "gvsqlstatement.h"

#include <QSqlField>

struct GVSqlSelectCursor::Private
{
    QString selectPart;
    QString fromPart;
    QString wherePart;
    QString addSelect;
    QString addFrom;
    QString addWhere;
    GVFindWindow* findWindow = nullptr;
    GVDbTable* dbTable = nullptr;
    QString sortOrder;
    bool raw = false;
    QString rawQuery;
    QString lastQuery;
    QVariantList lastValues;
    QSqlDatabase db;
    QSqlQuery query;
    QSqlRecord names; // result fields under the names the rest of the system reads them by
    int size = -1;    // rows of the last result, counted on first demand
    QString boundFilter;     // the filter text the values below belong to
    QVariantList boundValues; // bound to its "?" placeholders, in order
};

namespace {
const QLatin1String kJoinWords[] = {QLatin1String(" AND "), QLatin1String(" OR "), QLatin1String(" ERROR ")};

bool boundedByJoinWord(const QString& text, int pos, bool before)
{
    for (const QLatin1String& w : kJoinWords) {
        if (before && pos >= w.size() && QStringView(text).mid(pos - w.size(), w.size()) == w)
            return true;
        if (!before && QStringView(text).mid(pos, w.size()) == w)
            return true;
    }
    return false;
}

// Whether position pos of text lies outside every quoted literal (a doubled apostrophe inside a
// literal toggles twice, so counting apostrophes before pos is enough).
bool outsideLiteral(const QString& text, int pos)
{
    return QStringView(text).left(pos).count(QLatin1Char('\'')) % 2 == 0;
}

// Whether s stands in text as a whole condition (between join words or the text's ends), so
// that "X=1" is not taken for present in "X=10", nor for present inside a searched value.
bool containsCondition(const QString& text, const QString& s)
{
    for (int pos = text.indexOf(s); pos >= 0; pos = text.indexOf(s, pos + 1)) {
        const int end = pos + s.size();
        if (!outsideLiteral(text, pos) || !outsideLiteral(text, end))
            continue;
        const bool startOk = pos == 0 || boundedByJoinWord(text, pos, true);
        const bool endOk = end == text.size() || boundedByJoinWord(text, end, false);
        if (startOk && endOk)
            return true;
    }
    return false;
}

// Whether the table s is one of the comma-separated FROM entries (by name, alias ignored).
bool listsTable(const QString& fromText, const QString& s)
{
    const QStringList pieces = fromText.split(QLatin1Char(','));
    for (const QString& piece : pieces) {
        const QString entry = piece.trimmed();
        if (entry == s || entry.section(QLatin1Char(' '), 0, 0) == s)
            return true;
    }
    return false;
}

QSqlQuery makeQuery(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(false);
    return q;
}
} // namespace

GVSqlSelectCursor::GVSqlSelectCursor(const QString& query, QSqlDatabase* db) : QObject(nullptr), d(new Private)
{
    d->db = db ? *db : QSqlDatabase::database();
    d->query = makeQuery(d->db);
    d->raw = true;
    d->rawQuery = query;
    if (!query.isEmpty()) {
        d->lastQuery = query;
        d->query.exec(query);
        renameColumns();
    }
}

GVSqlSelectCursor::GVSqlSelectCursor(GVDbTable* table, QSqlDatabase* db) : QObject(nullptr), d(new Private)
{
    d->db = db ? *db : QSqlDatabase::database();
    d->query = makeQuery(d->db);
    setDbTable(table);
}

GVSqlSelectCursor::~GVSqlSelectCursor() = default;

GVDbTable* GVSqlSelectCursor::dbTable()
{
    return d->dbTable;
}

void GVSqlSelectCursor::setDbTable(GVDbTable* v)
{
    d->dbTable = v;
    if (v) {
        d->selectPart = v->getSelectQuery(1, this);
        d->fromPart = v->getSelectQuery(2, this);
        d->wherePart = v->getSelectQuery(3, this);
    }
}

QString GVSqlSelectCursor::quote(const QString& value)
{
    return GVSqlStatement::literal(value);
}

void GVSqlSelectCursor::addSelectClause(const QString& s)
{
    if (!s.isEmpty())
        GV_FATAL(QStringLiteral("Not implemented."));
}

void GVSqlSelectCursor::addFromClause(const QString& s)
{
    performAddFromClause(s, &d->addFrom, true);
}

void GVSqlSelectCursor::addWhereClause(const QString& s, GVSqlMode mode)
{
    performAddWhereClause(s, mode, &d->addWhere, d->addWhere.isEmpty(), true);
}

void GVSqlSelectCursor::addExistClause(const QStringList& tables, const QStringList& conditions)
{
    // Without tables or conditions there is no valid sub-query to add.
    if (tables.isEmpty() || conditions.isEmpty())
        return;
    QString f;
    for (const QString& t : tables)
        performAddFromClause(t, &f, true);
    if (f.isEmpty())
        f = tables.first();
    QString w;
    for (const QString& c : conditions)
        performAddWhereClause(c, GVSqlAnd, &w, w.isEmpty(), true);
    if (w.isEmpty())
        return;
    addWhereClause(QStringLiteral("EXISTS (SELECT DISTINCT * FROM ") + f + QStringLiteral(" WHERE ") + w
                       + QLatin1Char(')'),
                   GVSqlAnd);
}

void GVSqlSelectCursor::clearAdditionalClauses()
{
    d->addSelect.clear();
    d->addFrom.clear();
    d->addWhere.clear();
}

void GVSqlSelectCursor::performAddFromClause(const QString& s, QString* list, bool inqf)
{
    if (s.isEmpty() || !list)
        return;
    if (inqf) {
        QString own = d->fromPart;
        own.remove(0, own.indexOf(QLatin1String("FROM ")) + 5);
        if (listsTable(own, s))
            return;
    }
    if (listsTable(*list, s))
        return;
    if (list->isEmpty())
        *list += QLatin1Char(' ') + s + QLatin1Char(' ');
    else
        *list += QLatin1Char(',') + s + QLatin1Char(' ');
}

void GVSqlSelectCursor::performAddWhereClause(const QString& s, GVSqlMode mode, QString* list, bool first,
                                              bool check)
{
    if (s.isEmpty() || !list)
        return;
    if (check) {
        QString joins = d->wherePart;
        if (joins.startsWith(QLatin1String(" WHERE ")))
            joins.remove(0, 7);
        if (containsCondition(joins, s))
            return;
    }
    if (containsCondition(*list, s))
        return;
    if (first) {
        *list += s;
        return;
    }
    switch (mode) {
    case GVSqlAnd: *list += QStringLiteral(" AND "); break;
    case GVSqlOr: *list += QStringLiteral(" OR "); break;
    default: *list += QStringLiteral(" ERROR "); break;
    }
    *list += s;
}

void GVSqlSelectCursor::setSortOrder(const QString& order) { d->sortOrder = order; }
QString GVSqlSelectCursor::sortOrder() const { return d->sortOrder; }
void GVSqlSelectCursor::addSelectWord(const QString& s) { d->addSelect += s; }
void GVSqlSelectCursor::addFromWord(const QString& s) { d->addFrom += s; }
void GVSqlSelectCursor::addWhereWord(const QString& s) { d->addWhere += s; }
QString GVSqlSelectCursor::additionalFrom() const { return d->addFrom; }
QString GVSqlSelectCursor::additionalWhere() const { return d->addWhere; }

void GVSqlSelectCursor::setFindWindow(GVFindWindow* fw) { d->findWindow = fw; }
GVFindWindow* GVSqlSelectCursor::getFindWindow() { return d->findWindow; }
void GVSqlSelectCursor::setFilter(const QString&) {}
QString GVSqlSelectCursor::getFilter() { return QString(); }

bool GVSqlSelectCursor::pagingUnit() const
{
    return GVDbTableLookup::pagingUnit(d->findWindow);
}

int GVSqlSelectCursor::currentPage() const
{
    return GVDbTableLookup::currentPage(d->findWindow);
}

QString GVSqlSelectCursor::buildStatement(const QString& filter)
{
    if (d->raw || !d->dbTable)
        return d->rawQuery;
    d->selectPart = d->dbTable->getSelectQuery(1, this);
    QString order = d->sortOrder;
    // Pages need a total order so that they neither repeat nor skip rows; an unpaged list orders
    // by exactly the sorted expression, which an index on that expression can deliver unsorted.
    // So can a paged one: Firebird keeps equal keys of an index in record order, so reading the
    // index is a total order already, whereas a second key would sort the whole table for every
    // page. The id decides only where the database has to sort anyway.
    if (d->selectPart.startsWith(QLatin1String("SELECT FIRST "))
        && (order.isEmpty() || !GVSortIndexes::delivers(d->db, d->dbTable->tableName(), order))) {
        if (!order.isEmpty())
            order += QLatin1Char(',');
        order += d->dbTable->tableName() + QStringLiteral(".ID");
    }
    // The comma before the added FROM list is added there, not stored, so that the list stays comparable.
    return GVSqlStatement::listSelect(d->selectPart + d->addSelect, d->fromPart, d->addFrom, d->wherePart,
                                      QStringList{filter, d->addWhere}, order);
}

QString GVSqlSelectCursor::buildRecordStatement(const QString& filter, int ids)
{
    if (d->raw || !d->dbTable || ids < 1)
        return QString();
    const QString selectPart = d->dbTable->getSelectQuery(1, this);
    if (selectPart.startsWith(QLatin1String("SELECT FIRST ")))
        return QString();
    // The list's conditions kept whole in brackets, so that an OR among them cannot reach past them.
    const QString all = GVSqlStatement::listSelect(QString(), QString(), QString(), d->wherePart,
                                                   QStringList{filter, d->addWhere}, QString());
    const QString id = d->dbTable->tableName() + QStringLiteral(".ID");
    QString where = id + QStringLiteral(" IN (") + QStringLiteral("?,").repeated(ids);
    where.chop(1);
    where += QLatin1Char(')');
    if (all.startsWith(QLatin1String(" WHERE ")))
        where = QLatin1Char('(') + all.mid(7) + QStringLiteral(") AND ") + where;
    const QString from = d->addFrom.isEmpty() ? d->fromPart : d->fromPart + QLatin1Char(',') + d->addFrom;
    QString order;
    if (!d->sortOrder.isEmpty())
        order = QStringLiteral(" ORDER BY ") + d->sortOrder + QLatin1Char(',') + id;
    return selectPart + d->addSelect + from + QStringLiteral(" WHERE ") + where + order;
}

QSqlDatabase GVSqlSelectCursor::database() const
{
    return d->db;
}

QString GVSqlSelectCursor::buildAggregateStatement(const QString& expression, const QString& filter)
{
    if (d->raw || !d->dbTable || expression.isEmpty())
        return QString();
    // The list's own FROM and WHERE parts, so the figure covers every row of the list, on every page.
    return GVSqlStatement::listSelect(QStringLiteral("SELECT ") + expression, d->fromPart, d->addFrom,
                                      d->wherePart, QStringList{filter, d->addWhere}, QString());
}

bool GVSqlSelectCursor::select(const QString& filter, const QSqlIndex&)
{
    d->lastQuery = buildStatement(filter);
    d->size = -1;
    d->names = QSqlRecord();
    if (d->lastQuery.isEmpty())
        return false;
    const QVariantList values = filterValues(filter);
    d->lastValues = values;
    bool ok = false;
    if (values.isEmpty()) {
        ok = d->query.exec(d->lastQuery);
    } else {
        ok = d->query.prepare(d->lastQuery);
        for (const QVariant& v : values)
            d->query.addBindValue(v);
        ok = ok && d->query.exec();
    }
    if (!ok)
        GV_TRACE(QStringLiteral("select failed : ") + d->query.lastError().text());
    renameColumns();
    return ok;
}

void GVSqlSelectCursor::renameColumns()
{
    d->names = d->query.record();
    if (!d->query.isActive() || !d->dbTable)
        return;
    int k = 0;
    const int fields = d->dbTable->fieldCount();
    for (int i = 0; i < fields && k < d->names.count(); ++i) {
        GVDbField* f = d->dbTable->getField(i);
        if (f->showFind() == 0)
            continue;
        QSqlField field = d->names.field(k);
        field.setName(f->sqlFieldName());
        d->names.replace(k, field);
        ++k;
    }
}

void GVSqlSelectCursor::setFilterValues(const QString& filter, const QVariantList& values)
{
    d->boundFilter = filter;
    d->boundValues = values;
}

QVariantList GVSqlSelectCursor::filterValues(const QString& filter) const
{
    return filter == d->boundFilter ? d->boundValues : QVariantList();
}

QString GVSqlSelectCursor::lastQuery() const { return d->lastQuery; }
QVariantList GVSqlSelectCursor::lastQueryValues() const { return d->lastValues; }
bool GVSqlSelectCursor::isActive() const { return d->query.isActive(); }
bool GVSqlSelectCursor::isSelect() const { return d->query.isSelect(); }
bool GVSqlSelectCursor::isValid() const { return d->query.isValid(); }
int GVSqlSelectCursor::at() const { return d->query.at(); }

int GVSqlSelectCursor::size()
{
    if (!d->query.isActive())
        return -1;
    if (d->size < 0) {
        const int pos = d->query.at();
        d->size = d->query.last() ? d->query.at() + 1 : 0;
        if (pos == QSql::AfterLastRow)
            d->query.next();
        else
            d->query.seek(pos);
    }
    return d->size;
}

bool GVSqlSelectCursor::seek(int i, bool relative) { return d->query.seek(i, relative); }
bool GVSqlSelectCursor::next() { return d->query.next(); }
bool GVSqlSelectCursor::previous() { return d->query.previous(); }
bool GVSqlSelectCursor::first() { return d->query.first(); }
bool GVSqlSelectCursor::last() { return d->query.last(); }
QVariant GVSqlSelectCursor::value(int i) const { return d->query.value(i); }

QVariant GVSqlSelectCursor::value(const QString& name) const
{
    const int i = d->names.indexOf(name);
    return i < 0 ? QVariant() : d->query.value(i);
}

bool GVSqlSelectCursor::isNull(const QString& name) const
{
    const int i = d->names.indexOf(name);
    return i < 0 || d->query.isNull(i);
}

QSqlRecord GVSqlSelectCursor::record() const
{
    QSqlRecord r = d->names;
    if (d->query.isValid())
        for (int i = 0; i < r.count(); ++i)
            r.setValue(i, d->query.value(i));
    return r;
}

int GVSqlSelectCursor::count() const { return d->names.count(); }
QSqlError GVSqlSelectCursor::lastError() const { return d->query.lastError(); }
QSqlQuery& GVSqlSelectCursor::query() { return d->query; }
