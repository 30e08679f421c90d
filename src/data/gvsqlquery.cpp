#include "gvsqlquery.h"

GVSqlQuery::GVSqlQuery(const QString& sql, QSqlDatabase* db)
    : QSqlQuery(db ? *db : QSqlDatabase::database())
{
    if (!sql.isEmpty())
        exec(sql);
}

GVSqlQuery::~GVSqlQuery() = default;

QString GVSqlQuery::quote(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}
