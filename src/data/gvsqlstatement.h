#ifndef GVSQLSTATEMENT_H
#define GVSQLSTATEMENT_H

#include "gvglobal.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// One SQL statement as text with "?" placeholders and the values bound to them, in order.
// Built from a table name and column names taken from table definitions; values never enter
// the text. Runs nothing, so it is tested without a database.
class GVAPPF_EXPORT GVSqlStatement
{
public:
    GVSqlStatement();
    explicit GVSqlStatement(const QString& text, const QVariantList& values = QVariantList());
    GVSqlStatement(const GVSqlStatement& other);
    GVSqlStatement& operator=(const GVSqlStatement& other);
    ~GVSqlStatement();

    QString text() const;
    QVariantList values() const;

    // INSERT INTO table (columns) VALUES (?, ...) [RETURNING returning]; DEFAULT VALUES without columns.
    static GVSqlStatement insert(const QString& table, const QStringList& columns, const QVariantList& values,
                                 const QString& returning = QString());
    // UPDATE table SET column=?, ... WHERE key=? AND ...; with a version guard the row is written
    // only while VERSION still holds the given value (NULL included). Empty text without columns
    // or keys.
    static GVSqlStatement update(const QString& table, const QStringList& columns, const QVariantList& values,
                                 const QStringList& keys, const QVariantList& keyValues, bool versionGuard = false,
                                 const QVariant& version = QVariant());
    // DELETE FROM table WHERE key=? AND ...; a NULL key value is matched with IS NULL.
    static GVSqlStatement remove(const QString& table, const QStringList& keys, const QVariantList& keyValues);
    // SELECT COUNT(*) FROM table WHERE key=? AND ...
    static GVSqlStatement count(const QString& table, const QStringList& keys, const QVariantList& keyValues);
    // SELECT columns FROM table [WHERE filter] [ORDER BY order]; order terms as "COLUMN [DESC]".
    static GVSqlStatement select(const QString& table, const QStringList& columns, const QString& filter = QString(),
                                 const QStringList& order = QStringList());
    // SELECT column FROM table WHERE ID=?
    static GVSqlStatement selectById(const QString& table, const QString& column, const QVariant& id);
    // A list query from its pieces: the SELECT and FROM parts, added FROM entries (joined by a
    // comma), the WHERE part (" WHERE ..." or empty), further conditions ANDed in order, and
    // the ORDER BY terms without the words ORDER BY.
    static QString listSelect(const QString& selectPart, const QString& fromPart, const QString& addFrom,
                              const QString& wherePart, const QStringList& conditions, const QString& order);

    // Apostrophes doubled and line feeds turned into blanks, without surrounding apostrophes.
    static QString escape(const QString& s);
    // Apostrophes doubled, every other character kept: for a value compared with stored text,
    // where a line feed must stay a line feed.
    static QString escapeText(const QString& s);
    // escape() enclosed in apostrophes.
    static QString literal(const QString& s);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSQLSTATEMENT_H
