#ifndef GVDBTABLE_H
#define GVDBTABLE_H

#include "gvglobal.h"
#include "gvrefcounter.h"

#include <QObject>
#include <QString>

#include <memory>

class GVDbField;
class GVSqlCursor;
class GVSqlSelectCursor;
struct GVDbTablePrivate;

// Definition of one unit's table: name, caption and ordered columns; validates a cursor's
// edit buffer and writes the unit's list query with the joins of referenced tables.
class GVAPPF_EXPORT GVDbTable : public QObject
{
    Q_OBJECT
public:
    GVDbTable(const QString& tableName, const QString& label);
    ~GVDbTable() override;

public slots:
    void initPrivate(const QString& tableName, const QString& label);
    QString tableName();
    void setTableName(const QString& v);
    QString label();
    void setLabel(const QString& v);
    QString toolTip();
    void setToolTip(const QString& v);
    // Appends the field (the column order of lists and queries); the table does not delete it.
    void addField(GVDbField* f);
    GVDbField* getField(int i);
    // First field whose column name equals name, ignoring case.
    GVDbField* getField(const QString& name);
    // First field whose "TABLE.COLUMN" (or "ALIAS.COLUMN") equals name, ignoring case.
    GVDbField* findSqlField(const QString& name);
    int fieldCount();
    // Which of this child table's rows a parent record's delete takes besides naming the record: a
    // condition over the table's columns, written by the program (empty: every row naming it).
    void setTakenWithParent(const QString& condition);
    QString takenWithParent() const;
    // Largest level of all fields' validations (every field runs).
    virtual int validate(GVRefCounter<GVSqlCursor> cursor);
    // Rows per list page from SETTINGS:SPLIT_COUNT; an unusable value gives the default.
    static int splitCount();
    // The list query: mode 0 whole statement, 1 select part, 2 from part, 3 where part.
    QString getSelectQuery(int mode = 0, GVSqlSelectCursor* sc = nullptr);

protected:
    std::unique_ptr<GVDbTablePrivate> const d;
};

#endif // GVDBTABLE_H
