#include "gvxlistbox.h"
#include "gvwidgetregistry.h"

GVXListBox::GVXListBox(QWidget* parent, const char* name)
    : QListWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
}

GV_REGISTER_WIDGET(GVXListBox)
