#ifndef GVMAILBASE_H
#define GVMAILBASE_H

#include "gvmailglobal.h"

// Source a message may be built from; callers pass none, so an empty message is made.
class GVMAIL_EXPORT GVMailBase
{
public:
    GVMailBase();
    virtual ~GVMailBase();
};

#endif // GVMAILBASE_H
