// A record list over 1,000,000 contractors, side by side with the same SQL through bare QSqlQuery in
// the same run: first rows of a list sorted by an indexed text column; a save in the edit window
// until the window answers again, with the list sorted, in natural order and closed; the first page
// of a paged list sorted by a column; the two actions that must scan (a sort by a column without an
// index, a "contains" filter); and the peak memory of scrolling the whole list (measured in child
// processes, one figure each). Every figure is the median of several runs. Goals, as ratios to the
// bare SQL: the sorted list's first rows and the paged list's first page 1.5, a save 3, the scans
// 1.1; under each figure its verdict ("goal met" or "goal missed"). The memory has none.
//
// The database is built once and kept for later runs (Bench::openLargeDatabase).
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gveditwindow.h"
#include "gvform.h"
#include "gvformmanager.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>

namespace {
using namespace Bench;

const int Rows = 1000000;
const int Runs = 11;
const int SlowRuns = 3; // actions that scan the table

const char* const kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>BenchForm</class>
 <widget class="QDialog" name="BenchForm">
  <layout class="QVBoxLayout" name="lay">
   <item><widget class="GVXLineEdit" name="GV_CONTRACTOR:SYMBOL"/></item>
   <item><widget class="GVXLineEdit" name="GV_CONTRACTOR:NAME"/></item>
   <item><widget class="GVXLineEdit" name="GV_CONTRACTOR:CITY"/></item>
   <item><widget class="GVXLineEdit" name="GV_CONTRACTOR:PHONE1"/></item>
  </layout>
 </widget>
</ui>
)";

class ContractorList : public GVUnit
{
public:
    ContractorList()
    {
        setUnitName(QStringLiteral("BENCH"));
        setLabel(QStringLiteral("Kontrahenci"));
        setTableName(QStringLiteral("GV_CONTRACTOR"));
        table = new GVDbTable(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("Kontrahenci"));
        fields = {new GVDbFieldId, new GVDbFieldVarchar(QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 40),
                  new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 200),
                  new GVDbFieldVarchar(QStringLiteral("CITY"), QStringLiteral("Miejscowość"), 60),
                  new GVDbFieldVarchar(QStringLiteral("PHONE1"), QStringLiteral("Telefon"), 40)};
        for (GVDbField* f : fields) {
            f->setShowFind(1);
            table->addField(f);
        }
        // As the contractors' unit: other records pick a contractor by its symbol.
        fields.at(1)->setUnique(2);
        setDbTable(table);
        setUsePageSplit(false);
    }
    GVSqlSelectCursor* createSqlSelectCursor() override { return new GVSqlSelectCursor(dbTable()); }

    GVDbTable* table;
    QList<GVDbField*> fields;
};

void report(const char* what, double list, double sql, double goal)
{
    printf("%-44s list %8.2f ms   bare %8.2f ms   ratio %5.2f (goal <= %.1f)   load %s\n", what, list, sql,
           list / sql, goal, qPrintable(loadAverage()));
    verdict(QString::fromUtf8(what), {{QStringLiteral("ratio"), list / sql, goal, QString()}});
}

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One memory figure per process, so that one measurement's peak does not hide the next.
int memoryChild(const QString& mode)
{
    if (!openLargeDatabase(Rows))
        return 1;
    long base = statusKb("VmRSS:");
    // The statement the list runs: the same columns in every mode.
    QString sql;
    {
        ContractorList shown;
        sql = GVSqlSelectCursor(shown.dbTable()).buildStatement(QString());
    }
    long after = -1;
    int rows = 0;
    if (mode == QLatin1String("list")) {
        GVTestHost host;
        host.loginNewUser(QStringLiteral("bench"));
        host.grantAll(QStringList{QStringLiteral("BENCH")});
        auto* unit = new ContractorList;
        unit->initUnit(host.app());
        host.app()->registerUnit(QStringLiteral("BENCH"), unit);
        GVFindWindow* fw = unit->showFindWindow();
        fw->getQtMainWindow()->resize(900, 600);
        fw->getQtMainWindow()->show();
        QCoreApplication::processEvents();
        base = statusKb("VmRSS:"); // the rows' share, not the window's
        QAbstractItemModel* m = fw->getSelector()->model();
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        rows = m->rowCount();
        fw->getSelector()->scrollToBottom();
        QCoreApplication::processEvents();
        fw->getQtMainWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        after = statusKb("VmRSS:");
    } else if (mode == QLatin1String("stock")) {
        // Under a view, as the list is.
        auto* view = new QTableView;
        auto* m = new QSqlQueryModel(view);
        m->setQuery(sql);
        view->setModel(m);
        view->resize(900, 600);
        view->show();
        QCoreApplication::processEvents();
        base = statusKb("VmRSS:");
        while (m->canFetchMore())
            m->fetchMore();
        rows = m->rowCount();
        view->scrollToBottom();
        QCoreApplication::processEvents();
        delete view;
        after = statusKb("VmRSS:");
    } else {
        QSqlQuery q;
        q.setForwardOnly(true);
        q.exec(sql);
        while (q.next())
            ++rows;
    }
    printf("%s %d %ld %ld %ld\n", qPrintable(mode), rows, base, statusKb("VmHWM:"), after);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    GVTestEnv::setUp();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    if (argc > 2 && qstrcmp(argv[1], "--memory") == 0)
        return memoryChild(QString::fromLatin1(argv[2]));
    if (!openLargeDatabase(Rows))
        return 1;

    GVTestHost host;
    host.loginNewUser(QStringLiteral("bench"));
    host.grantAll(QStringList{QStringLiteral("BENCH")});
    auto* unit = new ContractorList;
    unit->initUnit(host.app());
    host.app()->registerUnit(QStringLiteral("BENCH"), unit);

    const QString form = GVTestEnv::tempPath() + QStringLiteral("/bench_contractor.ui");
    {
        QFile f(form);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        f.write(kForm);
    }
    unit->setUiForm(form);

    // 1. Sorted by NAME: header click until the first rows are painted.
    GVFindWindow* fw = unit->showFindWindow();
    GVXDataTable* list = fw->getSelector();
    fw->getQtMainWindow()->resize(900, 600);
    fw->getQtMainWindow()->show();
    QList<double> sortW, sortS;
    for (int i = 0; i <= Runs; ++i) {
        QElapsedTimer t;
        t.start();
        list->sortColumn(2, true);
        list->viewport()->repaint();
        const double w = ms(t);
        const double s = bare(fw->sqlCursor()->lastQuery(), GVXDataTableModel::FetchBlock,
                                fw->sqlCursor()->lastQueryValues());
        if (i > 0) {
            sortW << w;
            sortS << s;
        }
    }
    printf("statement: %s\n", qPrintable(fw->sqlCursor()->lastQuery()));
    report("sorted by NAME, first rows painted", median(sortW), median(sortS), 1.5);

    // 2. A save in the edit window, timed from "Zapisz" until the window answers again: the
    // update, its checks, the commit, the list read again and the saved record selected, every
    // pending event handled and the list painted. The reference: the bare UPDATE and COMMIT of
    // the same record, then the list's own statement reading as many rows as the list holds.
    // Far down: the last ids, with a new name that sorts after every other. Scrolled: the list
    // read as far as row scrolledTo and shown from there, the record at that row saved with a
    // new phone number (its place in every order kept).
    int run = 0;
    int listReads = 0;
    QObject::connect(list, &GVXDataTable::refreshed, list, [&] { ++listReads; });
    auto saveCase = [&](const char* what, bool listOpen, int scrolledTo) {
        QList<double> saveW, bareS;
        QList<double> parts[3]; // saveObject() itself, the events after it, the painting
        listReads = 0;
        int kept = 0; // saves after which the list stayed put with the record selected
        for (int i = 0; i <= Runs; ++i, ++run) {
            int id = Rows - 1000 + run;
            const char* field = "GV_CONTRACTOR:NAME";
            QString value = QStringLiteral("Zapis %1").arg(run);
            int top = -1;
            if (listOpen && scrolledTo > 0) {
                top = scrollListTo(list, scrolledTo);
                id = list->text(scrolledTo, 0).toInt();
                field = "GV_CONTRACTOR:PHONE1";
                value = QStringLiteral("+48 %1").arg(run);
            }
            unit->showEditWindow(listOpen ? fw : nullptr, id);
            GVEditWindow* ew = unit->editWindow();
            QWidget* edit = ew ? ew->getForms().first()->dialog()->findChild<QWidget*>(QString::fromLatin1(field))
                               : nullptr;
            if (!edit) {
                fprintf(stderr, "no edit window\n");
                return;
            }
            GVFormManager::setWidgetValue(edit, value);
            ew->formChanged();
            QCoreApplication::processEvents();

            QElapsedTimer t;
            t.start();
            ew->saveObject();
            const double saved = ms(t);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const double handled = ms(t);
            if (listOpen)
                list->viewport()->repaint();
            const double w = ms(t);
            if (top >= 0 && list->rowAt(0) == top && fw->getSelectedId() == id
                && list->currentRow() == scrolledTo)
                ++kept;

            double s = bareContractorUpdate(QString::fromLatin1(field).section(QLatin1Char(':'), 1),
                                            value + QStringLiteral("b"), id);
            if (listOpen)
                s += bare(fw->sqlCursor()->lastQuery(), list->numRows(), fw->sqlCursor()->lastQueryValues());
            if (i > 0) {
                saveW << w;
                bareS << s;
                parts[0] << saved;
                parts[1] << handled - saved;
                parts[2] << w - handled;
            }
        }
        report(what, median(saveW), median(bareS), 3.0);
        printf("%-44s save %.2f ms, events %.2f ms, paint %.2f ms; list read %d times in %d saves\n", "",
               median(parts[0]), median(parts[1]), median(parts[2]), listReads, Runs + 1);
        if (scrolledTo > 0)
            printf("%-44s %d rows loaded; place and selection kept after %d of %d saves\n", "", list->numRows(),
                   kept, Runs + 1);
        std::sort(saveW.begin(), saveW.end());
        printf("%-44s longest %8.2f ms (no event handled meanwhile)\n", "", saveW.last());
    };
    saveCase("save, list sorted by NAME, record far down", true, 0);
    saveCase("save at row 1,885, list sorted by NAME", true, 1885);
    list->sortColumn(0, true); // the id: the order rows were written in
    saveCase("save, list in id order, record far down", true, 0);
    saveCase("save at row 1,885, list in id order", true, 1885);
    fw->sqlCursor()->setSortOrder(QString());
    list->refresh();
    saveCase("save, list in natural order, record far down", true, 0);

    // Only the saves, e.g. under a profiler.
    if (QCoreApplication::arguments().contains(QStringLiteral("--saves"))) {
        fw->getQtMainWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        saveCase("save, no list open", false, 0);
        GVDbConnection::closeDefault();
        goalSummary();
        return 0;
    }

    // 3. The scans the database cannot avoid: a sort by a column without an index and a
    // "contains" filter with few hits. The list waits under the busy cursor as long as the bare
    // statement takes.
    QList<double> scanW, scanS;
    for (int i = 0; i < SlowRuns; ++i) {
        QElapsedTimer t;
        t.start();
        list->sortColumn(4, true);
        list->viewport()->repaint();
        scanW << ms(t);
        scanS << bare(fw->sqlCursor()->lastQuery(), GVXDataTableModel::FetchBlock);
    }
    report("sorted by PHONE1 (no index), first rows", median(scanW), median(scanS), 1.1);
    scanW.clear();
    scanS.clear();
    fw->sqlCursor()->setSortOrder(QString());
    for (int i = 0; i < SlowRuns; ++i) {
        QElapsedTimer t;
        t.start();
        fw->setFindStringInFieldFilter(QStringLiteral("(UPPER(GV_CONTRACTOR.NAME) like UPPER('%%a 99999%'))"));
        list->viewport()->repaint();
        scanW << ms(t);
        scanS << bare(fw->sqlCursor()->lastQuery(), GVXDataTableModel::FetchBlock);
    }
    printf("  %d rows\n", list->numRows());
    report("\"contains\" filter, few hits", median(scanW), median(scanS), 1.1);
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    saveCase("save, no list open", false, 0);

    // 4. A paged list (SETTINGS:USE_SPLIT), first page after a header click, both directions.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("500"));
    unit->setUsePageSplit(true);
    fw = unit->showFindWindow();
    list = fw->getSelector();
    fw->getQtMainWindow()->resize(900, 600);
    fw->getQtMainWindow()->show();
    for (const bool ascending : {true, false}) {
        QList<double> pageW, pageS;
        for (int i = 0; i <= Runs; ++i) {
            QElapsedTimer t;
            t.start();
            list->sortColumn(2, ascending);
            list->viewport()->repaint();
            const double w = ms(t);
            const double s = bare(fw->sqlCursor()->lastQuery(), -1);
            if (i > 0) {
                pageW << w;
                pageS << s;
            }
        }
        printf("statement: %s\n", qPrintable(fw->sqlCursor()->lastQuery()));
        printf("  %d rows on the page\n", list->numRows());
        report(ascending ? "paged, sorted by NAME asc, first page" : "paged, sorted by NAME desc, first page",
               median(pageW), median(pageS), 1.5);
    }
    // What the page cost when the id was always added as a second key: one run, for the record.
    {
        QString old = fw->sqlCursor()->lastQuery();
        old.replace(QStringLiteral(" DESC"), QStringLiteral(" DESC,GV_CONTRACTOR.ID"));
        printf("%-44s bare %8.2f ms\n", "  (the same page ordered also by ID)", bare(old, -1));
    }
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    // An embedded database is opened by one process at a time.
    GVDbConnection::closeDefault();

    // 5. Memory of scrolling every row with paging off, each in its own process.
    printf("scrolling %d rows, paging off (kB):\n", Rows);
    for (const char* mode : {"bare", "list", "stock"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QString::fromLatin1(mode)});
        // Reading every row takes a minute or two; a child far past that is stuck.
        if (!p.waitForFinished(20 * 60 * 1000)) {
            p.kill();
            p.waitForFinished(10000);
        }
        const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (v.size() < 5) {
            fprintf(stderr, "memory child %s failed\n", mode);
            continue;
        }
        const long base = v.at(2).toLong();
        const long peak = v.at(3).toLong();
        const long after = v.at(4).toLong();
        printf("  %-6s rows %7d   peak %8ld   growth by the rows %8ld   load %s", mode, v.at(1).toInt(), peak,
               peak - base, qPrintable(loadAverage()));
        if (after >= 0)
            printf("   after close %8ld", after - base);
        printf("\n");
    }
    goalSummary();
    return 0;
}
