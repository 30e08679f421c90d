#ifndef WAITDIALOGANSWERER_H
#define WAITDIALOGANSWERER_H

#include "gvbackupwaitdialog.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>

// Plays the user in front of the backup wait dialog: clicks "OK" once it is enabled and keeps the
// outcome texts shown. Also notes whether the default connection was open while the work ran.
class WaitDialogAnswerer
{
public:
    WaitDialogAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<GVBackupWaitDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (dialog->isBusy()) {
                    if (QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen())
                        openWhileBusy = true;
                    // Escape must not end the wait while gbak runs.
                    dialog->reject();
                    if (!dialog->isVisible())
                        closedWhileBusy = true;
                } else if (dialog->okButton()->isEnabled()) {
                    texts << dialog->text();
                    dialog->okButton()->click();
                }
            }
        });
        m_timer.start();
    }

    QStringList texts;
    bool openWhileBusy = false;
    bool closedWhileBusy = false;

private:
    QTimer m_timer;
};

#endif // WAITDIALOGANSWERER_H
