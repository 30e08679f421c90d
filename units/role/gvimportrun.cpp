/*
 * Runs one import between two database connections: selects read the named source, while
 * statements on the default connection go through one cached prepared query per SQL text.
 * startStep() comes first in a step, because skipStep() files the label it stored; startStep() and
 * tick() then tell the caller whether to go on. Failures, skipped rows, notes and the names of
 * empty or unreadable tables gather in the private object until summary() turns them into the
 * closing text. Nothing here commits or rolls back, so the caller has to ask heldByOther() and
 * cancelled() before it ends the transaction.
 */
#include "gvimportrun.h"

#include "gvglobal.h"
#include "gvwaitlimit.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <cstdlib>

// State of one run. The query cache owns its raw pointers and the destructor deletes them, so a
// pointer handed out by statement() must not be kept beyond the run.
class GVImportRunPrivate
{
public:
    QString source;
    QProgressDialog progress;
    // Steps begun so far; startStep() shows the value before raising it, so the bar stands at 0
    // during the first step and counts finished steps.
    int step = 0;
    QString stepLabel;
    QStringList skippedSteps;
    QStringList written;
    int ticks = 0;
    int failed = 0;
    // A statement met another program's change not yet committed: the run writes nothing more.
    bool held = false;
    int skipped = 0;
    QStringList unreadable;
    QStringList empty;
    // The distinct notes in the order they first came up; the hash below holds their counts but
    // has no order of its own, so summary() needs both.
    QStringList notes;
    QHash<QString, int> noted;
    QHash<QString, QSqlQuery*> prepared;
    // Per table: which columns hold text.
    QHash<QString, QHash<QString, bool>> textColumns;

    ~GVImportRunPrivate() { qDeleteAll(prepared); }

    // The reference into the hash lets a new query be stored straight in its slot. A query that
    // fails to prepare stays cached too, so the same text is traced once here and not prepared
    // again. Values belong in the bound list: SQL text with values written into it would add a
    // cache entry for each row.
    QSqlQuery* statement(const QString& sql)
    {
        QSqlQuery*& q = prepared[sql];
        if (!q) {
            q = new QSqlQuery(QSqlDatabase::database());
            if (!q->prepare(sql)) {
                GV_TRACE(QStringLiteral("import: cannot prepare ") + sql + QStringLiteral(" : ")
                         + q->lastError().text());
            }
        }
        return q;
    }

    // Only text that starts as an insert, delete or update matches, so the selects that lookup()
    // sends through run() leave no trace. "insert into gv_role ..." records GV_ROLE, once however
    // often it runs. The table is recorded even if the statement touched no row.
    void noteWritten(const QString& sql)
    {
        static const QRegularExpression changes(QStringLiteral("^\\s*(?:insert\\s+into|delete\\s+from|update)\\s+(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = changes.match(sql);
        if (!m.hasMatch())
            return;
        const QString table = m.captured(1).toUpper();
        if (!written.contains(table))
            written.append(table);
    }

    // Shared path of all target statements, selects included. Values are bound by position, so
    // their order must follow the question marks in the SQL.
    bool run(QSqlQuery* q, const QString& sql, const QVariantList& values)
    {
        // Each further statement could wait for that program again; the run is rolled back anyway.
        if (held)
            return false;
        for (int i = 0; i < values.size(); ++i)
            q->bindValue(i, values.at(i));
        if (q->exec()) {
            noteWritten(sql);
            return true;
        }
        GV_TRACE(QStringLiteral("import: ") + sql + QStringLiteral(" : ") + q->lastError().text());
        // The two outcomes exclude each other: a held statement ends all further writing and is
        // not counted, while any other error is counted and lets the run carry on with its next
        // statement.
        if (GVWaitLimit::heldByOther(q->lastError()))
            held = true;
        else
            ++failed;
        return false;
    }
};

GVImportRun::GVImportRun(const QString& sourceConnection, int steps) : d(std::make_unique<GVImportRunPrivate>())
{
    d->source = sourceConnection;
    d->progress.setWindowTitle(QCoreApplication::translate("GVRolesUnit", "Import danych"));
    d->progress.setCancelButtonText(QCoreApplication::translate("GVRolesUnit", "Anuluj"));
    d->progress.setRange(0, steps);
    d->progress.setMinimumDuration(0);
    d->progress.setWindowModality(Qt::ApplicationModal);
    // Reaching the last step must neither hide nor reset the dialog; it goes away with the run.
    d->progress.setAutoClose(false);
    d->progress.setAutoReset(false);
}

GVImportRun::~GVImportRun() = default;

bool GVImportRun::startStep(const QString& label)
{
    d->stepLabel = label;
    d->progress.setLabelText(label);
    d->progress.setValue(d->step++);
    // Gives a click on the cancel button a chance to arrive before the answer is worked out.
    QCoreApplication::processEvents();
    return !cancelled() && !d->held;
}

void GVImportRun::skipStep()
{
    if (!d->skippedSteps.contains(d->stepLabel))
        d->skippedSteps.append(d->stepLabel);
}

bool GVImportRun::tick()
{
    // Often enough to repaint and take a cancel, seldom enough not to slow the rows down.
    if (++d->ticks % 64 == 0)
        QCoreApplication::processEvents();
    return !cancelled() && !d->held;
}

bool GVImportRun::cancelled() const
{
    return d->progress.wasCanceled();
}

bool GVImportRun::heldByOther() const
{
    return d->held;
}

std::unique_ptr<QSqlQuery> GVImportRun::source(const QString& sql, const QString& table, const QVariantList& values)
{
    // The second argument keeps Qt from opening a closed source connection; the select then fails
    // and the table is listed as unreadable.
    auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(d->source, false));
    q->setForwardOnly(true);
    // A failed prepare skips both binding and execution, so the error traced below is the one from
    // the prepare.
    bool ok = q->prepare(sql);
    for (int i = 0; ok && i < values.size(); ++i)
        q->bindValue(i, values.at(i));
    ok = ok && q->exec();
    if (ok)
        return q;
    GV_TRACE(QStringLiteral("import: cannot read ") + table + QStringLiteral(" : ") + q->lastError().text());
    if (!d->unreadable.contains(table))
        d->unreadable.append(table);
    return nullptr;
}

// Fetching one row is the test for emptiness. The select therefore runs twice when there are rows,
// and the caller receives a query standing before the first row, ready for a plain next() loop.
std::unique_ptr<QSqlQuery> GVImportRun::rows(const QString& sql, const QString& table, const QVariantList& values)
{
    auto q = source(sql, table, values);
    if (!q)
        return nullptr;
    if (!q->next()) {
        if (!d->empty.contains(table))
            d->empty.append(table);
        return nullptr;
    }
    // A forward-only result cannot step back to its first row: read it again.
    q->finish();
    if (q->exec())
        return q;
    GV_TRACE(QStringLiteral("import: cannot read ") + table + QStringLiteral(" : ") + q->lastError().text());
    if (!d->unreadable.contains(table))
        d->unreadable.append(table);
    return nullptr;
}

bool GVImportRun::wasEmpty(const QString& table) const
{
    return d->empty.contains(table);
}

int GVImportRun::skippedStepCount() const
{
    return d->skippedSteps.size();
}

bool GVImportRun::exec(const QString& sql, const QVariantList& values)
{
    return d->run(d->statement(sql), sql, values);
}

// An invalid result also covers a statement that ran but returned no row.
QVariant GVImportRun::insertReturningId(const QString& sql, const QVariantList& values)
{
    QSqlQuery* q = d->statement(sql);
    if (!d->run(q, sql, values) || !q->next())
        return QVariant();
    const QVariant id = q->value(0);
    // The query stays in the cache for the next call, so its open result is closed once the value
    // has been copied out.
    q->finish();
    return id;
}

QVariant GVImportRun::lookup(const QString& sql, const QVariantList& values)
{
    QSqlQuery* q = d->statement(sql);
    if (!d->run(q, sql, values) || !q->next())
        return QVariant();
    const QVariant v = q->value(0);
    q->finish();
    return v;
}

QVariantList GVImportRun::lookupRow(const QString& sql, const QVariantList& values, int columns)
{
    // The count is given: asking the driver for the record costs a catalogue query per column.
    QSqlQuery* q = d->statement(sql);
    QVariantList row;
    if (!d->run(q, sql, values) || !q->next())
        return row;
    for (int i = 0; i < columns; ++i)
        row << q->value(i);
    q->finish();
    return row;
}

// The column types of a table are read from the default connection once per run and then kept. A
// column that the record does not list counts as text. A source text meant for a non-text column
// is trimmed and bound as text, which leaves its conversion to the database.
QVariant GVImportRun::bindFor(const QString& table, const QString& column, const QVariant& source)
{
    auto it = d->textColumns.find(table);
    if (it == d->textColumns.end()) {
        QHash<QString, bool> columns;
        const QSqlRecord record = QSqlDatabase::database().record(table);
        for (int i = 0; i < record.count(); ++i)
            columns.insert(record.fieldName(i).toUpper(), record.field(i).metaType().id() == QMetaType::QString);
        it = d->textColumns.insert(table, columns);
    }
    // Text columns take a missing value as the empty text, never as NULL.
    if (it->value(column.toUpper(), true)) {
        return oneLine(text(source));
    }
    if (source.isNull())
        return QVariant();
    if (source.metaType().id() == QMetaType::QString)
        return text(source).trimmed();
    return source;
}

void GVImportRun::skipRow()
{
    ++d->skipped;
}

void GVImportRun::note(const QString& what)
{
    // The test must come before the increment, as the increment itself creates the entry and the
    // note would never reach the ordered list.
    if (!d->noted.contains(what))
        d->notes.append(what);
    ++d->noted[what];
}

QString GVImportRun::summary(const QString& doneText) const
{
    QString s = doneText;
    if (d->failed > 0)
        s += QCoreApplication::translate("GVRolesUnit", "\nNieudane polecenia: %1").arg(d->failed);
    if (d->skipped > 0)
        s += QCoreApplication::translate("GVRolesUnit", "\nPominięte wiersze: %1").arg(d->skipped);
    // Every line below the given text appears only if it has something to report; a run without
    // incidents returns the text unchanged.
    for (const QString& n : d->notes)
        s += QLatin1Char('\n') + n + QStringLiteral(": ") + QString::number(d->noted.value(n));
    if (!d->skippedSteps.isEmpty())
        s += QCoreApplication::translate("GVRolesUnit", "\nPominięte kroki (ich dane pozostały bez zmian): %1")
                 .arg(d->skippedSteps.join(QStringLiteral(", ")));
    if (!d->empty.isEmpty())
        s += QCoreApplication::translate("GVRolesUnit", "\nPuste tabele źródłowe: %1").arg(d->empty.join(QStringLiteral(", ")));
    if (!d->unreadable.isEmpty())
        s += QCoreApplication::translate("GVRolesUnit", "\nNie udało się odczytać tabel: %1")
                 .arg(d->unreadable.join(QStringLiteral(", ")));
    return s;
}

QStringList GVImportRun::writtenTables() const
{
    return d->written;
}

QString GVImportRun::text(const QVariant& value)
{
    // An empty, not a null text: a null one would be bound as NULL.
    if (value.isNull())
        return QString(QLatin1String(""));
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fixed notation avoids exponents, then trailing zeros go, and the point with them: 12.5
        // is first "12.500000" and ends as "12.5", 100 ends as "100". The loop stops once the
        // point is gone, which protects the zeros of the whole part.
        QString t = QString::number(value.toDouble(), 'f', 6);
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
            t.chop(1);
        return t;
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as a plain date, so such values read the same as
        // those of a date column.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

QString GVImportRun::oneLine(const QString& text)
{
    QString t = text;
    // The pair goes first so that a Windows line break becomes one blank, not two.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t;
}

// Only trailing blanks go; leading ones stay and count in a comparison. Since line breaks turn
// into blanks first, one at the end is dropped as well.
QString GVImportRun::key(const QVariant& value)
{
    QString t = oneLine(text(value));
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

double GVImportRun::amount(const QVariant& value)
{
    bool ok = false;
    const double v = text(value).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Works in whole cents: 1.10 and 2.205 add up to 3.305, about 330.5 cents, and the cents are then
// split by integer division. The result has a point and two digits whatever the locale.
QString GVImportRun::money(std::initializer_list<double> terms)
{
    long double sum = 0;
    for (double t : terms)
        sum += t;
    // Whole cents first: formatting the double itself could print 0.005 as 0.00.
    const long long cents = std::llround(static_cast<double>(sum * 100.0L));
    const long long whole = cents / 100;
    const long long part = std::llabs(cents % 100);
    // Integer division loses the sign when the whole part is 0: -5 cents gives 0 and 5, so the
    // minus is added to make "-0.05". For -105 the whole part is -1 and already carries it.
    const QString sign = cents < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QString::number(part).rightJustified(2, QLatin1Char('0'));
}
