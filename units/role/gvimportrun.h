#ifndef GVIMPORTRUN_H
#define GVIMPORTRUN_H

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <memory>

class QSqlQuery;
class GVImportRunPrivate;

// One run of the data import: reads the source connection, writes the default connection with
// bound values (prepared once per statement text), counts what failed or was skipped, notes the
// source tables that could not be read, and shows a cancellable progress dialog naming the step.
class GVImportRun
{
public:
    GVImportRun(const QString& sourceConnection, int steps);
    ~GVImportRun();
    GVImportRun(const GVImportRun&) = delete;
    GVImportRun& operator=(const GVImportRun&) = delete;

    // False once the user cancelled, or a statement met another program's change.
    bool startStep(const QString& label);
    // The current step changes nothing, as its source could not be read; the closing text
    // names it.
    void skipStep();
    bool tick();
    bool cancelled() const;
    // A statement met another program's change not yet committed and waited for it until the
    // limit: no statement runs after it, and the run must not be committed.
    bool heldByOther() const;

    // Runs a select on the source; null (and the table noted as unreadable) when it fails.
    std::unique_ptr<QSqlQuery> source(const QString& sql, const QString& table,
                                      const QVariantList& values = QVariantList());
    // A step's own rows: as source(), but also null when the source holds no row, so that the
    // step leaves its targets as they are (the closing text names the table as empty).
    std::unique_ptr<QSqlQuery> rows(const QString& sql, const QString& table,
                                    const QVariantList& values = QVariantList());
    // Whether rows() found the table readable and empty.
    bool wasEmpty(const QString& table) const;
    // How many steps skipStep() named.
    int skippedStepCount() const;
    // Runs a statement on the target; a failure is counted (unless it is heldByOther()) and traced.
    bool exec(const QString& sql, const QVariantList& values = QVariantList());
    // Runs an INSERT ... RETURNING ID; the new id, or an invalid variant when the insert failed.
    QVariant insertReturningId(const QString& sql, const QVariantList& values);
    // The first column of the first row of a target select; invalid when there is none.
    QVariant lookup(const QString& sql, const QVariantList& values);
    // The first `columns` values of the first row of a target select; empty when there is none.
    QVariantList lookupRow(const QString& sql, const QVariantList& values, int columns);
    // A source value ready to bind to a target column: text on one line for character columns
    // (NULL as the empty text), the value itself or NULL for other columns.
    QVariant bindFor(const QString& table, const QString& column, const QVariant& source);
    void skipRow();
    // Counts a row stored with something the user should check (for example an unmatched
    // contractor); the closing text names each kind with its count.
    void note(const QString& what);

    // The closing text: the given text, followed by what failed, was skipped or unreadable.
    QString summary(const QString& doneText) const;
    // Target tables that statements of this run inserted into, updated or deleted from, upper
    // case, in the order first written.
    QStringList writtenTables() const;

    // A source value as text: numbers with a decimal point, dates yyyy-MM-dd, NULL as "".
    static QString text(const QVariant& value);
    // Line breaks become blanks.
    static QString oneLine(const QString& text);
    // A source value as text for matching: on one line, without the blanks that pad CHAR columns.
    static QString key(const QVariant& value);
    // A source amount; NULL or not a number counts as 0.
    static double amount(const QVariant& value);
    // A sum of amounts as a plain decimal with two places, rounded half away from zero.
    static QString money(std::initializer_list<double> terms);

private:
    std::unique_ptr<GVImportRunPrivate> const d;
};

#endif // GVIMPORTRUN_H
