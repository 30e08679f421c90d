#ifndef GVMOVEMENU_H
#define GVMOVEMENU_H

#include "gvmailitemsglobal.h"

#include "gvsendingmenu.h"

#include <memory>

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
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMOVEMENU_H
