// Property table with many child rows: load, save with one row edited (beside a bare UPDATE and
// COMMIT of one row; goal: at most 3 times it, its verdict "goal met" or "goal missed" under it),
// save with every row edited. Rows from the first argument, default 20,000.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvxproptable.h"
#include "gvxproptableex.h"
#include "../tests/widget/proptable/exfixture.h"
#include "../tests/widget/proptable/ptfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

// Two tables are measured in turn on one test database: first the plain one, then the extended
// one. The phases depend on each other. Rows must be committed before a load, a load must come
// before the edits that address its rows, and the values read by the bare SELECT are what the bare
// INSERT writes back at the end. A database or schema that cannot be set up ends the run with 1,
// while a missed goal still returns 0.
int main(int argc, char* argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. Offscreen lets the widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    GVTestEnv::setUp();
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    GVTestDatabase db;
    if (!db.isValid() || !db.exec(PtFixture::schema()))
        return 1;
    GVAppWindow app;
    auto* unit = new PtFixture::LineUnit;
    app.registerUnit(QStringLiteral("PTLINE"), unit);
    const int doc = PtFixture::insertDoc(QStringLiteral("bench"));
    // Outside a transaction the Qt driver commits each statement by itself, so the whole fill is
    // put into one.
    QSqlDatabase::database().transaction();
    // Dates start over after 300 rows: row 301 gets 301 * 1.5 = 451.5 and 2 January 2026, the same
    // date as row 1.
    for (int i = 0; i < rows; ++i)
        PtFixture::insertLine(doc, QStringLiteral("L%1").arg(i), i * 1.5, QDate(2026, 1, 1).addDays(i % 300), i);
    QSqlDatabase::database().commit();

    GVXPropTable t;
    t.setUnitName(QStringLiteral("PTLINE"));
    t.setForeignFieldName(QStringLiteral("GV_PTLINE.ID_GV_PTDOC"));
    t.setAppWin(&app);
    t.setCursor();
    t.setForeignId(doc);
    t.autoColumns();
    QElapsedTimer timer;
    // Started after the setup, so the load figure covers refresh() and not the column or cursor
    // preparation.
    timer.start();
    t.refresh();
    std::printf("load %d rows: %lld ms\n", t.numRows(), static_cast<long long>(timer.elapsed()));

    // Medians of a few saves, each of one other row, against the bare statement of one row.
    QList<double> saves, bares;
    for (int i = 0; i < 7; ++i) {
        // The stride of 97 moves to another row each time: with 20,000 rows the saves hit 0, 97,
        // 194 and so on up to 582. The edit is made before the timer restarts and is not part of
        // the figure.
        t.setCellValue(i * 97 % t.numRows(), QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("edited %1").arg(i));
        timer.restart();
        t.saveData();
        saves << timer.nsecsElapsed() / 1e6;

        // The bare figure includes opening the transaction, preparing and binding, not just the
        // execution. Its stride of 89 keeps it off the row just saved, except in the first pass,
        // where both are row 0.
        timer.restart();
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE GV_PTLINE SET NAME = ? WHERE ID = ?"));
        u.addBindValue(QStringLiteral("bare %1").arg(i));
        u.addBindValue(t.rowKey(i * 89 % t.numRows()));
        u.exec();
        // Releases the statement before the commit, so that no active query is left on the
        // connection.
        u.finish();
        db.commit();
        bares << timer.nsecsElapsed() / 1e6;
    }
    std::sort(saves.begin(), saves.end());
    std::sort(bares.begin(), bares.end());
    // Seven sorted samples give index 7 / 2 = 3, the middle one, so a single slow disk write does
    // not shift the result.
    const double save = saves.at(saves.size() / 2);
    const double bare = bares.at(bares.size() / 2);
    std::printf("save, one row edited: %.2f ms   bare UPDATE + COMMIT: %.2f ms   ratio %.2f (goal <= 3)\n", save,
                bare, save / bare);
    // The limit of 3 is also written out in the text printed above; the two have to be changed
    // together.
    Bench::verdict(QStringLiteral("save, one row edited"), {{QStringLiteral("ratio"), save / bare, 3, QString()}});

    // The edits are done outside the timer. Row r was inserted with r as its last argument, so r +
    // 1 gives rows loaded in insert order a value that differs from the stored one.
    for (int r = 0; r < t.numRows(); ++r)
        t.setCellValue(r, QStringLiteral("GV_PTLINE.QTY"), r + 1);
    timer.restart();
    t.saveData();
    std::printf("save, every row edited: %lld ms\n", static_cast<long long>(timer.elapsed()));

    // Extended table: two columns of referenced records and an icon column over the same number of rows.
    if (!db.exec(ExFixture::schema()))
        return 1;
    app.registerUnit(QStringLiteral("EXCITY"), new GVTestTableUnit(QStringLiteral("EXCITY"),
                                                                   ExFixture::nameTable(QStringLiteral("GV_EXCITY"), QStringLiteral("Miasta"))));
    app.registerUnit(QStringLiteral("EXCOUNTRY"),
                     new GVTestTableUnit(QStringLiteral("EXCOUNTRY"),
                                         ExFixture::nameTable(QStringLiteral("GV_EXCOUNTRY"), QStringLiteral("Kraje"))));
    app.registerUnit(QStringLiteral("EXLINE"), new GVTestTableUnit(QStringLiteral("EXLINE"), ExFixture::lineTable()));
    QSqlDatabase::database().transaction();
    for (int i = 1; i <= 50; ++i) {
        ExFixture::insertNamed(QStringLiteral("GV_EXCITY"), i, QStringLiteral("Miasto %1").arg(i));
        ExFixture::insertNamed(QStringLiteral("GV_EXCOUNTRY"), i, QStringLiteral("Kraj %1").arg(i));
    }
    const int exDoc = PtFixture::insertDoc(QStringLiteral("bench ex"));
    for (int i = 0; i < rows; ++i)
        ExFixture::insertLine(exDoc, i % 50 + 1, (i * 7) % 50 + 1, i % 3, QStringLiteral("L%1").arg(i), i * 1.5,
                              QDate(2026, 1, 1).addDays(i % 300));
    QSqlDatabase::database().commit();
    QTemporaryDir icons;
    const QString cwd = QDir::currentPath();
    // The icon folder is given as the relative name "status", so the working directory is moved to
    // the temporary folder while the images are written and setFieldsIcons() runs, then put back.
    QDir::setCurrent(icons.path());
    QDir().mkpath(QStringLiteral("status"));
    // One image for each status value: the lines hold i % 3, so 0.png, 1.png and 2.png cover them.
    for (int v = 0; v < 3; ++v) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(v * 100, 200, 200));
        image.save(QStringLiteral("status/%1.png").arg(v));
    }
    GVXPropTableEx ex;
    ex.setUnitName(QStringLiteral("EXLINE"));
    ex.setFieldsIcons(QStringLiteral("%1:status").arg(int(ExFixture::StatusCol)));
    QDir::setCurrent(cwd);
    ex.setForeignFieldName(QStringLiteral("GV_EXLINE.ID_GV_PTDOC"));
    ex.setAppWin(&app);
    ex.setCursor();
    ex.setForeignId(exDoc);
    ex.autoColumns();
    timer.restart();
    ex.refresh();
    std::printf("extended table, load %d rows with 2 referenced columns and icons: %lld ms\n", ex.numRows(),
                static_cast<long long>(timer.elapsed()));

    timer.restart();
    QSqlQuery read;
    read.prepare(QStringLiteral("SELECT L.ID, L.ID_GV_EXCITY, C.NAME, L.ID_GV_EXCOUNTRY, K.NAME, L.STATUS, L.NAME, "
                                "L.AMOUNT, L.DDATE FROM GV_EXLINE L LEFT JOIN GV_EXCITY C ON C.ID = L.ID_GV_EXCITY "
                                "LEFT JOIN GV_EXCOUNTRY K ON K.ID = L.ID_GV_EXCOUNTRY WHERE L.ID_GV_PTDOC = ?"));
    read.addBindValue(exDoc);
    read.exec();
    int bareRows = 0;
    QList<QVariantList> values;
    while (read.next()) {
        QVariantList row;
        // The bound of 9 is the length of the SELECT list above and must follow it when columns
        // are added.
        for (int c = 0; c < 9; ++c)
            row << read.value(c);
        values << row;
        ++bareRows;
    }
    std::printf("bare QSqlQuery, read the same %d rows: %lld ms\n", bareRows, static_cast<long long>(timer.elapsed()));

    timer.restart();
    GVAppWindow::startTransaction();
    const bool saved = ex.saveData();
    // The commit belongs to the timed work, and "ok" is printed only if both the save and the
    // commit succeeded.
    const bool committed = app.stopTransaction();
    std::printf("extended table, save %d rows (%s): %lld ms\n", ex.numRows(), saved && committed ? "ok" : "failed",
                static_cast<long long>(timer.elapsed()));

    timer.restart();
    QSqlDatabase::database().transaction();
    QSqlQuery del;
    del.prepare(QStringLiteral("DELETE FROM GV_EXLINE WHERE ID_GV_PTDOC = ?"));
    del.addBindValue(exDoc);
    del.exec();
    QSqlQuery ins;
    ins.prepare(QStringLiteral("INSERT INTO GV_EXLINE (ID_GV_PTDOC, ID_GV_EXCITY, ID_GV_EXCOUNTRY, STATUS, NAME, AMOUNT, "
                               "DDATE) VALUES (?,?,?,?,?,?,?)"));
    // The positions are those of the SELECT: 0 is the old ID and 2 and 4 are joined names, so
    // these three are not written back. The statement is prepared once and executed again with new
    // values for each row.
    for (const QVariantList& row : std::as_const(values)) {
        ins.bindValue(0, exDoc);
        ins.bindValue(1, row.at(1));
        ins.bindValue(2, row.at(3));
        ins.bindValue(3, row.at(5));
        ins.bindValue(4, row.at(6));
        ins.bindValue(5, row.at(7));
        ins.bindValue(6, row.at(8));
        ins.exec();
    }
    QSqlDatabase::database().commit();
    std::printf("bare QSqlQuery, delete and insert the same rows: %lld ms\n", static_cast<long long>(timer.elapsed()));
    Bench::goalSummary();
    return 0;
}
#include "../tests/widget/proptable/moc_ptfixture.cpp"
