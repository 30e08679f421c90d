#ifndef GVTRANSACTIONS_H
#define GVTRANSACTIONS_H

#include "gvglobal.h"
#include "gvresult.h"

#include <QStringList>

// The application-wide transaction on the default connection and the list of database errors
// gathered while it is open: a transaction with errors is rolled back instead of committed.
class GVAPPF_EXPORT GVTransactions
{
public:
    static QStringList* errorList();
    static void addError(const QString& error);
    static void clearErrors();
    static bool isActive();

    static void start();
    // Ends the open transaction without writing anything of it.
    static void rollback();
    // Commits when no error was gathered; otherwise, or when the commit fails, rolls back and
    // returns the errors, each followed by "<br>".
    static GVResult stop();
};

#endif // GVTRANSACTIONS_H
