#ifndef GVBACKUPWAITDIALOG_H
#define GVBACKUPWAITDIALOG_H

#include "gvglobal.h"
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

// Holds the user while a backup or restore runs: "Proszę czekać" and an "OK" button that stays
// disabled, and the dialog cannot be closed, until the work is over.
class GVAPPF_EXPORT GVBackupWaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GVBackupWaitDialog(QWidget* parent = nullptr);
    ~GVBackupWaitDialog() override;

    // Shows the outcome and lets the user close the dialog.
    void finish(const QString& text);
    bool isBusy() const;
    QString text() const;
    QPushButton* okButton() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVBACKUPWAITDIALOG_H
