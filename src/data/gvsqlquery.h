#ifndef GVSQLQUERY_H
#define GVSQLQUERY_H

#include "gvglobal.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

class GVSqlStatement;

// A query that runs its text at construction (an empty text runs nothing).
class GVAPPF_EXPORT GVSqlQuery : public QSqlQuery
{
public:
    explicit GVSqlQuery(const QString& sql = QString(), QSqlDatabase* db = nullptr);
    // Runs sql with values bound to its "?" placeholders, in order.
    GVSqlQuery(const QString& sql, const QVariantList& values, QSqlDatabase* db = nullptr);
    explicit GVSqlQuery(const GVSqlStatement& statement, QSqlDatabase* db = nullptr);
    virtual ~GVSqlQuery();

    // Doubles apostrophes and turns line feeds into blanks; adds no surrounding apostrophes.
    static QString quote(const QString& s);
};

#endif // GVSQLQUERY_H
