/*
 * Keeps one user id and working date for the whole process and reads the user name and circulating
 * year from the database. The id must be set before the name is first asked for, unless a name was
 * already put in the cache. The year's date lookup uses the year id and falls back to the working
 * date.
 */
#include "gvsession.h"

#include "gvsqlquery.h"

namespace {
struct SessionState
{
    int loggedUserId = 0;
    QDate systemDate;
};

SessionState& state()
{
    static SessionState s;
    return s;
}
} // namespace

void GVSession::setLoggedUserId(int id)
{
    state().loggedUserId = id;
}

int GVSession::loggedUserId()
{
    return state().loggedUserId;
}

QString& GVSession::userName()
{
    static QString name;
    return name;
}

QString GVSession::loggedUserName()
{
    // Held by reference, so the assignment below fills the cache and later calls skip the query.
    QString& name = userName();
    if (!name.isEmpty())
        return name;
    const int id = loggedUserId();
    if (!id)
        GV_FATAL(QStringLiteral("if (!senderId). Check if USERS module is loaded."));
    GVSqlQuery q(QStringLiteral("SELECT GV_USER.NAME FROM GV_USER WHERE GV_USER.ID=") + QString::number(id));
    if (!q.next())
        GV_FATAL(QStringLiteral("There is no such user."));
    name = q.value(0).toString();
    return name;
}

void GVSession::setSystemDate(const QDate& date)
{
    state().systemDate = date;
}

QDate GVSession::systemDate()
{
    // A default QDate is invalid, so setting QDate() brings back today's date, read afresh on each
    // call.
    const QDate d = state().systemDate;
    return d.isValid() ? d : QDate::currentDate();
}

int GVSession::actualCirculatingYearId()
{
    GVSqlQuery q(QStringLiteral("select gv_meta_dictionary.DICTIONARY_TYPE from gv_meta_dictionary  "
                                "where gv_meta_dictionary.ID = -10 ;"));
    if (!q.next())
        return -1;
    // NULL or non-numeric text converts to 0 and so also ends as -1.
    const int id = q.value(0).toInt();
    return id < 1 ? -1 : id;
}

QDate GVSession::actualCirculatingYearDate()
{
    QDate date = systemDate();
    GVSqlQuery q(QStringLiteral(" select GV_PERIOD.PERIOD_END  FROM GV_PERIOD where GV_PERIOD.NUMBER = 1 "
                                "AND GV_PERIOD.ID_GV_CIRCULATING_YEAR = ")
                 + QString::number(actualCirculatingYearId()) + QStringLiteral(" ;"));
    if (q.next())
        date = q.value(0).toDate();
    return date;
}
