/*
 * Dialog that lists the backup files of one database and restores or deletes the chosen one.
 * setFilter() has to be called first: it stores the symbol and target and fills the list, which is
 * empty until then. Both actions need a current item and a confirmation, build the file path from
 * the item's text and read the folder again afterwards. A restore first makes a copy of the
 * current data and goes no further if that fails.
 */
#include "backups.h"

#include "gvbackup.h"
#include "gvdbconnection.h"
#include "gvmessagehandler.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStyle>

#include <algorithm>

struct backups::Private
{
    // File name prefix of the backups shown, also passed on when a new copy is made.
    QString symbol;
    // Database file named by the caller; a restore writes to it only when the default connection
    // has no database name.
    QString target;
    bool closeAfterRestore = false;
};

backups::backups(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl), d(std::make_unique<Private>())
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("backups"));
    setModal(modal);

    // The dialog is the parent of the list and the buttons and deletes them, so the destructor has
    // nothing to do for them.
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    list->setGeometry(10, 10, 370, 300);

    restore = new QPushButton(this);
    restore->setObjectName(QStringLiteral("restore"));
    restore->setGeometry(10, 320, 130, 30);
    restore->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    deleteBackup = new QPushButton(this);
    deleteBackup->setObjectName(QStringLiteral("deleteBackup"));
    deleteBackup->setGeometry(150, 320, 111, 30);
    deleteBackup->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

    cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(270, 320, 111, 30);
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    languageChange();
    resize(QSize(392, 369).expandedTo(minimumSizeHint()));

    connect(restore, &QPushButton::clicked, this, &backups::restoreBackup);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(deleteBackup, &QPushButton::clicked, this, &backups::delBackup);
    init();
}

backups::~backups() = default;

void backups::init()
{
}

void backups::languageChange()
{
    setWindowTitle(QStringLiteral("Zarządzanie kopiami danych"));
    restore->setText(QStringLiteral("Przywróć kopię"));
    deleteBackup->setText(QStringLiteral("Usuń kopię"));
    cancel->setText(QStringLiteral("Anuluj"));
}

void backups::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

void backups::setFilter(const QString& s, const QString& t)
{
    d->symbol = s;
    d->target = t;
    refreshView(s);
}

void backups::refreshView(const QString& symbol)
{
    QDir dir(GVBackup::backupFolder(false));
    // The symbol is a prefix matched with case: "led" finds "led1.bak" but not "LED1.bak". An
    // empty symbol matches every .bak file.
    QFileInfoList files = dir.entryInfoList(QStringList() << symbol + QStringLiteral("*.bak"),
                                            QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    // Newest first, since the latest copy is the likeliest choice; files with equal times go by
    // name, so the order stays the same between refreshes.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        if (ta != tb)
            return ta > tb;
        return a.fileName() < b.fileName();
    });
    // Deletes the items, so an item's text must be read before a refresh, as both actions do.
    list->clear();
    for (const QFileInfo& f : files)
        list->addItem(f.fileName());
}

// Guards both actions, which afterwards use currentItem() without testing it for null.
bool backups::checkChosen()
{
    if (list->currentItem())
        return true;
    GVMessageHandler::warning(QStringLiteral("Kopie zapasowe"),
                              QStringLiteral("Musisz wybrać pozycję, którą chcesz usunąć."));
    return false;
}

void backups::delBackup()
{
    if (!checkChosen())
        return;
    const int answer = GVMessageHandler::handler()->show(
        GVMessageHandler::Warning, QStringLiteral("Kopie zapasowe"),
        QStringLiteral("Czy napewno chcesz usunąć wybraną kopię zapasową?\nPóźniejsze jej odzyskanie nie będzie możliwe"),
        QStringList() << QStringLiteral("Usuń") << QStringLiteral("Anuluj"), 0, 1);
    // Answer 0 is the first button, the one that deletes; any other answer leaves the file alone.
    if (answer != 0)
        return;
    // The name is appended directly, so backupFolder() has to return a path that ends in a
    // separator. The refresh reads the disk, so a file that could not be removed is listed again.
    QFile::remove(GVBackup::backupFolder(false) + list->currentItem()->text());
    refreshView(d->symbol);
}

void backups::restoreBackup()
{
    if (!checkChosen())
        return;
    const int answer = GVMessageHandler::handler()->show(
        GVMessageHandler::Warning, QStringLiteral("Kopie zapasowe"),
        QStringLiteral("Czy napewno chcesz przywrócić wybraną kopię zapasową?\n"
                       "(automatycznie zostanie utworzona kopia bieżących danych)."),
        QStringList() << QStringLiteral("Przywróć") << QStringLiteral("Anuluj"), 1, -1);
    if (answer != 0)
        return;
    const QString file = GVBackup::backupFolder(false) + list->currentItem()->text();
    // The copy replaces the database the program works on, whatever file the caller names.
    const QString open = GVDbConnection::defaultDatabaseName();
    // With a database name set on the default connection, the target given to setFilter() is not
    // used for the restore.
    const QString target = open.isEmpty() ? d->target : open;
    GVBackup backup;
    backup.createBackup(true, d->symbol, d->target);
    // Without a copy of the current data a failed restore could not be undone.
    if (!backup.succeeded()) {
        GVMessageHandler::warning(QStringLiteral("Kopie zapasowe"),
                                  QStringLiteral("Nie udało się utworzyć kopii bieżących danych.\n"
                                                 "Wybrana kopia nie została przywrócona."));
        refreshView(d->symbol);
        return;
    }
    backup.restoreBackup(file, target);
    refreshView(d->symbol);
    // succeeded() was asked above about the copy and is asked here about the restore. After a
    // failed restore the dialog stays open, so another backup can be chosen; accept() lets the
    // caller tell a restore from a cancelled dialog.
    if (d->closeAfterRestore && backup.succeeded())
        accept();
}

// Off by default: the dialog then stays open after a restore, and the user closes it.
void backups::setCloseAfterRestore(bool on)
{
    d->closeAfterRestore = on;
}

QString backups::symbol() const { return d->symbol; }
QString backups::target() const { return d->target; }
