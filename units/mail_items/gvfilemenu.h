#ifndef GVFILEMENU_H
#define GVFILEMENU_H

#include "gvmailitemsglobal.h"

#include <QMenu>

class GVFileMenuReceiver;

// Sending, saving and closing of a mail window, carried out by its receiver.
class GVMAILITEMS_EXPORT GVFileMenu : public QMenu
{
    Q_OBJECT
public:
    GVFileMenu(GVFileMenuReceiver* receiver, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVFileMenu() override;
};

#endif // GVFILEMENU_H
