#ifndef GVTRANSACTIONGUARD_H
#define GVTRANSACTIONGUARD_H

#include "gvglobal.h"
#include <QString>

// Joins the open application transaction or opens its own on the default connection.
// An own transaction rolls back on scope exit unless commit() ran; a joined one adds its
// failures to the transaction's error list so that the outer stop rolls back.
class GVAPPF_EXPORT GVTransactionGuard
{
public:
    GVTransactionGuard();
    ~GVTransactionGuard();
    GVTransactionGuard(const GVTransactionGuard&) = delete;
    GVTransactionGuard& operator=(const GVTransactionGuard&) = delete;

    bool joined() const { return m_joined; }
    // Records a failed statement: an own transaction will roll back, a joined one adds a db error.
    void fail(const QString& error);
    bool failed() const { return m_failed; }
    // Commits an own transaction (false when the commit failed or a statement failed);
    // for a joined one returns whether no statement failed.
    bool commit();

private:
    bool m_joined = false;
    bool m_open = false;
    bool m_failed = false;
};

#endif // GVTRANSACTIONGUARD_H
