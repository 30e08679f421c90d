#ifndef GVMAILADDR_H
#define GVMAILADDR_H

#include "gvmailglobal.h"

#include <QString>

// Checks address lists as typed by the user ("a@b.pl, Jan Kowalski <jan@c.pl>").
class GVMAIL_EXPORT GVMailAddr
{
public:
    // 0 when every address of the comma list is valid (an empty list is), else the number of
    // faulty entries, which are put into bad joined by ", ".
    static int testMulti(QString& bad, const QString& list);
};

#endif // GVMAILADDR_H
