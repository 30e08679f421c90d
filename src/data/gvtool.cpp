/*
 * Runs single-value queries for relation checks and generator numbers, reduces words to a phonetic
 * key, splits comma lists and lists QObject children. The two query helpers report through
 * GVResult, and their public callers turn a failure into a warning or GV_FATAL. The parsers and
 * the phonetic key depend on their argument alone.
 */
#include "gvtool.h"

#include "gvmessagehandler.h"
#include "gvresult.h"
#include "gvsqlquery.h"

#include <QObject>
#include <QSqlError>

namespace {
// Fails with the caller's message when any row refers to id; a query the server refuses
// fails with its statement.
GVResult relationFree(int id, const QString& tail, const QString& message, bool* queryFailed)
{
    // The id is appended straight after tail, so tail has to end where a number may follow, as in
    // "FROM T WHERE ID_X=".
    GVSqlQuery q(QStringLiteral("SELECT COUNT(*) ") + tail + QString::number(id));
    *queryFailed = !q.first();
    // Both a refused query and rows found come back as a failure; this flag lets the caller tell
    // them apart.
    if (*queryFailed)
        return GVResult::failure(QStringLiteral("!query.first () : ") + q.lastQuery(), q.lastError().text());
    if (q.value(0).toString() == QLatin1String("0"))
        return GVResult();
    return GVResult::failure(message);
}

GVResult nextGeneratorValue(const QString& generator, int step, int* value)
{
    // RDB$DATABASE holds one row, so GEN_ID runs once. Generators stand outside transactions: a
    // number drawn stays used after a rollback.
    GVSqlQuery q(QStringLiteral("SELECT GEN_ID(") + generator + QStringLiteral(", ") + QString::number(step)
                 + QStringLiteral(") FROM RDB$DATABASE"));
    if (!q.first())
        return GVResult::failure(QStringLiteral("!query.first ()"), q.lastError().text());
    *value = q.value(0).toInt();
    return GVResult();
}
} // namespace

bool GVTool::checkRelation(int id, const QString& tail, const QString& caption, const QString& message)
{
    bool queryFailed = false;
    const GVResult r = relationFree(id, tail, message, &queryFailed);
    if (r)
        return true;
    if (queryFailed)
        GV_FATAL(r.text());
    GVMessageHandler::warning(caption, r.text());
    return false;
}

int GVTool::genId(const QString& generator, int step)
{
    int value = 0;
    const GVResult r = nextGeneratorValue(generator, step, &value);
    if (!r)
        GV_FATAL(r.text());
    return value;
}

// Words of one or two letters are only uppercased, as the steps could leave nothing of them.
QString GVTool::prepareWordV2(const QString& word)
{
    if (word.length() <= 2)
        return word.toUpper();
    struct Step { const char* from; const char* to; bool anyCase; };
    static const Step steps[] = {
        {"a", "", true},  {"e", "", true},  {"i", "", true},   {"o", "", true},
        {"u", "", true},  {"y", "", true},  {"rz", "z", true}, {"ch", "h", true},
        {"v", "w", true}, {"f", "w", true}, {"d", "t", true},
        {"Ż", "z", false}, {"Ó", "", false}, {"Ł", "l", false}, {"Ć", "c", false}, {"Ę", "", false},
        {"Ś", "z", false}, {"Ą", "", false}, {"Ź", "z", false}, {"Ń", "n", false},
        {"ż", "z", false}, {"ó", "", false}, {"ł", "l", false}, {"ć", "c", false}, {"ę", "", false},
        {"ś", "z", false}, {"ą", "", false}, {"ź", "z", false}, {"ń", "n", false},
    };
    QString w = word;
    // The steps run in table order, each over the whole word. The plain vowels go first, so
    // letters they kept apart can form a pair: "rez" becomes "rz", then "z", and ends as "Z".
    // Accented vowels go after the pair steps, so "róż" ends as "RZ". Reordering the table changes
    // the keys.
    for (const Step& s : steps)
        w.replace(QString::fromUtf8(s.from), QString::fromUtf8(s.to),
                  s.anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return w.toUpper();
}

// Empty pieces are kept, so positions hold: "A, ,B" gives "A", "", "B", and an empty text gives
// one empty entry.
void GVTool::splitFields(const QString& text, QStringList* list)
{
    if (!list)
        return;
    list->clear();
    const QStringList pieces = text.split(QLatin1Char(','));
    for (const QString& p : pieces)
        list->append(p.trimmed());
}

// Empty pieces are skipped, but one that is not a number counts as 0: "1,,x,3" gives 1, 0, 3.
QList<int> GVTool::parseComa(const QString& text)
{
    QList<int> result;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : pieces)
        result.append(p.trimmed().toInt(nullptr, 10));
    return result;
}

// "1:a:b,2" gives 1 with {"a", "b"} and 2 with an empty list. A repeated key keeps its last entry,
// and only the key is trimmed.
QMap<int, QStringList> GVTool::parseMap(const QString& text)
{
    QMap<int, QStringList> result;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : pieces) {
        QStringList parts = p.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // A piece made of colons alone leaves no parts, and takeFirst() needs at least one.
        if (parts.isEmpty())
            continue;
        const int key = parts.takeFirst().trimmed().toInt(nullptr, 10);
        result.insert(key, parts);
    }
    return result;
}

// Children without an object name appear as empty strings, so the list has one entry for each
// child.
QStringList GVTool::listChildren(const QObject* o, bool recursive)
{
    QStringList names;
    if (!o)
        return names;
    const QList<QObject*> children =
        o->findChildren<QObject*>(QString(), recursive ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly);
    for (const QObject* c : children)
        names << c->objectName();
    return names;
}

void GVTool::printChildren(const QObject* o, bool recursive)
{
    if (!o)
        return;
    const QList<QObject*> children =
        o->findChildren<QObject*>(QString(), recursive ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly);
    GV_TRACE(QStringLiteral("Liczba potomkow : %1").arg(children.count()));
    for (const QObject* c : children)
        GV_TRACE(QStringLiteral("Klasa : %1, nazwa ob. : %2")
                     .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName()));
}
