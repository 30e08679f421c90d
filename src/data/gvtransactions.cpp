/*
 * Keeps one flag and one error list for the transaction on the default connection. start() opens
 * it, addError() gathers failures, and stop() commits only if the list is empty.
 */
#include "gvtransactions.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace {
bool g_active = false;
} // namespace

QStringList* GVTransactions::errorList()
{
    static QStringList errors;
    return &errors;
}

void GVTransactions::addError(const QString& error)
{
    errorList()->append(error);
}

void GVTransactions::clearErrors()
{
    errorList()->clear();
}

bool GVTransactions::isActive()
{
    return g_active;
}

void GVTransactions::start()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        db.open();
    if (db.transaction())
        g_active = true;
    else
        GV_TRACE(QStringLiteral("startTransaction : ") + db.lastError().text());
    // stop() leaves its errors in the list; without this they would make the next transaction roll
    // back.
    clearErrors();
}

void GVTransactions::rollback()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.rollback())
        GV_TRACE(QStringLiteral("rollbackTransaction : ") + db.lastError().text());
    g_active = false;
    clearErrors();
}

GVResult GVTransactions::stop()
{
    QSqlDatabase db = QSqlDatabase::database();
    const QStringList* errors = errorList();
    QString text;
    // Filled only when the commit itself is refused. Gathered errors go into text alone: "a" and
    // "b" give "a<br>b<br>".
    QString dbError;
    if (errors->isEmpty()) {
        g_active = false;
        if (db.commit())
            return GVResult();
        // A commit the server refused leaves nothing written; say so instead of reporting success.
        dbError = db.lastError().text();
        text = dbError + QStringLiteral("<br>");
    } else {
        for (const QString& e : *errors)
            text += e + QStringLiteral("<br>");
    }
    db.rollback();
    g_active = false;
    return GVResult::failure(text, dbError);
}
