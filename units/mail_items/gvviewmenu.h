#ifndef GVVIEWMENU_H
#define GVVIEWMENU_H

#include "gvmailitemsglobal.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class GVMailEditWindowBase;
class QAction;

// Which of the optional address lines a mail window shows; each toggle is remembered.
class GVMAILITEMS_EXPORT GVViewMenu : public QMenu
{
    Q_OBJECT
public:
    explicit GVViewMenu(GVMailEditWindowBase* window);
    ~GVViewMenu() override;

public slots:
    void onFrom();
    void onReplyTo();
    void onBcc();
    void onCc();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVVIEWMENU_H
