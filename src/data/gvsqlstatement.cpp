/*
 * Puts SQL text together by joining strings and pairs it with the values for its "?" marks. The
 * builders for INSERT, UPDATE, DELETE, COUNT and the lookup by ID place values in the list, so the
 * list has to follow the order of the marks in the text. Table names, column names, filters and
 * order terms go into the text exactly as given, without quoting. Each statement object owns its
 * text and values, and no state is shared between calls. listSelect() and the escaping helpers
 * return plain strings and bind nothing.
 */
#include "gvsqlstatement.h"

struct GVSqlStatement::Private
{
    QString text;
    QVariantList values;
};

namespace {
// For n = 3 this gives "?,?,?"; for 0 the result is empty.
QString placeholders(int n)
{
    QString r;
    // n marks and n - 1 commas fit in 2 * n characters, so the string does not grow in the loop.
    r.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
        if (i)
            r += QLatin1Char(',');
        r += QLatin1Char('?');
    }
    return r;
}

// {"A", "B"} becomes {"A=?", "B=?"}. The order is kept because the bound values are matched to the
// marks by position alone.
QStringList equalities(const QStringList& columns)
{
    QStringList r;
    r.reserve(columns.size());
    for (const QString& c : columns)
        r << c + QStringLiteral("=?");
    return r;
}
} // namespace

GVSqlStatement::GVSqlStatement() : d(new Private) {}

GVSqlStatement::GVSqlStatement(const QString& text, const QVariantList& values) : d(new Private{text, values}) {}

// A unique_ptr cannot be copied, so the copy gets a Private of its own and later assignments to
// one object do not show in the other.
GVSqlStatement::GVSqlStatement(const GVSqlStatement& other) : d(new Private(*other.d)) {}

// The pointer d is const, so assignment overwrites what it points to instead of replacing it.
GVSqlStatement& GVSqlStatement::operator=(const GVSqlStatement& other)
{
    *d = *other.d;
    return *this;
}

// Defaulted here, where Private is a complete type; the unique_ptr could not delete it from the
// header.
GVSqlStatement::~GVSqlStatement() = default;

QString GVSqlStatement::text() const { return d->text; }
QVariantList GVSqlStatement::values() const { return d->values; }

GVSqlStatement GVSqlStatement::insert(const QString& table, const QStringList& columns, const QVariantList& values,
                                      const QString& returning)
{
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
               + placeholders(columns.size()) + QLatin1Char(')');
    if (!returning.isEmpty())
        sql += QStringLiteral(" RETURNING ") + returning;
    // Without columns the text holds no marks, so values passed along are dropped to keep both
    // sides equal in number.
    return GVSqlStatement(sql, columns.isEmpty() ? QVariantList() : values);
}

GVSqlStatement GVSqlStatement::update(const QString& table, const QStringList& columns, const QVariantList& values,
                                      const QStringList& keys, const QVariantList& keyValues, bool versionGuard,
                                      const QVariant& version)
{
    if (columns.isEmpty() || keys.isEmpty())
        return GVSqlStatement(); // never a statement that writes every row
    QStringList where = equalities(keys);
    // SET comes before WHERE in the text, so its values come first. Columns A, B with key ID and
    // the guard give "SET A=?,B=? WHERE ID=? AND VERSION IS NOT DISTINCT FROM ?", bound as A, B,
    // ID, version.
    QVariantList bound = values + keyValues;
    // IS NOT DISTINCT FROM counts two NULLs as equal, where "=" would match no row for a NULL
    // version.
    if (versionGuard) {
        where << QStringLiteral("VERSION IS NOT DISTINCT FROM ?");
        bound << version;
    }
    return GVSqlStatement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
                              + equalities(columns).join(QLatin1Char(',')) + QStringLiteral(" WHERE ")
                              + where.join(QStringLiteral(" AND ")),
                          bound);
}

GVSqlStatement GVSqlStatement::remove(const QString& table, const QStringList& keys, const QVariantList& keyValues)
{
    QStringList where;
    QVariantList bound;
    for (int i = 0; i < keys.size(); ++i) {
        // value(i) returns an invalid QVariant past the end of the list, so a key without a value
        // is treated as NULL too.
        const QVariant v = keyValues.value(i);
        // A NULL key adds no mark and so must add no value: keys A, B with values 5, NULL give
        // "A=? AND B IS NULL" with only 5 bound.
        if (v.isNull()) {
            where << keys.at(i) + QStringLiteral(" IS NULL");
            continue;
        }
        where << keys.at(i) + QStringLiteral("=?");
        bound << v;
    }
    return GVSqlStatement(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ")
                              + where.join(QStringLiteral(" AND ")),
                          bound);
}

GVSqlStatement GVSqlStatement::count(const QString& table, const QStringList& keys, const QVariantList& keyValues)
{
    return GVSqlStatement(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ")
                              + equalities(keys).join(QStringLiteral(" AND ")),
                          keyValues);
}

GVSqlStatement GVSqlStatement::select(const QString& table, const QStringList& columns, const QString& filter,
                                      const QStringList& order)
{
    QString sql = QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table;
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    // No values are attached, so a filter has to carry its values as literals in its own text.
    return GVSqlStatement(sql);
}

GVSqlStatement GVSqlStatement::selectById(const QString& table, const QString& column, const QVariant& id)
{
    return GVSqlStatement(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table
                              + QStringLiteral(" WHERE ID=?"),
                          QVariantList{id});
}

QString GVSqlStatement::listSelect(const QString& selectPart, const QString& fromPart, const QString& addFrom,
                                   const QString& wherePart, const QStringList& conditions, const QString& order)
{
    // The first non-empty condition brings " WHERE " only if wherePart is empty. With an empty
    // wherePart, the conditions "", "A=1" and "B=2" give " WHERE A=1 AND B=2".
    QString where = wherePart;
    for (const QString& c : conditions) {
        if (c.isEmpty())
            continue;
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + c;
    }
    const QString from = addFrom.isEmpty() ? fromPart : fromPart + QLatin1Char(',') + addFrom;
    return selectPart + from + where + (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order);
}

QString GVSqlStatement::escape(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

QString GVSqlStatement::escapeText(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return r;
}

QString GVSqlStatement::literal(const QString& s)
{
    return QLatin1Char('\'') + escape(s) + QLatin1Char('\'');
}
