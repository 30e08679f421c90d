/*
 * Shows a wait box that starts busy and stays on screen until finish() clears the flag that
 * reject() and closeEvent() both consult.
 */
#include "gvbackupwaitdialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

struct GVBackupWaitDialog::Private
{
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    // Goes to false in finish() and is never set back, so one dialog serves one wait.
    bool busy = true;
};

GVBackupWaitDialog::GVBackupWaitDialog(QWidget* parent) : QDialog(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("GVBackupWaitDialog"));
    setWindowTitle(QStringLiteral("Kopie zapasowe"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    d->label = new QLabel(QStringLiteral("Proszę czekać"), this);
    d->label->setObjectName(QStringLiteral("label"));
    d->button = new QPushButton(QStringLiteral("OK"), this);
    d->button->setObjectName(QStringLiteral("ok"));
    // accept() does not look at busy, so the disabled button is what stops a click from ending the
    // wait early.
    d->button->setEnabled(false);
    layout->addWidget(d->label);
    layout->addWidget(d->button);
    connect(d->button, &QPushButton::clicked, this, &QDialog::accept);
}

void GVBackupWaitDialog::finish(const QString& text)
{
    d->busy = false;
    d->label->setText(text);
    d->button->setEnabled(true);
}

QString GVBackupWaitDialog::text() const
{
    return d->label->text();
}

// Leaving early would let the caller work on while the connection may be closed or the file replaced.
void GVBackupWaitDialog::reject()
{
    if (!d->busy)
        QDialog::reject();
}

// The window's close button comes here, while Escape goes straight to reject().
void GVBackupWaitDialog::closeEvent(QCloseEvent* event)
{
    if (d->busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool GVBackupWaitDialog::isBusy() const { return d->busy; }
QPushButton* GVBackupWaitDialog::okButton() const { return d->button; }

// Defined where Private is complete, since unique_ptr cannot delete an incomplete type.
GVBackupWaitDialog::~GVBackupWaitDialog() = default;
