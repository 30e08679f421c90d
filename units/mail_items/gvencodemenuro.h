#ifndef GVENCODEMENURO_H
#define GVENCODEMENURO_H

#include "gvmailitemsglobal.h"

#include "gvencodemenu.h"

// The viewer's encoding menu: the same sets plus "Domyślne", the message's own encoding.
class GVMAILITEMS_EXPORT GVEncodeMenuRo : public GVEncodeMenu
{
    Q_OBJECT
public:
    explicit GVEncodeMenuRo(GVMainWindow* window);
    ~GVEncodeMenuRo() override;

public slots:
    void onActivated(int id) override;
};

#endif // GVENCODEMENURO_H
