#ifndef GVSQLSELECTCURSOR_H
#define GVSQLSELECTCURSOR_H

#include "gvglobal.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class GVDbTable;
class GVFindWindow;

// How an added WHERE condition joins the ones before it.
enum GVSqlMode { GVSqlAnd = 0, GVSqlOr = 1 };

// Read-only cursor behind a record list. In table mode every select() rebuilds the unit's list
// query (joins, paging, filter, added FROM/WHERE/EXISTS clauses, sort order) and names the result
// columns "TABLE.COLUMN" as the table definition gives them. In raw mode it re-runs a fixed text.
class GVAPPF_EXPORT GVSqlSelectCursor : public QObject
{
    Q_OBJECT
public:
    explicit GVSqlSelectCursor(const QString& query, QSqlDatabase* db = nullptr);
    explicit GVSqlSelectCursor(GVDbTable* table, QSqlDatabase* db = nullptr);
    ~GVSqlSelectCursor() override;

    virtual void addSelectClause(const QString& s);
    virtual void addFromClause(const QString& s);
    virtual void addWhereClause(const QString& s, GVSqlMode mode = GVSqlAnd);
    // EXISTS (SELECT DISTINCT * FROM <tables not already joined> WHERE <conditions>)
    virtual void addExistClause(const QStringList& tables, const QStringList& conditions);
    virtual void clearAdditionalClauses();

    void performAddFromClause(const QString& s, QString* from_clauses_string, bool inqf);
    void performAddWhereClause(const QString& s, GVSqlMode mode, QString* where_clauses_string,
                               bool first, bool check);
    // ORDER BY text without the words ORDER BY, e.g. "UPPER (GV_X.NAME) ASC".
    void setSortOrder(const QString& order);
    QString sortOrder() const;
    void addSelectWord(const QString& s);
    void addFromWord(const QString& s);
    void addWhereWord(const QString& s);
    QString additionalFrom() const;
    QString additionalWhere() const;

    // Value quoted for SQL: apostrophes doubled, line feeds as blanks, enclosed in apostrophes.
    static QString quote(const QString& value);

    // Whether the list pages and which page it shows (0-based); by default asked of the find
    // window and its unit.
    virtual bool pagingUnit() const;
    virtual int currentPage() const;
    // Values bound to the "?" placeholders of one filter text, in order; select() and the
    // statements built for that text bind them. Another filter text runs without them.
    void setFilterValues(const QString& filter, const QVariantList& values);
    QVariantList filterValues(const QString& filter) const;
    // The statement the last select() ran (also when it failed).
    QString lastQuery() const;
    // The values the last select() bound to its placeholders.
    QVariantList lastQueryValues() const;
    // The statement select(filter) would run now, without running it.
    QString buildStatement(const QString& filter);
    // The statement select(filter) would run, narrowed to the rows whose id is one of `ids` "?"
    // placeholders (bound after the filter's values) and, when the list is sorted, ordered as the
    // list with the id last, so that any two rows compare. Empty for a raw cursor or a paged list.
    QString buildRecordStatement(const QString& filter, int ids);
    QSqlDatabase database() const;
    // "SELECT expression" over the rows select(filter) would list, all pages, without ORDER BY;
    // the expression is built from table definitions (e.g. "SUM(GV_X.AMOUNT)").
    QString buildAggregateStatement(const QString& expression, const QString& filter);

    // Rows of the last select. size() counts the rows (the driver reports no size).
    bool isActive() const;
    bool isSelect() const;
    bool isValid() const;
    int at() const;
    int size();
    bool seek(int i, bool relative = false);
    bool next();
    bool previous();
    bool prev() { return previous(); }
    bool first();
    bool last();
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    // Field names and the current row's values, the fields named "TABLE.COLUMN".
    QSqlRecord record() const;
    int count() const;
    QSqlError lastError() const;
    QSqlQuery& query();

public slots:
    GVDbTable* dbTable();
    void setDbTable(GVDbTable* v);
    virtual bool select(const QString& filter, const QSqlIndex& sort = QSqlIndex());
    void setFindWindow(GVFindWindow* fw);
    GVFindWindow* getFindWindow();
    virtual void setFilter(const QString& filter);
    QString getFilter();

protected:
    void renameColumns();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSQLSELECTCURSOR_H
