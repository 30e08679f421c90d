#ifndef BENCHCOMMON_H
#define BENCHCOMMON_H

#include "gvsqlselectcursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

// What the benchmark programs share: timing, the median of repeated runs, the bare statement
// they are measured against, a cursor that pages, and the program started as the user starts it
// with actions timed from the user's click until the window answers again.
class GVAppWindow;
class GVFindWindow;
class GVUnit;
class GVXDataTable;
class QMainWindow;
class QToolButton;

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
// Runs fill() on the default connection with the indexes of `tables` that no constraint holds
// switched off, then builds them once: rows by the million go in far faster so. Whether fill()
// succeeded; *indexes, when given, counts the indexes rebuilt.
bool fillWithoutListIndexes(const QStringList& tables, const std::function<bool()>& fill, int* indexes = nullptr);
// Runs the statements, each with its bound values, in a transaction of their own, committed once
// all ran: rows written later that name their records see them. *returned, when given, takes what
// the last one returned (the id of an INSERT ... RETURNING ID). False, the reason printed, on failure.
using Statement = QPair<QString, QVariantList>;
bool runCommitted(const QList<Statement>& statements, QVariant* returned = nullptr);
// The bare UPDATE of one contractor's column (its VERSION stepped as a save steps it) and the
// COMMIT, as one transaction; the time taken in ms.
double bareContractorUpdate(const QString& column, const QVariant& value, int id);
// Scrolls the list as a user does, reading it block by block, until `row` shows a few rows below
// the top, and selects that row; the top row shown.
int scrollListTo(GVXDataTable* list, int row);


// One timed action: its time, the longest the event loop went without turning meanwhile, when its
// first picture went to the screen, the part of it this thread spent off the CPU, and its parts.
struct Timing {
    double ms = 0;
    double stall = 0;
    double shown = -1;
    double waited = -1;
    QList<double> parts;
};

// The clock of a timed action and the longest time the event loop went without turning since it
// started, as a timer of 1 ms sees it.
class LoopWatch
{
public:
    LoopWatch();
    void start();
    bool started() const { return m_clock.isValid(); }
    // A turn of the loop now.
    void turn();
    double elapsed() const { return ms(m_clock); }
    double stall() const { return m_stall; }
    const QElapsedTimer& clock() const { return m_clock; }
    // Handles the events waiting now and ends the action: its time, its longest stall, when it was
    // shown and the part of it this thread spent off the CPU since `cpu` (threadCpuMs() at start).
    Timing finish(double cpu, double shown);

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    double m_last = 0;
    double m_stall = 0;
};

// CPU time of the calling thread.
double threadCpuMs();
// A floor's time, and how much of it its thread spent off the CPU.
Timing timeFloor(const std::function<double()>& run);

// Whether a widget has painted since the watch began, and when the event whose handling painted
// it returned: the moment that picture was handed to the screen (needs a BenchApplication).
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* w, const QElapsedTimer& clock);
    ~PaintWatch() override;
    bool painted = false;
    double shownAt = -1;

    // Called by the application as the handling of each outermost event returns.
    static void eventHandled();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<QWidget> m_w;
    const QElapsedTimer& m_clock;
};

class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* o, QEvent* e) override;

private:
    int m_depth = 0;
};

// From act() (the user's click) until done() holds and `painted` (a widget found once act() has
// run) has painted, then the events waiting at that moment handled. `shown` is when the first
// picture with that widget painted went to the screen.
Timing timeAction(const std::function<void()>& act, const std::function<bool()>& done,
                  const std::function<QWidget*()>& painted);

// The tool button of a window's action, as the user clicks it.
QToolButton* buttonOf(QMainWindow* w, const QString& action);
int columnOf(GVXDataTable* list, const QString& field);
void clickHeader(GVXDataTable* list, int col);
// The value of the command line's --name=value, or fallback.
QString option(const QString& name, const QString& fallback);

// One bound of a figure's goal: its value (negative when it could not be measured) and the most
// it may be; unit follows both numbers ("ms", "s" or nothing).
struct Bound {
    QString name;
    double value;
    double limit;
    QString unit;
};
// Prints the figure's verdict on its own line, "goal met" when every bound holds and "goal
// missed" otherwise, each bound with its value; counted for goalSummary(). Whether it was met.
bool verdict(const QString& figure, const QList<Bound>& bounds);
// The verdicts printed so far, met and missed, as the program's last line.
void goalSummary();

// The program's own start on the open database (which it then opens itself): a login with every
// unit of units/crm.xml, the units loaded from there, the main window shown. Nullptr, the reason
// printed, on failure. *activates tells whether the window system makes the main window active.
GVAppWindow* startProgram(const QString& login, bool* activates);
// The unit's list opened from its menu action (`menuAction`, e.g. "CONTRACTOR:findAct"), its
// first rows read.
GVFindWindow* openList(GVAppWindow* app, GVUnit* unit, const QString& menuAction);
void closeList(GVFindWindow* fw);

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
