/*
 * Checks that a table finds a cell's icon by column and value. setIconFields maps a column to a
 * picture folder, createFieldIcons then loads the pictures, and getFieldIcon looks one up by its
 * file name. The tests work inside a temporary directory made the working directory by init, and
 * cleanup goes back to the former one.
 */
#include "gvtestenv.h"
#include "gvxpixmaptable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

class tst_GVXPixmapTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void iconsByValue_data();
    void iconsByValue();
    void strayFilesAndFoldersAreSkipped();
    void deleteForgetsColumns();

private:
    void picture(const QString& path, int side);

    // Lives as long as the test object, so files written by one test are still there for the next;
    // init only writes its own three again.
    QTemporaryDir m_dir;
    QString m_cwd;
};

void tst_GVXPixmapTable::init()
{
    QVERIFY(m_dir.isValid());
    m_cwd = QDir::currentPath();
    // Icon folders are named relative to the working directory.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QDir().mkpath(QStringLiteral("icons3"));
    // Each picture has its own side length, so the width of a returned icon tells which file it
    // came from.
    picture(QStringLiteral("icons3/0.png"), 2);
    picture(QStringLiteral("icons3/1.png"), 3);
    picture(QStringLiteral("icons3/a.b.png"), 5);
}

void tst_GVXPixmapTable::cleanup()
{
    QDir::setCurrent(m_cwd);
}

void tst_GVXPixmapTable::picture(const QString& path, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
}

// A side of 0 means that no icon is expected. The file a.b.png is found as "a", and value "1"
// gives nothing in column 2 because that column has no folder.
void tst_GVXPixmapTable::iconsByValue_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("side");
    QTest::newRow("0") << 3 << "0" << 2;
    QTest::newRow("1") << 3 << "1" << 3;
    QTest::newRow("no picture") << 3 << "2" << 0;
    QTest::newRow("name up to the first dot") << 3 << "a" << 5;
    QTest::newRow("other column") << 2 << "1" << 0;
}

void tst_GVXPixmapTable::iconsByValue()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(int, side);
    GVXPixmapTable table;
    QMap<int, QStringList> fields;
    fields.insert(3, QStringList{QStringLiteral("icons3")});
    table.setIconFields(fields);
    QVERIFY(table.iconField(3));
    QVERIFY(!table.iconField(2));
    table.createFieldIcons();
    const QPixmap icon = table.getFieldIcon(column, value);
    QCOMPARE(icon.isNull(), side == 0);
    if (side)
        QCOMPARE(icon.width(), side);
}

// Loading does not go down into subfolders, so 9.png in icons3/sub is not found, and a file that
// is no picture gives no icon. The icon for 1 shows that neither stops the loading of the rest.
void tst_GVXPixmapTable::strayFilesAndFoldersAreSkipped()
{
    QDir().mkpath(QStringLiteral("icons3/sub"));
    picture(QStringLiteral("icons3/sub/9.png"), 4);
    QFile notes(QStringLiteral("icons3/7.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    GVXPixmapTable table;
    QMap<int, QStringList> fields;
    fields.insert(3, QStringList{QStringLiteral("icons3")});
    table.setIconFields(fields);
    table.createFieldIcons();
    QVERIFY(table.getFieldIcon(3, QStringLiteral("9")).isNull());
    QVERIFY(table.getFieldIcon(3, QStringLiteral("7")).isNull());
    QVERIFY(!table.getFieldIcon(3, QStringLiteral("1")).isNull());
    // A folder that does not exist gives no icons.
    fields.insert(4, QStringList{QStringLiteral("missing")});
    table.setIconFields(fields);
    table.createFieldIcons();
    QVERIFY(table.getFieldIcon(4, QStringLiteral("1")).isNull());
}

// Deleting the icons also drops the column's folder mapping, so setIconFields has to be called
// again before icons can be created anew.
void tst_GVXPixmapTable::deleteForgetsColumns()
{
    GVXPixmapTable table;
    QMap<int, QStringList> fields;
    fields.insert(3, QStringList{QStringLiteral("icons3")});
    table.setIconFields(fields);
    table.createFieldIcons();
    table.deleteFieldIcons();
    QVERIFY(!table.iconField(3));
}

GV_TEST_MAIN(tst_GVXPixmapTable)
#include "tst_gvxpixmaptable.moc"
