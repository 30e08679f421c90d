#include "gvsortindexes.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>

namespace {
// Index keys of one table, each as "A:" or "D:" followed by its expression or column with blanks
// removed, in upper case.
using Keys = QSet<QString>;

QMutex& cacheLock()
{
    static QMutex m;
    return m;
}

QHash<QString, Keys>& cache()
{
    static QHash<QString, Keys> c;
    return c;
}

QString compact(QString s)
{
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\t'));
    return s.toUpper();
}

Keys readKeys(const QSqlDatabase& db, const QString& table)
{
    Keys keys;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Expression indexes keep their source; single-column ones their one segment.
    if (!q.prepare(QStringLiteral(
            "SELECT I.RDB$INDEX_TYPE, I.RDB$EXPRESSION_SOURCE, "
            "(SELECT MAX(S.RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), "
            "(SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
            "FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = ? AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0")))
        return keys;
    q.addBindValue(table.toUpper());
    if (!q.exec())
        return keys;
    while (q.next()) {
        const QString dir = q.value(0).toInt() == 1 ? QStringLiteral("D:") : QStringLiteral("A:");
        QString key = q.value(1).toString().trimmed();
        if (!key.isEmpty()) {
            key = compact(key);
            // The source is stored with its enclosing parentheses.
            while (key.startsWith(QLatin1Char('(')) && key.endsWith(QLatin1Char(')')))
                key = key.mid(1, key.size() - 2);
        } else if (q.value(3).toInt() == 1) {
            key = compact(q.value(2).toString());
        }
        if (!key.isEmpty())
            keys.insert(dir + key);
    }
    return keys;
}
} // namespace

bool GVSortIndexes::delivers(const QSqlDatabase& db, const QString& table, const QString& order)
{
    QString text = order.trimmed();
    QString dir = QStringLiteral("A:");
    if (text.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
        dir = QStringLiteral("D:");
        text.chop(5);
    } else if (text.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
        text.chop(4);
    }
    // One expression over this table's own columns: a second key or a joined table's column
    // cannot be read from one index of this table.
    const QString prefix = table.toUpper() + QLatin1Char('.');
    text = compact(text);
    if (text.isEmpty() || text.contains(QLatin1Char(',')))
        return false;
    const int qualified = text.count(prefix);
    text.remove(prefix);
    if (qualified == 0 || text.contains(QLatin1Char('.')))
        return false;

    const QString key = db.databaseName() + QLatin1Char('|') + table.toUpper();
    QMutexLocker lock(&cacheLock());
    auto it = cache().find(key);
    if (it == cache().end())
        it = cache().insert(key, readKeys(db, table));
    return it->contains(dir + text);
}
