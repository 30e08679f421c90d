#ifndef GVPROPSMENU_H
#define GVPROPSMENU_H

#include "gvmailitemsglobal.h"

#include "gvmovemenu.h"

#include <QList>

#include <memory>

// The whole context menu of the mail list: reply, move, copy and the read marks, offering only
// the marks that would change something in the selection.
class GVMAILITEMS_EXPORT GVPropsMenu : public GVMoveMenu
{
    Q_OBJECT
public:
    GVPropsMenu(GVMailItemsUnit* unit, GVFindWindow* window, QWidget* parent = nullptr,
                const char* name = nullptr);
    ~GVPropsMenu() override;

    QAction* readAction() const;
    QAction* unreadAction() const;

public slots:
    void onAboutToShow() override;
    void onRead();
    void onUnread();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVPROPSMENU_H
