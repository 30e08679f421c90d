#ifndef GVUPDATEWAITDIALOG_H
#define GVUPDATEWAITDIALOG_H

#include "gvdatabaseupdater.h"
#include "gvglobal.h"
#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;

// Holds the user while the start brings the database up to date, which on a large database takes
// minutes: says so, that the program must not be closed meanwhile, which step of how many runs and
// how long the update has taken. It cannot be closed; its owner deletes it when the update is over.
class GVAPPF_EXPORT GVUpdateWaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GVUpdateWaitDialog(QWidget* parent = nullptr);
    ~GVUpdateWaitDialog() override;

    void showStep(GVDatabaseUpdater::Step what, int step, int steps);
    // What happened on the way (an interrupted earlier update put right, for instance), said
    // between the message and the step for as long as the window shows; each text a paragraph.
    void tell(const QString& text);
    // The message above the step.
    QString text() const;
    QString stepText() const;
    QProgressBar* progressBar() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVUPDATEWAITDIALOG_H
