#ifndef GVMAILDIRCHOOSERCONSTRAINED_H
#define GVMAILDIRCHOOSERCONSTRAINED_H

#include "gvmaildirchooser.h"

// The chooser of moves and copies: messages may not be put into the outbox by hand.
class GVMailDirChooserConstrained : public GVMailDirChooser
{
    Q_OBJECT
public:
    GVMailDirChooserConstrained();
    ~GVMailDirChooserConstrained() override;

    bool selectionMadeMethod(int id) override;
};

#endif // GVMAILDIRCHOOSERCONSTRAINED_H
