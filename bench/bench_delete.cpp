// "Usuń" in "Kontrahenci" as the program loads it (units/contractor from units/crm.xml, started as
// the program starts) over 1,000,000 contractors, the list sorted by name: timed from the user's
// click on "Tak" in the real question box until the list has painted without the row and the
// events then waiting are handled, with the longest stall of the event loop meanwhile. Its floor,
// in the same run: the same DELETEs (the contractor's rows of each child table by their join
// column, then the contractor) and the COMMIT on a bare connection, and the row removed from a
// stock model (QStandardItemModel) holding the list's rows and columns in a bare QTableView of the
// list's size, until it has painted. Every contractor deleted has two addresses, a
// representative's link, two attribute rows and an e-mail address. At the first page (the rows
// the list shows once opened) and with ~50,000 and ~500,000 rows loaded; goal: at most 1.5 times
// the floor and 100 ms. Medians of --runs runs (7), after one run not counted; under each figure
// the time off the CPU, whether the place was kept (rows on the screen, row count, the next row
// current and chosen), the list's rows read and the system-table rows the connection read.
//
//   bench_delete [--runs=N] [--depths=10,50000,500000]
//
// The database is built on the first run and kept at $GV_BENCH_DB (default
// /tmp/gv_bench_contractors.fdb; Bench::openLargeDatabase).
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtablelookup.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {
using namespace Bench;

const int Rows = 1000000;

const int Representative = 9001;
const int Attributes[] = {1, 2};

// The representative and the attributes the contractors' child rows name, kept in the database.
bool addNamedRecords()
{
    return runCommitted({
        {QStringLiteral("UPDATE OR INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (?, 'Jan', 'Kowalski') "
                        "MATCHING (ID)"),
         {Representative}},
        {QStringLiteral("UPDATE OR INSERT INTO GV_FEATURE_KIND (ID, NAME) VALUES (1, 'Branża') MATCHING (ID)"), {}},
        {QStringLiteral("UPDATE OR INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME) VALUES (?, 1, 'Handel') "
                        "MATCHING (ID)"),
         {Attributes[0]}},
        {QStringLiteral("UPDATE OR INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME) VALUES (?, 1, 'Usługi') "
                        "MATCHING (ID)"),
         {Attributes[1]}},
    });
}

// The contractor's rows in its child tables, as users' contractors have them.
bool addChildRows(int id)
{
    return runCommitted({
        {QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ZIP) VALUES (?, 'Rynek 1', '00-001')"), {id}},
        {QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ZIP) VALUES (?, 'Polna 2', '00-002')"), {id}},
        {QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE, NAME) "
                        "VALUES (?, ?, 'Jan')"),
         {id, Representative}},
        {QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (?, ?)"),
         {id, Attributes[0]}},
        {QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (?, ?)"),
         {id, Attributes[1]}},
        {QStringLiteral("INSERT INTO GV_EMAIL (ID_GV_CONTRACTOR, NAME) VALUES (?, 'biuro@firma.pl')"), {id}},
    });
}

// A contractor beyond any rows the list loads (the names sort last), with its child rows. It is
// committed before them: their keys must see it.
int floorContractor(int n)
{
    QVariant id;
    if (!runCommitted({{QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES (?, ?) RETURNING ID"),
                        {QStringLiteral("ZZ%1").arg(n), QStringLiteral("Żuraw podłoga %1").arg(n)}}},
                      &id)
        || !addChildRows(id.toInt()))
        return -1;
    return id.toInt();
}

// Rows this connection has read from the tables that describe tables and their keys.
qint64 systemTableReads()
{
    QSqlQuery q;
    q.exec(QStringLiteral(
        "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) FROM MON$ATTACHMENTS A "
        "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME IN "
        "('RDB$RELATION_FIELDS', 'RDB$FIELDS', 'RDB$RELATION_CONSTRAINTS', 'RDB$INDEX_SEGMENTS')"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The DELETEs the unit's delete runs: each child unit's rows by its join column, then the record.
QStringList deleteStatements(GVUnit* unit)
{
    QStringList statements;
    for (const QString& child : unit->getChildren()) {
        GVDbField* join = GVDbTableLookup::exists(child) ? GVDbTableLookup::joinField(child) : nullptr;
        if (join)
            statements << QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(GVDbTableLookup::tableName(child),
                                                                           join->fieldName());
    }
    statements << QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(unit->tableName());
    return statements;
}

// From the click on "Tak" in the question box that ask() brings up, once the box is on the screen,
// until `view` has painted after its model lost the row and the events then waiting are handled.
// ask() returns once the box has been answered and the work done.
Timing timeFromYes(const std::function<void()>& ask, QAbstractItemView* view)
{
    LoopWatch t;
    std::unique_ptr<PaintWatch> watch;
    double cpu = 0;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QAbstractButton* yes = nullptr;
        for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
            if (b->text() == QLatin1String("&Tak"))
                yes = b;
        if (!yes || !box->isVisible()) {
            QTimer::singleShot(1, answer);
            return;
        }
        watch = std::make_unique<PaintWatch>(view->viewport(), t.clock());
        cpu = threadCpuMs();
        t.start();
        QTest::mouseClick(yes, Qt::LeftButton);
    };
    // What the view paints once its row has gone shows the delete.
    const QMetaObject::Connection gone = QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, [&] {
        if (watch) {
            watch->painted = false;
            watch->shownAt = -1;
        }
    });
    QTimer::singleShot(0, answer);
    ask();
    QObject::disconnect(gone);
    t.turn();
    if (!watch) {
        fprintf(stderr, "no question was asked\n");
        exit(1);
    }
    QEventLoop loop;
    while (!watch->painted && t.elapsed() < 120000)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return t.finish(cpu, watch->shownAt);
}

// The same DELETEs and COMMIT on the bare connection, and the row removed from the stock model.
void bareDelete(const QStringList& statements, int id, QStandardItemModel* model, int row)
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.addBindValue(id);
        if (!q.exec())
            fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    db.commit();
    model->removeRows(row, 1);
}

void report(const QString& what, const QList<Timing>& unit, const QList<Timing>& floor, const QList<Timing>& asked)
{
    const auto medianOf = [](const QList<Timing>& runs, double Timing::*part) {
        QList<double> v;
        for (const Timing& x : runs)
            v << x.*part;
        return median(v);
    };
    double worst = 0;
    for (const Timing& x : unit)
        worst = std::max(worst, x.ms);
    const double mu = medianOf(unit, &Timing::ms), mf = medianOf(floor, &Timing::ms), ma = medianOf(asked, &Timing::ms);
    printf("%-44s unit %8.2f ms (stall %7.2f ms, worst %8.2f ms)   floor %8.2f ms   ratio %5.2f (goal <= 1.5, "
           "<= 100 ms)   load %s\n",
           qPrintable(what), mu, medianOf(unit, &Timing::stall), worst, mf, mu / mf, qPrintable(loadAverage()));
    printf("  the floor from a click on \"Tak\" in a stock question box over the bare window: %.2f ms, ratio %.2f\n",
           ma, mu / ma);
    printf("  off the CPU (window system, disk flush, other threads): unit %.2f ms, floor %.2f ms, with the box %.2f "
           "ms\n",
           medianOf(unit, &Timing::waited), medianOf(floor, &Timing::waited), medianOf(asked, &Timing::waited));
    verdict(what, {{QStringLiteral("ratio"), mu / mf, 1.5, QString()}, {QStringLiteral("time"), mu, 100, QStringLiteral("ms")}});
}

void deletes(GVAppWindow* app, GVUnit* unit, const QList<int>& depths, int runs)
{
    const QStringList statements = deleteStatements(unit);
    printf("  floor: %s; COMMIT\n", qPrintable(statements.join(QStringLiteral("; "))));
    GVFindWindow* fw = openList(app, unit, QStringLiteral("CONTRACTOR:findAct"));
    GVXDataTable* list = fw->getSelector();
    GVXDataTableModel* model = list->dataModel();
    const int name = columnOf(list, QStringLiteral("GV_CONTRACTOR.NAME"));
    if (!list->lastSortAscending())
        clickHeader(list, name);
    QCoreApplication::processEvents();
    int floorVictim = 0;
    for (int depth : depths) {
        const int top = scrollListTo(list, depth);
        const int row = list->currentRow();
        const int loaded = list->numRows();
        // The bare window: the list's rows and columns, the same size, place and chosen row.
        QMainWindow bareWindow;
        auto* view = new QTableView(&bareWindow);
        auto* stock = new QStandardItemModel(loaded, list->numCols(), view);
        for (int r = 0; r < loaded; ++r)
            for (int c = 0; c < list->numCols(); ++c)
                stock->setItem(r, c, new QStandardItem(list->text(r, c)));
        view->setModel(stock);
        for (int c = 0; c < list->numCols(); ++c) {
            stock->setHeaderData(c, Qt::Horizontal, list->model()->headerData(c, Qt::Horizontal));
            view->setColumnWidth(c, list->columnWidth(c));
            view->setColumnHidden(c, list->isColumnHidden(c));
        }
        bareWindow.setCentralWidget(view);
        bareWindow.resize(fw->getQtMainWindow()->size());
        bareWindow.show();
        QCoreApplication::processEvents();
        view->scrollTo(stock->index(top, 0), QAbstractItemView::PositionAtTop);
        view->selectRow(row);
        QCoreApplication::processEvents();

        QList<Timing> unitT, floorT, askedT;
        int kept = 0;
        qint64 rowsRead = 0, systemRows = 0, firstSystemRows = 0;
        for (int i = 0; i <= runs; ++i) {
            const int id = fw->getSelectedId();
            const int next = model->record(row + 1).value(QStringLiteral("GV_CONTRACTOR.ID")).toInt();
            if (id <= 0 || !addChildRows(id))
                exit(1);
            const qint64 readBefore = model->rowsRead();
            const qint64 systemBefore = systemTableReads();
            QToolButton* del = buttonOf(fw->getQtMainWindow(), QStringLiteral("fwDelAct"));
            const Timing u = timeFromYes([del] { QTest::mouseClick(del, Qt::LeftButton); }, list);
            rowsRead += model->rowsRead() - readBefore;
            (i == 0 ? firstSystemRows : systemRows) += systemTableReads() - systemBefore;
            if (list->rowAt(0) == top && list->numRows() == loaded && list->currentRow() == row
                && fw->getSelectedId() == next && list->selectionModel()->selectedRows().size() == 1)
                ++kept;
            else
                fprintf(stderr, "place lost: top %d (was %d), %d rows (were %d), current row %d (was %d), chosen %d "
                                "(the next was %d)\n",
                        list->rowAt(0), top, list->numRows(), loaded, list->currentRow(), row, fw->getSelectedId(),
                        next);
            int victim = floorContractor(++floorVictim);
            if (victim <= 0)
                exit(1);
            const Timing f = timeFloor([&] {
                return timeAction([&] { bareDelete(statements, victim, stock, row); }, [] { return true; },
                                  [view] { return view->viewport(); })
                    .ms;
            });
            stock->insertRow(row);
            victim = floorContractor(++floorVictim);
            if (victim <= 0)
                exit(1);
            QCoreApplication::processEvents();
            const Timing a = timeFromYes(
                [&] {
                    QMessageBox box(QMessageBox::Question, QStringLiteral("Usuwanie danych"),
                                    QStringLiteral("Usunąć wybrane pozycje?"), QMessageBox::NoButton, &bareWindow);
                    QAbstractButton* yes = box.addButton(QStringLiteral("&Tak"), QMessageBox::ActionRole);
                    box.setEscapeButton(box.addButton(QStringLiteral("&Nie"), QMessageBox::ActionRole));
                    box.exec();
                    if (box.clickedButton() == yes)
                        bareDelete(statements, victim, stock, row);
                },
                view);
            stock->insertRow(row);
            QCoreApplication::processEvents();
            if (i > 0) {
                unitT << u;
                floorT << f;
                askedT << a;
            }
        }
        report(depth < GVXDataTableModel::FetchBlock ? QStringLiteral("delete, first page (%1 rows loaded)").arg(loaded)
                                                     : QStringLiteral("delete, %1 rows loaded").arg(loaded),
               unitT, floorT, askedT);
        printf("  row %d: place, row count and the next row chosen after %d of %d deletes; %.1f list rows read a "
               "delete; system-table rows read: %lld by the first delete, %.1f by each later one\n",
               row, kept, runs + 1, double(rowsRead) / (runs + 1), firstSystemRows, double(systemRows) / runs);
        fflush(stdout);
    }
    closeList(fw);
}

} // namespace

int main(int argc, char* argv[])
{
    // A real display when one is asked for (e.g. under Xvfb with a window manager).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication qapp(argc, argv);
    const int runs = std::max(1, option(QStringLiteral("runs"), QStringLiteral("7")).toInt());
    QList<int> depths;
    for (const QString& d : option(QStringLiteral("depths"), QStringLiteral("10,50000,500000")).split(QLatin1Char(',')))
        depths << d.toInt();

    GVTestEnv::setUp();
    // The question is a real box, answered by a click.
    GVMessageBox::setScripted(false);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    if (!openLargeDatabase(Rows) || !addNamedRecords())
        return 1;
    bool activates = false;
    GVAppWindow* app = startProgram(QStringLiteral("bench"), &activates);
    GVUnit* unit = app ? GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")) : nullptr;
    if (!unit)
        return 1;
    printf("platform %s, %d runs a figure\n", qPrintable(QGuiApplication::platformName()), runs);
    deletes(app, unit, depths, runs);
    GVUnitTestHost::stop(app);
    goalSummary();
    return 0;
}
