#ifndef BENCHCOMMON_H
#define BENCHCOMMON_H

#include "gvsqlselectcursor.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

// What the benchmark programs share: timing, the median of repeated runs, the bare statement
// they are measured against and a cursor that pages.
class GVAppWindow;
class GVXDataTable;
class QMainWindow;
class QToolButton;

namespace Bench {

double ms(const QElapsedTimer& t);
// The value of the command line's --name=value, or fallback.
QString option(const QString& name, const QString& fallback);
// The program's own start on the database file open as the default connection: a login with every
// unit units/crm.xml lists (made when missing), the connection closed, then the units loaded as
// the program loads them, on that file. nullptr with the reason in error.
GVAppWindow* startProgram(const QString& databasePath, const QString& login, QString* error);
// The tool bar button a user clicks for the window's action of that object name.
QToolButton* toolButtonOf(QMainWindow* w, const QString& action);
double median(QList<double> v);
// The bare statement with its bound values: run it and read `rows` rows (all when negative),
// every column; the time taken in ms, -1 when it failed.
double bare(const QString& sql, int rows, const QVariantList& values = QVariantList());
// The application started for login with its main window shown, or nullptr (the reason printed).
GVAppWindow* startShown(const QString& login);
// Delivers events until finished() holds: false when waitMs passed first.
bool waitFor(const std::function<bool()>& finished, int waitMs);
// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString loadAverage();
// Opens, as the default connection, the database of `rows` contractors that the list benchmarks
// share: built once (schema from the update scripts of the run tree, then the rows) and kept at
// $GV_BENCH_DB (default /tmp/gv_bench_contractors.fdb); scripts added since are applied first.
bool openLargeDatabase(int rows);
QString largeDatabasePath();
// The bare UPDATE of one contractor's column (its VERSION stepped as a save steps it) and the
// COMMIT, as one transaction; the time taken in ms.
double bareContractorUpdate(const QString& column, const QVariant& value, int id);
// Scrolls the list as a user does, reading it block by block, until `row` shows a few rows below
// the top, and selects that row; the top row shown.
int scrollListTo(GVXDataTable* list, int row);

class PagedCursor : public GVSqlSelectCursor
{
public:
    PagedCursor(GVDbTable* t, int page) : GVSqlSelectCursor(t), m_page(page) {}
    bool pagingUnit() const override { return true; }
    int currentPage() const override { return m_page; }
    int m_page;
};

} // namespace Bench

#endif // BENCHCOMMON_H
