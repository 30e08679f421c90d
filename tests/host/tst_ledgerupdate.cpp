#include "backups.h"
#include "gvbackup.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "ledgerhost.h"
#include "../backup/waitdialoganswerer.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// A database the start cannot bring up to date: the box says why and offers the backup list, after
// which the update runs again; or the program ends with the database as it was.
class tst_LedgerUpdate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wayOutOfAFailedUpdate();

private:
    int count(const QString& sql) { return GVTestDatabase::scalar(sql).toInt(); }
};

void tst_LedgerUpdate::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_LedgerUpdate::cleanup()
{
    GVMessageBox::setResponder(nullptr);
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
}

void tst_LedgerUpdate::wayOutOfAFailedUpdate()
{
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QString good;
    {
        GVBackup backup;
        backup.createBackup(false, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
        QVERIFY(backup.succeeded());
        good = QFileInfo(backup.backupFile()).fileName();
    }
    // Half updated by a run of another computer, whose backup is not here.
    QVERIFY(db.exec(QStringList() << QStringLiteral("INSERT INTO GV_UPDATE_CONTROL (VERSION, UPDATE_DATE) VALUES "
                                                    "('~update 0123456789abcdef0123456789abcdef', CURRENT_DATE)")
                                  << QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)")));
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    auto write = [&updates](const QString& name, const QByteArray& text) {
        QFile f(updates.path() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("order.update"), "x.update\n");
    write(QStringLiteral("x.update"), "$x-1\nCREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)\n");

    QString answer = QStringLiteral("Zakończ");
    GVMessageBox::setResponder([&answer](const GVMessageBox::Record& r) {
        if (r.buttons.contains(LedgerHost::kBackupsButton))
            return int(r.buttons.indexOf(answer));
        return int(r.buttons.indexOf(QStringLiteral("Przywróć")));
    });
    QString error;
    QVERIFY(!LedgerHost::bringUpToDate(updates.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("na tym komputerze nie ma zapisu")), qPrintable(error));
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(box.caption, QStringLiteral("Błąd bazy danych"));
    QCOMPARE(box.buttons, QStringList() << LedgerHost::kBackupsButton << QStringLiteral("Zakończ"));
    QVERIFY2(box.text.contains(error), qPrintable(box.text));
    QVERIFY(box.text.contains(QStringLiteral("przywrócić bazę danych z kopii zapasowej")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X1'")), 1);

    // The user opens the list, restores the backup made before the update, and the start goes on.
    answer = LedgerHost::kBackupsButton;
    bool restoreClicked = false;
    QTimer picker;
    picker.setInterval(10);
    connect(&picker, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* list = qobject_cast<backups*>(w);
            // Not while the restore's own boxes are up.
            if (!list || !list->isVisible() || QApplication::activeModalWidget() != list)
                continue;
            if (!restoreClicked) {
                auto* items = list->findChild<QListWidget*>(QStringLiteral("list"));
                const QList<QListWidgetItem*> found = items->findItems(good, Qt::MatchExactly);
                if (found.size() != 1)
                    return;
                restoreClicked = true;
                items->setCurrentItem(found.first());
                list->findChild<QPushButton*>(QStringLiteral("restore"))->click();
            } else {
                list->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            }
        }
    });
    picker.start();
    QVERIFY2(LedgerHost::bringUpToDate(updates.path(), &error), qPrintable(error));
    picker.stop();
    QVERIFY(restoreClicked);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$x-1'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION STARTING WITH '~'")), 0);
}

GV_TEST_MAIN(tst_LedgerUpdate)
#include "tst_ledgerupdate.moc"
