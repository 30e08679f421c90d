#ifndef BACKUPS_H
#define BACKUPS_H

#include "gvglobal.h"
#include <QDialog>

#include <memory>

class QListWidget;
class QPushButton;

// Lists the backup files of one database, newest first, and deletes or restores the chosen one.
class GVAPPF_EXPORT backups : public QDialog
{
    Q_OBJECT
public:
    explicit backups(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                     Qt::WindowFlags fl = Qt::WindowFlags());
    ~backups() override;

    QListWidget* list;
    QPushButton* restore;
    QPushButton* deleteBackup;
    QPushButton* cancel;

    QString symbol() const;
    QString target() const;
    // The list is accepted and closes once a chosen backup has been restored.
    void setCloseAfterRestore(bool on);

public slots:
    void refreshView(const QString& symbol);
    void delBackup();
    void restoreBackup();
    void setFilter(const QString& s, const QString& t);

protected slots:
    void languageChange();

protected:
    void changeEvent(QEvent* event) override;

private:
    void init();
    // Warns when no backup is chosen.
    bool checkChosen();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // BACKUPS_H
