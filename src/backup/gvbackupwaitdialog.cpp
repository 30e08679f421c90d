#include "gvbackupwaitdialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

GVBackupWaitDialog::GVBackupWaitDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GVBackupWaitDialog"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_label = new QLabel(QStringLiteral("Proszę czekać"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_button = new QPushButton(QStringLiteral("OK"), this);
    m_button->setObjectName(QStringLiteral("ok"));
    m_button->setEnabled(false);
    layout->addWidget(m_label);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &QDialog::accept);
}

void GVBackupWaitDialog::finish(const QString& text)
{
    m_busy = false;
    m_label->setText(text);
    m_button->setEnabled(true);
}

QString GVBackupWaitDialog::text() const
{
    return m_label->text();
}

// While gbak runs the database connection is closed; leaving early would let the caller work on it.
void GVBackupWaitDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void GVBackupWaitDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
