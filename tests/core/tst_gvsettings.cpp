/*
 * Checks that the first read of a settings file written by hand narrows its permissions when it
 * holds the administrator's password, and leaves them alone when it does not. Each row writes a
 * file, sets its mode, reads one entry through GVSettings and then asks the system for the mode.
 */
#include "gvsettings.h"
#include "gvtestenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

// The settings file holds the database administrator's password when the user put it there.
class tst_GVSettings : public QObject
{
    Q_OBJECT
private slots:
    void handWrittenPasswordFileIsMadePrivate_data();
    void handWrittenPasswordFileIsMadePrivate();
};

void tst_GVSettings::handWrittenPasswordFileIsMadePrivate_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    const QString password = QStringLiteral("[GVCRM]\nSETTINGS\\SETTINGS:DB_ADMIN_PASSWORD=tajne\n");
    const QString plain = QStringLiteral("[GVCRM]\nSETTINGS\\SETTINGS:DATABASE_HOST=serwer\n");
    // The modes are octal. Access for the group alone (0660) or for others alone (0604) is enough
    // to have the file cut down to 0600.
    QTest::newRow("password, readable by everyone") << password << 0644 << 0600;
    QTest::newRow("password, group may write") << password << 0660 << 0600;
    QTest::newRow("password, others may only read") << password << 0604 << 0600;
    QTest::newRow("password, already private") << password << 0600 << 0600;
    QTest::newRow("no password: left as written") << plain << 0644 << 0644;
}

void tst_GVSettings::handWrittenPasswordFileIsMadePrivate()
{
    QFETCH(QString, content);
    QFETCH(int, mode);
    QFETCH(int, expected);
    // A name of its own per row makes the program open the file afresh, as at a start.
    static int run = 0;
    const QString application = QStringLiteral("gvcrm-settings-%1").arg(++run);
    const QString previous = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(application);
    const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                                   application).fileName();
    // QSettings has only named the path so far; the folder must exist before QFile can create the
    // file in it.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        // The scope closes the file, so its content is on disk before the program reads it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
    }
    // The mode is set explicitly, because the process's umask has a say in what a newly created
    // file gets.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);

    // Reading any entry is how the program starts using its settings.
    const QString host = GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_HOST"));
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
    // Put back before the comparisons: a failing QCOMPARE returns at once and would leave this
    // row's name to the rows after it.
    QCoreApplication::setApplicationName(previous);
    // st_mode carries the file type too; 0777 keeps the permission bits alone.
    QCOMPARE(int(st.st_mode & 0777), expected);
    if (content.contains(QLatin1String("serwer")))
        QCOMPARE(host, QStringLiteral("serwer"));
}

GV_TEST_MAIN(tst_GVSettings)
#include "tst_gvsettings.moc"
