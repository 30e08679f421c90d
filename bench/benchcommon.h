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

namespace Bench {

double ms(const QElapsedTimer& t);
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
