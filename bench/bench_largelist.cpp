// A record list over 1,000,000 contractors, side by side with the same SQL through bare QSqlQuery:
// first rows of a list sorted by an indexed text column, a save with that list open, and the
// peak memory of scrolling the whole list (measured in child processes, one figure each).
//
// The database is built once (schema from the update scripts, then the rows) and kept at
// $GV_BENCH_DB (default /tmp/gv_bench_contractors.fdb) for later runs.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
                  new GVDbFieldVarchar(QStringLiteral("CITY"), QStringLiteral("Miejscowość"), 60)};
        for (GVDbField* f : fields) {
            f->setShowFind(1);
            table->addField(f);
        }
        setDbTable(table);
        setUsePageSplit(false);
    }
    GVSqlSelectCursor* createSqlSelectCursor() override { return new GVSqlSelectCursor(dbTable()); }

    GVDbTable* table;
    QList<GVDbField*> fields;
};

QString dbPath()
{
    const QByteArray env = qgetenv("GV_BENCH_DB");
    return env.isEmpty() ? QStringLiteral("/tmp/gv_bench_contractors.fdb") : QString::fromLocal8Bit(env);
}

bool openOrBuild()
{
    const QString path = dbPath();
    QString error;
    if (QFile::exists(path))
        return GVDbConnection::openDefault(path, &error) || (fprintf(stderr, "%s\n", qPrintable(error)), false);
    QElapsedTimer t;
    t.start();
    if (!GVDbConnection::createDatabase(path, &error) || !GVDbConnection::openDefault(path, &error)
        || !GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), &error)) {
        fprintf(stderr, "database: %s\n", qPrintable(error));
        QFile::remove(path);
        return false;
    }
    // The rows go in with the list indexes switched off, which are then built once.
    QStringList indexes;
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = "
                          "'GV_CONTRACTOR' AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                          "RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"));
    while (q.next())
        indexes << q.value(0).toString();
    for (const QString& i : std::as_const(indexes))
        q.exec(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(i));
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                               "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, CITY) VALUES (:i, 'K' || :i, "
                               "'Firma ' || MOD(:i * 7919, 1000003), 'Miasto ' || MOD(:i, 997)); "
                               "i = i + 1; END END")
                    .arg(Rows))) {
        fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
        QFile::remove(path);
        return false;
    }
    for (const QString& i : std::as_const(indexes))
        if (!q.exec(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(i)))
            fprintf(stderr, "index %s: %s\n", qPrintable(i), qPrintable(q.lastError().text()));
    fprintf(stdout, "built %s: %d contractors, %d list indexes, in %.1f s\n", qPrintable(path), Rows,
            int(indexes.size()), t.elapsed() / 1000.0);
    fflush(stdout);
    return true;
}

void report(const char* what, double list, double sql, double goal)
{
    printf("%-44s list %8.2f ms   bare %8.2f ms   ratio %5.2f (goal <= %.1f)\n", what, list, sql, list / sql,
           goal);
    fflush(stdout);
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
    if (!openOrBuild())
        return 1;
    long base = statusKb("VmRSS:");
    const QString sql = QStringLiteral("SELECT GV_CONTRACTOR.ID,GV_CONTRACTOR.SYMBOL,GV_CONTRACTOR.NAME,"
                                       "GV_CONTRACTOR.CITY FROM GV_CONTRACTOR");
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
    if (!openOrBuild())
        return 1;

    GVTestHost host;
    host.loginNewUser(QStringLiteral("bench"));
    host.grantAll(QStringList{QStringLiteral("BENCH")});
    auto* unit = new ContractorList;
    unit->initUnit(host.app());
    host.app()->registerUnit(QStringLiteral("BENCH"), unit);

    // Connected before the list's own slot, so that it sees the commit before the list reads again.
    double committedAt = 0;
    QElapsedTimer saveTimer;
    QObject::connect(host.app(), &GVAppWindow::transactionFinished, host.app(),
                     [&] { committedAt = ms(saveTimer); }, Qt::DirectConnection);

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

    // 2. Saving one record while the sorted list is open: until the commit, and until the list
    // shows the saved row again.
    QList<double> commitW, doneW, bareS;
    for (int i = 0; i <= Runs; ++i) {
        const int id = 1000 + i;
        saveTimer.start();
        GVAppWindow::startTransaction();
        QSqlQuery u;
        u.prepare(QStringLiteral("UPDATE GV_CONTRACTOR SET NAME = ?, VERSION = VERSION + 0.1 WHERE ID = ?"));
        u.addBindValue(QStringLiteral("Zapis %1").arg(i));
        u.addBindValue(id);
        if (!u.exec())
            fprintf(stderr, "update: %s\n", qPrintable(u.lastError().text()));
        u.finish();
        GVAppWindow::changeData(QStringLiteral("GV_CONTRACTOR"));
        host.app()->stopTransaction();
        const double done = ms(saveTimer);

        QElapsedTimer b;
        b.start();
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery bu(db);
        bu.prepare(QStringLiteral("UPDATE GV_CONTRACTOR SET NAME = ?, VERSION = VERSION + 0.1 WHERE ID = ?"));
        bu.addBindValue(QStringLiteral("Bare %1").arg(i));
        bu.addBindValue(id + 100);
        bu.exec();
        bu.finish();
        db.commit();
        const double s = ms(b);
        if (i > 0) {
            commitW << committedAt;
            doneW << done;
            bareS << s;
        }
    }
    report("save with the sorted list open, to commit", median(commitW), median(bareS), 3.0);
    printf("%-44s list %8.2f ms\n", "  ... until the list has read again", median(doneW));
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An embedded database is opened by one process at a time.
    GVDbConnection::closeDefault();

    // 3. Memory of scrolling every row with paging off, each in its own process.
    printf("scrolling %d rows, paging off (kB):\n", Rows);
    for (const char* mode : {"bare", "list", "stock"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QString::fromLatin1(mode)});
        p.waitForFinished(-1);
        const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (v.size() < 5) {
            fprintf(stderr, "memory child %s failed\n", mode);
            continue;
        }
        const long base = v.at(2).toLong();
        const long peak = v.at(3).toLong();
        const long after = v.at(4).toLong();
        printf("  %-6s rows %7d   peak %8ld   growth by the rows %8ld", mode, v.at(1).toInt(), peak, peak - base);
        if (after >= 0)
            printf("   after close %8ld", after - base);
        printf("\n");
    }
    return 0;
}
