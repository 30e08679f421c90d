/*
 * Runs SQL during construction, on the given connection or else Qt's default one, so callers learn
 * of a failure from isActive() or lastError().
 */
#include "gvsqlquery.h"

#include "gvsqlstatement.h"

GVSqlQuery::GVSqlQuery(const QString& sql, QSqlDatabase* db)
    : QSqlQuery(db ? *db : QSqlDatabase::database())
{
    if (!sql.isEmpty())
        exec(sql);
}

GVSqlQuery::GVSqlQuery(const QString& sql, const QVariantList& values, QSqlDatabase* db)
    : QSqlQuery(db ? *db : QSqlDatabase::database())
{
    // Stopping after a failed prepare leaves its error in lastError().
    if (sql.isEmpty() || !prepare(sql))
        return;
    for (int i = 0; i < values.size(); ++i)
        bindValue(i, values.at(i));
    exec();
}

GVSqlQuery::GVSqlQuery(const GVSqlStatement& statement, QSqlDatabase* db)
    : GVSqlQuery(statement.text(), statement.values(), db)
{
}

GVSqlQuery::~GVSqlQuery() = default;

QString GVSqlQuery::quote(const QString& s)
{
    return GVSqlStatement::escape(s);
}
