#ifndef GVAPPWINDOW_P_H
#define GVAPPWINDOW_P_H

#include <QDate>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

// Private record of GVAppWindow; the shell's state joins it here.
class GVAppWindowPrivate
{
public:
    QMap<QString, QStringList> roles;
    int loggedUserId = 0;
    QDate systemDate;
};

#endif // GVAPPWINDOW_P_H
