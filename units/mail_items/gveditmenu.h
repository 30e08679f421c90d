#ifndef GVEDITMENU_H
#define GVEDITMENU_H

#include "gvmailitemsglobal.h"

#include <QMenu>

class QTextEdit;

// Undo, clipboard and selection of a mail window's text.
class GVMAILITEMS_EXPORT GVEditMenu : public QMenu
{
    Q_OBJECT
public:
    GVEditMenu(QTextEdit* edit, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVEditMenu() override;
};

#endif // GVEDITMENU_H
