// The contractor unit as the program loads it (units/contractor: its record form, its list of
// seven columns with the basic-list icons, its text filter and advanced search) over 1,000,000
// contractors, side by side with bare QSqlQuery doing the same statements in the same run: the
// first rows of the list sorted by name; a save from the edit window, timed until the window is
// gone and the list has painted, with the list scrolled to row 1,885 (2,048 rows loaded); and the
// first page of the paged list. Medians of several runs; the load average beside every figure.
//
// The database is the one bench_largelist builds (Bench::openLargeDatabase).
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvformmanager.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"
#include "ledgerhost.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {
using namespace Bench;

const int Rows = 1000000;
const int Runs = 7;
const int ScrolledTo = 1885;

void report(const char* what, double unit, double sql, double goal)
{
    printf("%-46s unit %8.2f ms   bare %8.2f ms   ratio %5.2f (goal <= %.1f)   load %s\n", what, unit, sql,
           unit / sql, goal, qPrintable(loadAverage()));
    fflush(stdout);
}

int columnOf(GVXDataTable* list, const QString& field)
{
    for (int c = 0; c < list->numCols(); ++c)
        if (list->columnField(c) == field)
            return c;
    return -1;
}

GVFindWindow* openList(GVUnit* unit)
{
    GVFindWindow* fw = unit->showFindWindow();
    fw->getQtMainWindow()->resize(1000, 650);
    fw->getQtMainWindow()->show();
    QCoreApplication::processEvents();
    return fw;
}

void closeList(GVFindWindow* fw)
{
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Header click on the name column until the first rows are painted.
void firstRows(GVFindWindow* fw, const char* what, double goal)
{
    GVXDataTable* list = fw->getSelector();
    const int name = columnOf(list, QStringLiteral("GV_CONTRACTOR.NAME"));
    QList<double> unitT, bareT, readT;
    for (int i = 0; i <= Runs; ++i) {
        QElapsedTimer t;
        t.start();
        list->sortColumn(name, true);
        const double read = ms(t);
        list->viewport()->repaint();
        const double u = ms(t);
        const double b = bare(fw->sqlCursor()->lastQuery(), list->numRows(), fw->sqlCursor()->lastQueryValues());
        if (i > 0) {
            unitT << u;
            bareT << b;
            readT << read;
        }
    }
    printf("statement: %s\n  %d rows\n", qPrintable(fw->sqlCursor()->lastQuery()), list->numRows());
    report(what, median(unitT), median(bareT), goal);
    printf("  read and laid out %.2f ms, painted %.2f ms\n", median(readT), median(unitT) - median(readT));
}

void saves(GVUnit* unit, GVFindWindow* fw)
{
    GVXDataTable* list = fw->getSelector();
    list->sortColumn(columnOf(list, QStringLiteral("GV_CONTRACTOR.NAME")), true);
    QList<double> unitT, bareT;
    // From "Zapisz": the record form and its pages written, the commit with the list read again,
    // what saveObject() does after it, the events (the closed window deleted), the painting.
    QList<double> parts[5];
    int kept = 0;
    for (int i = 0; i <= Runs; ++i) {
        const int top = scrollListTo(list, ScrolledTo);
        const int id = fw->getSelectedId();
        unit->showEditWindow(fw, id);
        QPointer<GVEditWindow> ew = unit->editWindow();
        QWidget* phone = ew ? ew->getForms().first()->dialog()->findChild<QWidget*>(QStringLiteral("GV_CONTRACTOR:PHONE1"))
                            : nullptr;
        if (!phone) {
            fprintf(stderr, "no edit window\n");
            return;
        }
        const QString value = QStringLiteral("+48 %1").arg(500000 + i);
        GVFormManager::setWidgetValue(phone, value);
        ew->formChanged();
        QCoreApplication::processEvents();

        QElapsedTimer t;
        double written = -1, listRead = -1;
        QObject::connect(ew, &GVEditWindow::saveObjectSignal, list, [&] { written = ms(t); });
        const QMetaObject::Connection read =
            QObject::connect(list, &GVXDataTable::refreshed, list, [&] { listRead = ms(t); });
        t.start();
        ew->saveObject();
        const double saved = ms(t);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double handled = ms(t);
        list->viewport()->repaint();
        const double u = ms(t);
        QObject::disconnect(read);
        if (ew && ew->getQtMainWindow() && ew->getQtMainWindow()->isVisible())
            fprintf(stderr, "the edit window is still shown\n");
        if (list->rowAt(0) == top && fw->getSelectedId() == id && list->currentRow() == ScrolledTo
            && list->text(ScrolledTo, columnOf(list, QStringLiteral("GV_CONTRACTOR.PHONE1"))) == value)
            ++kept;

        const double bs = bareContractorUpdate(QStringLiteral("PHONE1"), value + QStringLiteral("b"), id)
                          + bare(fw->sqlCursor()->lastQuery(), list->numRows(), fw->sqlCursor()->lastQueryValues());
        if (i > 0) {
            unitT << u;
            bareT << bs;
            parts[0] << written;
            parts[1] << listRead - written;
            parts[2] << saved - listRead;
            parts[3] << handled - saved;
            parts[4] << u - handled;
        }
    }
    report("save at row 1,885 until the window is gone", median(unitT), median(bareT), 3.0);
    printf("  forms written %.2f ms, commit and list read %.2f ms, after it %.2f ms, events %.2f ms, "
           "paint %.2f ms\n",
           median(parts[0]), median(parts[1]), median(parts[2]), median(parts[3]), median(parts[4]));
    printf("  %d rows loaded; place, selection and the saved value shown after %d of %d saves\n", list->numRows(),
           kept, Runs + 1);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    GVTestEnv::setUp();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    if (!openLargeDatabase(Rows))
        return 1;
    // The program's own start on that database: a login with every listed unit, the units loaded
    // from units/crm.xml.
    const QString login = QStringLiteral("bench");
    QString error;
    if (LedgerHost::findUser(login) <= 0
        && LedgerHost::createUser(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error) <= 0) {
        fprintf(stderr, "user: %s\n", qPrintable(error));
        return 1;
    }
    GVDbConnection::closeDefault();
    const QString dbDir = GVTestEnv::tempPath() + QStringLiteral("/db");
    QDir().mkpath(dbDir);
    QFile::link(largeDatabasePath(), dbDir + QStringLiteral("/gv.fdb"));
    GVAppWindow* app = GVUnitTestHost::start(login, nullptr, &error);
    GVUnit* unit = app ? GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")) : nullptr;
    if (!unit) {
        fprintf(stderr, "start: %s\n", qPrintable(error));
        return 1;
    }

    // Only the paged list, e.g. under a profiler.
    const bool pagedOnly = QCoreApplication::arguments().contains(QStringLiteral("--paged"));
    GVFindWindow* fw = nullptr;
    if (!pagedOnly) {
        fw = openList(unit);
        printf("list columns: %d\n", fw->getSelector()->numCols());
        firstRows(fw, "sorted by name, first rows painted", 1.5);
        saves(unit, fw);
        closeList(fw);
    }

    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("500"));
    fw = openList(unit);
    for (int i = pagedOnly ? 20 : 1; i > 0; --i)
        firstRows(fw, "paged, sorted by name, first page", 1.5);
    closeList(fw);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVUnitTestHost::stop(app);
    return 0;
}
