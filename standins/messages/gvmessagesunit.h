#ifndef GVMESSAGESUNIT_H
#define GVMESSAGESUNIT_H

#include "gvunit.h"

class GVMessage;

// Stores the messages users send each other and lists them.
class GVMessagesUnit : public GVUnit
{
    Q_OBJECT
public:
    GVMessagesUnit();

    // Takes ownership of the message and stores it.
    Q_INVOKABLE void acceptMessage(GVMessage* message);

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVMESSAGESUNIT_H
