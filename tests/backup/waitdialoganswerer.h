#ifndef WAITDIALOGANSWERER_H
#define WAITDIALOGANSWERER_H

#include "gvbackupwaitdialog.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>

// Plays the user in front of the backup wait dialog: clicks "OK" once it is enabled and keeps the
// outcome texts shown. Also notes whether the default connection was open while the work ran.
class WaitDialogAnswerer : public QObject
{
public:
    WaitDialogAnswerer()
    {
        // The connection is looked at when the busy dialog appears: a short piece of work on a busy
        // machine may end before the first tick of the timer below.
        qApp->installEventFilter(this);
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<GVBackupWaitDialog*>(watched);
            if (dialog && dialog->isBusy() && QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen())
                openWhileBusy = true;
        }
        return false;
    }

private:
    QTimer m_timer;
};

#endif // WAITDIALOGANSWERER_H
