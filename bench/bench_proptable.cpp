// Property table with many child rows: load, save with one row edited, save with every row edited.
#include "gvappwindow.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvxproptable.h"
#include "../tests/widget/proptable/ptfixture.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    GVTestEnv::setUp();
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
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

    t.setCellValue(0, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("edited"));
    timer.restart();
    t.saveData();
    std::printf("save, one row edited: %lld ms\n", static_cast<long long>(timer.elapsed()));

    for (int r = 0; r < t.numRows(); ++r)
        t.setCellValue(r, QStringLiteral("GV_PTLINE.QTY"), r + 1);
    timer.restart();
    t.saveData();
    std::printf("save, every row edited: %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
#include "../tests/widget/proptable/moc_ptfixture.cpp"
