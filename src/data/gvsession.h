#ifndef GVSESSION_H
#define GVSESSION_H

#include "gvglobal.h"
#include <QDate>
#include <QString>

// The working session of this process: the logged user, the working date and the
// circulating year the settings point at.
class GVAPPF_EXPORT GVSession
{
public:
    static void setLoggedUserId(int id);
    static int loggedUserId();
    // Read once from GV_USER and kept; ends the program when no user is logged or known.
    static QString loggedUserName();
    // The cached name; writable so hosts and tests can name the user without a database.
    static QString& userName();

    // Today unless the shell set another working date.
    static void setSystemDate(const QDate& date);
    static QDate systemDate();

    static int actualCirculatingYearId();
    static QDate actualCirculatingYearDate();
};

#endif // GVSESSION_H
