// Property table with many child rows: load, save with one row edited (beside a bare UPDATE and
// COMMIT of one row), save with every row edited. Rows from the first argument, default 20,000.
#include "gvappwindow.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvxproptable.h"
#include "../tests/widget/proptable/ptfixture.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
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
    QSqlDatabase::database().transaction();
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
    timer.start();
    t.refresh();
    std::printf("load %d rows: %lld ms\n", t.numRows(), static_cast<long long>(timer.elapsed()));

    // Medians of a few saves, each of one other row, against the bare statement of one row.
    QList<double> saves, bares;
    for (int i = 0; i < 7; ++i) {
        t.setCellValue(i * 97 % t.numRows(), QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("edited %1").arg(i));
        timer.restart();
        t.saveData();
        saves << timer.nsecsElapsed() / 1e6;

        timer.restart();
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE GV_PTLINE SET NAME = ? WHERE ID = ?"));
        u.addBindValue(QStringLiteral("bare %1").arg(i));
        u.addBindValue(t.rowKey(i * 89 % t.numRows()));
        u.exec();
        u.finish();
        db.commit();
        bares << timer.nsecsElapsed() / 1e6;
    }
    std::sort(saves.begin(), saves.end());
    std::sort(bares.begin(), bares.end());
    const double save = saves.at(saves.size() / 2);
    const double bare = bares.at(bares.size() / 2);
    std::printf("save, one row edited: %.2f ms   bare UPDATE + COMMIT: %.2f ms   ratio %.2f (goal <= 3)\n", save,
                bare, save / bare);

    for (int r = 0; r < t.numRows(); ++r)
        t.setCellValue(r, QStringLiteral("GV_PTLINE.QTY"), r + 1);
    timer.restart();
    t.saveData();
    std::printf("save, every row edited: %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
#include "../tests/widget/proptable/moc_ptfixture.cpp"
