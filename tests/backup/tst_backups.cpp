/*
 * Tests the dialog that lists backup files and deletes or restores the chosen one. Each test gets
 * an empty temporary folder, which init() makes the backup folder through a setting, so the dialog
 * sees just the files the test puts there. Listing and deleting work on one-byte files with chosen
 * modification times, while the restore tests back up a test database, change a row and look at
 * which state the database holds afterwards. Answers to message boxes are queued before the action
 * that opens the box, and the boxes shown are read back from a history; the whole program shares
 * both, so init() empties them.
 */
#include "backups.h"
#include "gvbackup.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "waitdialoganswerer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// The rows' texts from top to bottom, so comparing them checks the order as well as the names.
QStringList items(const backups& dialog)
{
    QStringList names;
    for (int i = 0; i < dialog.list->count(); ++i)
        names << dialog.list->item(i)->text();
    return names;
}

// Makes the entry of that exact name current. No match, or more than one, gives false, so the test
// stops there and does not delete or restore another file.
bool select(backups& dialog, const QString& name)
{
    const QList<QListWidgetItem*> found = dialog.list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    dialog.list->setCurrentItem(found.first());
    return true;
}
} // namespace

// Qt Test runs init() and cleanup() around each test and each of its data rows, so no row sees the
// files or boxes of the one before.
class tst_backups : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout();
    void listing();
    void nothingChosen_data();
    void nothingChosen();
    void deleteChosen_data();
    void deleteChosen();
    void restoreChosen();
    void restoreDeclined();
    void restoreRefusedWithoutSafetyBackup();
    void restoreGoesIntoTheOpenDatabase();
    void selectBackupOpensList();

private:
    void touch(const QString& name, const QDateTime& time);
    // A user "Anna Kowalska" in the backup, renamed "Jan Nowak" in the database.
    void backUpThenChange(GVTestDatabase& db, const QString& name);
    // Made by init() and deleted, with the files in it, by cleanup(); null between tests.
    QTemporaryDir* m_folder = nullptr;
};

void tst_backups::init()
{
    m_folder = new QTemporaryDir(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), m_folder->path());
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_backups::cleanup()
{
    // Settings are taken back here and not at the end of a test, because a failed check returns
    // from the test at once.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"));
    delete m_folder;
    m_folder = nullptr;
}

// Puts a one-byte file of the given age into the backup folder. A failed check leaves this
// function alone: the calling test runs on.
void tst_backups::touch(const QString& name, const QDateTime& time)
{
    QFile f(m_folder->path() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Written out before the time is set: bytes still buffered would reach the file at closing and
    // give it the present time again.
    f.flush();
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// A failed check returns from this function alone, so callers ask QTest::currentTestFailed()
// before they go on.
void tst_backups::backUpThenChange(GVTestDatabase& db, const QString& name)
{
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('Anna Kowalska')")));
    GVBackup backup;
    backup.doBackup(m_folder->path() + QLatin1Char('/') + name, db.path());
    QVERIFY(backup.succeeded());
    // There is no WHERE, and the tests read the name back without one too: both rely on this being
    // the table's one row.
    QVERIFY(db.exec(QStringLiteral("UPDATE GV_USER SET NAME = 'Jan Nowak'")));
}

void tst_backups::layout()
{
    backups dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("backups"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zarządzanie kopiami danych"));
    // The buttons are looked up by these object names, so a renamed widget fails the test just as
    // a moved one does.
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } children[] = {{"restore", QRect(10, 320, 130, 30), "Przywróć kopię"},
                    {"deleteBackup", QRect(150, 320, 111, 30), "Usuń kopię"},
                    {"cancel", QRect(270, 320, 111, 30), "Anuluj"}};
    for (const auto& c : children) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(c.name));
        QVERIFY2(button, c.name);
        QCOMPARE(button->geometry(), c.geometry);
        QCOMPARE(button->text(), QString::fromUtf8(c.text));
        QVERIFY(!button->icon().isNull());
    }
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("list"));
    QVERIFY(list);
    QCOMPARE(list->geometry(), QRect(10, 10, 370, 300));
    // The cancel button reaches furthest, to x = 270 + 111 = 381 and y = 320 + 30 = 350, so a
    // window of this size shows every child whole.
    QVERIFY(dialog.width() >= 392 && dialog.height() >= 369);
    backups named(nullptr, "kopie");
    QCOMPARE(named.objectName(), QStringLiteral("kopie"));
}

void tst_backups::listing()
{
    const QDateTime t0(QDate(2005, 4, 4), QTime(13, 5, 59));
    touch(QStringLiteral("data_2005-04-04_13-05-59.bak"), t0);
    touch(QStringLiteral("data_2005-04-04_13-05-59_auto.bak"), t0.addSecs(60));
    touch(QStringLiteral("data_2005-04-05_10-00-00.bak"), t0.addDays(1));
    touch(QStringLiteral("data_b.bak"), t0.addSecs(60));          // same time: by name
    // None of the next four may be listed: another symbol, the symbol in capitals, another
    // extension and a folder. The three files are newer than those above, so one let in by mistake
    // would stand at the top.
    touch(QStringLiteral("baza_2005-04-04_13-05-59.bak"), t0.addDays(2));
    touch(QStringLiteral("DATA_2005-04-04_13-05-59.bak"), t0.addDays(2));
    touch(QStringLiteral("data_2005-04-04_13-05-59.txt"), t0.addDays(2));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("data_folder.bak")));

    backups dialog;
    dialog.setFilter(QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    QCOMPARE(dialog.symbol(), QStringLiteral("data"));
    QCOMPARE(dialog.target(), QStringLiteral("db/data.gdb"));
    // Newest first: t0 plus a day, then the two files of t0 + 60 s, then t0 itself. The two of
    // equal time go by name, "data_2..." before "data_b" because '2' sorts before 'b'.
    QCOMPARE(items(dialog), QStringList() << "data_2005-04-05_10-00-00.bak" << "data_2005-04-04_13-05-59_auto.bak"
                                          << "data_b.bak" << "data_2005-04-04_13-05-59.bak");
    // The new symbol replaces the rows and does not add to them.
    dialog.refreshView(QStringLiteral("baza"));
    QCOMPARE(items(dialog), QStringList() << "baza_2005-04-04_13-05-59.bak");
}

void tst_backups::nothingChosen_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("restore") << "restore";
    QTest::newRow("delete") << "deleteBackup";
}

void tst_backups::nothingChosen()
{
    QFETCH(QString, button);
    touch(QStringLiteral("data_1.bak"), QDateTime::currentDateTime());
    backups dialog;
    dialog.setFilter(QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    // Clears a choice the dialog may have made while filling its list. Without a current row
    // either button must stop at one message and leave the file alone.
    dialog.list->setCurrentItem(nullptr);
    dialog.findChild<QPushButton*>(button)->click();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Kopie zapasowe"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Musisz wybrać pozycję, którą chcesz usunąć."));
    QCOMPARE(items(dialog), QStringList() << "data_1.bak");
}

void tst_backups::deleteChosen_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Usuń") << "Usuń" << QStringList{"data_2.bak"};
    QTest::newRow("Anuluj") << "Anuluj" << QStringList{"data_2.bak", "data_1.bak"};
}

void tst_backups::deleteChosen()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    const QDateTime now = QDateTime::currentDateTime();
    // Ten seconds apart, so that the order is certain even where file times are kept in whole
    // seconds.
    touch(QStringLiteral("data_1.bak"), now.addSecs(-10));
    touch(QStringLiteral("data_2.bak"), now);
    backups dialog;
    dialog.setFilter(QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    QVERIFY(select(dialog, QStringLiteral("data_1.bak")));
    // Queued first, because click() returns only when the box has been answered and the deletion
    // done or given up.
    GVMessageBox::enqueueAnswer(answer);
    dialog.deleteBackup->click();
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Czy napewno chcesz usunąć wybraną kopię zapasową?\nPóźniejsze jej odzyskanie nie będzie możliwe"));
    QCOMPARE(GVMessageBox::last().buttons, QStringList() << "Usuń" << "Anuluj");
    QCOMPARE(items(dialog), left);
    // The folder is checked as well as the list. QDir::Time also sorts the newest first, so one
    // expected value serves both.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files, QDir::Time), left);
}

void tst_backups::restoreChosen()
{
    GVTestDatabase db;
    WaitDialogAnswerer user;
    backUpThenChange(db, QStringLiteral("test_2005-04-04_13-05-59"));
    if (QTest::currentTestFailed())
        return;

    backups dialog;
    dialog.setFilter(QStringLiteral("test"), db.path());
    QVERIFY(select(dialog, QStringLiteral("test_2005-04-04_13-05-59.bak")));
    GVMessageBox::enqueueAnswer(QStringLiteral("Przywróć"));
    dialog.restore->click();

    // The question is the one message box: the automatic backup before the restore succeeds
    // without a word, and the restore's success is told in the wait dialog, whose text is in
    // user.texts.
    QCOMPARE(GVMessageBox::history().size(), 1);
    const GVMessageBox::Record question = GVMessageBox::last();
    QCOMPARE(question.caption, QStringLiteral("Kopie zapasowe"));
    QCOMPARE(question.text, QStringLiteral("Czy napewno chcesz przywrócić wybraną kopię zapasową?\n"
                                           "(automatycznie zostanie utworzona kopia bieżących danych)."));
    QCOMPARE(question.buttons, QStringList() << "Przywróć" << "Anuluj");
    QCOMPARE(user.texts, QStringList() << QStringLiteral("Operacja przywracania kopii zakończona pomyślnie"));
    // The backup was made before the rename, so the old name shows that its data replaced the live
    // ones.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_USER")).toString(), QStringLiteral("Anna Kowalska"));
    // The list shows the copy of the data as they were before the restore.
    const QStringList listed = items(dialog);
    // The chosen backup and the automatic one made just before the restore, which is newer and so
    // comes first.
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed.first().endsWith(QStringLiteral("_auto.bak")), qPrintable(listed.first()));
    QCOMPARE(listed.last(), QStringLiteral("test_2005-04-04_13-05-59.bak"));

    // That copy brings the later state back.
    QVERIFY(select(dialog, listed.first()));
    GVMessageBox::enqueueAnswer(QStringLiteral("Przywróć"));
    dialog.restoreBackup();
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_USER")).toString(), QStringLiteral("Jan Nowak"));
}

void tst_backups::restoreDeclined()
{
    touch(QStringLiteral("data_1.bak"), QDateTime::currentDateTime());
    backups dialog;
    dialog.setFilter(QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    QVERIFY(select(dialog, QStringLiteral("data_1.bak")));
    dialog.restoreBackup();   // no scripted answer: the default button "Anuluj"
    // Declining ends the work before the automatic backup, so no second file appears in the list.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(items(dialog), QStringList() << "data_1.bak");
}

// When the copy of the present data cannot be made the restore must not begin, since it would
// overwrite data kept nowhere else.
void tst_backups::restoreRefusedWithoutSafetyBackup()
{
    GVTestDatabase db;
    WaitDialogAnswerer user;
    backUpThenChange(db, QStringLiteral("test_1"));
    if (QTest::currentTestFailed())
        return;
    // Set only now: the backup to restore had to be made by a working program first.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"),
                           GVTestEnv::sourceDir() + QStringLiteral("/tests/backup/fakegbak.sh"));
    backups dialog;
    dialog.setFilter(QStringLiteral("test"), db.path());
    QVERIFY(select(dialog, QStringLiteral("test_1.bak")));
    GVMessageBox::enqueueAnswer(QStringLiteral("Przywróć"));
    dialog.restoreBackup();

    const QList<GVMessageBox::Record> boxes = GVMessageBox::history();
    // In this order: the question, the backup's own failure, and the dialog's word that nothing
    // was restored.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(1).caption, QStringLiteral("Gorvane"));
    QCOMPARE(boxes.at(2).caption, QStringLiteral("Kopie zapasowe"));
    QCOMPARE(boxes.at(2).text, QStringLiteral("Nie udało się utworzyć kopii bieżących danych.\n"
                                              "Wybrana kopia nie została przywrócona."));
    // One text, that of the failed backup: no restore was begun, and the database still has the
    // later name.
    QCOMPARE(user.texts, QStringList() << QStringLiteral("Operacja tworzenia kopii zakończona niepowodzeniem"));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_USER")).toString(), QStringLiteral("Jan Nowak"));
    QCOMPARE(items(dialog), QStringList() << "test_1.bak");
}

// The caller names a file ("db/data.gdb") that may lie beside the open database: the copy goes
// into the database the program works on, and the other file stays as it was.
void tst_backups::restoreGoesIntoTheOpenDatabase()
{
    GVTestDatabase db;
    WaitDialogAnswerer user;
    backUpThenChange(db, QStringLiteral("test_1"));
    if (QTest::currentTestFailed())
        return;
    // Handed to setFilter() below as the target, though the program has another database open.
    const QString stray = m_folder->path() + QStringLiteral("/data.gdb");
    {
        QFile f(stray);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a file beside the database");
    }
    backups dialog;
    dialog.setFilter(QStringLiteral("test"), stray);
    QVERIFY(select(dialog, QStringLiteral("test_1.bak")));
    GVMessageBox::enqueueAnswer(QStringLiteral("Przywróć"));
    dialog.restoreBackup();
    QCOMPARE(user.texts.last(), QStringLiteral("Operacja przywracania kopii zakończona pomyślnie"));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_USER")).toString(), QStringLiteral("Anna Kowalska"));
    QFile f(stray);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a file beside the database"));
}

void tst_backups::selectBackupOpensList()
{
    touch(QStringLiteral("data_1.bak"), QDateTime::currentDateTime());
    QStringList seen;
    // selectBackup() returns only when its dialog closes, so the look at the list is queued
    // beforehand and runs inside the dialog's event loop. Without the click on cancel the test
    // would wait there for ever; if no such dialog is found, the list seen stays empty and the
    // comparison fails.
    QTimer::singleShot(0, this, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<backups*>(w);
            if (dialog && dialog->isVisible() && dialog->isModal()) {
                seen = items(*dialog);
                dialog->cancel->click();
            }
        }
    });
    GVBackup backup;
    backup.selectBackup(QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    QCOMPARE(seen, QStringList() << "data_1.bak");
}

GV_TEST_MAIN(tst_backups)
#include "tst_backups.moc"
