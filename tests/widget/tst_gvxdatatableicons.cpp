/*
 * Checks that a record list can show a picture in place of a value. The first test stores two
 * rows, puts a picture for just one of their values into a temporary folder, and compares what the
 * model returns for both. The setting "2:marks" joins a column number, counted from 0, with a
 * folder, and a value finds its picture by file name. The second test sets such a text with no
 * application window present and expects it back unchanged.
 */
#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QDir>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>

// The record list shows the icon of a value in the columns its fieldsIcons names.
class tst_GVXDataTableIcons : public QObject
{
    Q_OBJECT
private slots:
    void iconColumnsShowPictures();
    void designerLoadsNothing();
};

void tst_GVXDataTableIcons::iconColumnsShowPictures()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_DTICON (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
                                   "MARK VARCHAR(4), VERSION NUMERIC(15,2) DEFAULT 0)")));
    QVERIFY(db.exec(QStringList{QStringLiteral("INSERT INTO GV_DTICON (ID, NAME, MARK) VALUES (1, 'a', '1')"),
                                QStringLiteral("INSERT INTO GV_DTICON (ID, NAME, MARK) VALUES (2, 'b', '7')")}));
    GVTestHost host;
    GVDbTable table(QStringLiteral("GV_DTICON"), QStringLiteral("Ikony"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 20);
    GVDbFieldVarchar mark(QStringLiteral("MARK"), QStringLiteral("Znak"), 4);
    for (GVDbField* f : {static_cast<GVDbField*>(&id), static_cast<GVDbField*>(&name), static_cast<GVDbField*>(&mark)}) {
        f->setShowFind(1);
        table.addField(f);
    }

    QTemporaryDir dir;
    // The folder in the setting is relative, so the test moves into the temporary directory and
    // must return to the old one afterwards.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QDir().mkpath(QStringLiteral("marks"));
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Named after the stored value "1"; the value "7" of the other row gets no file.
    QVERIFY(image.save(QStringLiteral("marks/1.png")));

    GVXDataTable list;
    list.setSqlCursor(new GVSqlSelectCursor(&table));
    list.addColumn(QStringLiteral("GV_DTICON.ID"), QStringLiteral("Id"));
    list.addColumn(QStringLiteral("GV_DTICON.NAME"), QStringLiteral("Nazwa"));
    list.addColumn(QStringLiteral("GV_DTICON.MARK"), QStringLiteral("Znak"));
    list.setFieldsIcons(QStringLiteral("2:marks"));
    // Restored before the first check that follows, since a failed check leaves the function at
    // once. The folder therefore has to be found during setFieldsIcons(), not at the later
    // refresh().
    QDir::setCurrent(cwd);
    QCOMPARE(list.getFieldsIcons(), QStringLiteral("2:marks"));
    list.refresh();
    QCOMPARE(list.numRows(), 2);
    QAbstractItemModel* model = list.dataModel();
    // The query sets no order here, so the row holding id 1 is looked up instead of assumed.
    const int first = list.text(0, 0) == QLatin1String("1") ? 0 : 1;
    const int second = 1 - first;
    QCOMPARE(model->data(model->index(first, 2), Qt::DecorationRole).value<QPixmap>().size(), QSize(5, 5));
    // The picture replaces the text: the size of 5 by 5 proves the icon, and the display text is
    // empty.
    QCOMPARE(model->data(model->index(first, 2), Qt::DisplayRole).toString(), QString());
    // A value without a picture keeps its text; the raw value stays readable.
    QVERIFY(model->data(model->index(second, 2), Qt::DecorationRole).isNull());
    QCOMPARE(model->data(model->index(second, 2), Qt::DisplayRole).toString(), QStringLiteral("7"));
    QCOMPARE(list.text(first, 2), QStringLiteral("1"));
    QVERIFY(model->data(model->index(first, 1), Qt::DecorationRole).isNull());
    // Clearing the setting brings the text back without reading the list again.
    list.setFieldsIcons(QString());
    QCOMPARE(model->data(model->index(first, 2), Qt::DisplayRole).toString(), QStringLiteral("1"));
}

void tst_GVXDataTableIcons::designerLoadsNothing()
{
    // Without an application window (the form designer) the text is only kept.
    QVERIFY(!GVAppWindow::get());
    GVXDataTable list;
    list.setFieldsIcons(QStringLiteral("0:nowhere"));
    QCOMPARE(list.getFieldsIcons(), QStringLiteral("0:nowhere"));
}

GV_TEST_MAIN(tst_GVXDataTableIcons)
#include "tst_gvxdatatableicons.moc"
