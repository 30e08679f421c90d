#ifndef GVMOVEMENU_H
#define GVMOVEMENU_H

#include "gvmailitemsglobal.h"

#include "gvsendingmenu.h"

class GVMailItemsUnit;

// Adds moving and copying the selected messages to a folder the user picks.
class GVMAILITEMS_EXPORT GVMoveMenu : public GVSendingMenu
{
    Q_OBJECT
public:
    GVMoveMenu(GVMailItemsUnit* unit, GVFindWindow* window, QWidget* parent = nullptr,
               const char* name = nullptr);
    ~GVMoveMenu() override;

public slots:
    void onAboutToShow() override;
    void onMove();
    void onCopy();

protected:
    GVMailItemsUnit* unit() const;

private:
    QPointer<GVMailItemsUnit> m_unit;
};

#endif // GVMOVEMENU_H
