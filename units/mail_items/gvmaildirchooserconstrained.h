#ifndef GVMAILDIRCHOOSERCONSTRAINED_H
#define GVMAILDIRCHOOSERCONSTRAINED_H

#include "gvmailitemsglobal.h"

#include "gvmaildirchooser.h"

// The chooser of moves and copies: messages may not be put into the outbox by hand.
class GVMAILITEMS_EXPORT GVMailDirChooserConstrained : public GVMailDirChooser
{
    Q_OBJECT
public:
    GVMailDirChooserConstrained();
    ~GVMailDirChooserConstrained() override;

    bool selectionMadeMethod(int id) override;
};

#endif // GVMAILDIRCHOOSERCONSTRAINED_H
