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
