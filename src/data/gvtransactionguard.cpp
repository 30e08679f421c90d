/*
 * Decides at construction whether to join the transaction of GVTransactions or open its own, and
 * the later calls follow that choice. A joined guard leaves commit and rollback to the outer owner
 * and only passes errors on.
 */
#include "gvtransactionguard.h"

#include "gvtransactions.h"

#include <QSqlDatabase>
#include <QSqlError>

GVTransactionGuard::GVTransactionGuard()
{
    m_joined = GVTransactions::isActive();
    if (!m_joined)
        m_open = QSqlDatabase::database().transaction();
}

GVTransactionGuard::~GVTransactionGuard()
{
    if (m_open)
        QSqlDatabase::database().rollback();
}

void GVTransactionGuard::fail(const QString& error)
{
    m_failed = true;
    if (m_joined)
        GVTransactions::addError(error);
}

bool GVTransactionGuard::commit()
{
    if (m_joined)
        return !m_failed;
    if (!m_open)
        return false;
    if (m_failed)
        return false; // destructor rolls back
    QSqlDatabase db = QSqlDatabase::database();
    // Cleared before the commit, so the destructor does not roll back again after either outcome.
    m_open = false;
    if (db.commit())
        return true;
    GV_TRACE(QStringLiteral("commit failed : ") + db.lastError().text());
    db.rollback();
    return false;
}
