#ifndef GVSENDINGMENU_H
#define GVSENDINGMENU_H

#include "gvmailitemsglobal.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class GVFindWindow;
class QAction;

// Context menu of the mail list: the reply to the previewed message.
class GVMAILITEMS_EXPORT GVSendingMenu : public QMenu
{
    Q_OBJECT
public:
    GVSendingMenu(GVFindWindow* window, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVSendingMenu() override;

    void setReplyVisible(bool visible);
    QAction* replyAction() const;

public slots:
    virtual void onAboutToShow();

protected:
    GVFindWindow* findWindow() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSENDINGMENU_H
