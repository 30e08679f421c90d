/*
 * Finds stored names that begin with the same three letters as a typed name but are spelled
 * differently, and hands them back through the caller's config. The check is static and needs no
 * unit object; the unit itself only gives the framework a name and a label.
 */
#include "gvcontractorstopwordsunit.h"

#include "gvappwindow.h"

#include <QRegularExpression>
#include <QSqlQuery>

GVContractorStopwordsUnit::GVContractorStopwordsUnit() = default;

int GVContractorStopwordsUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("CONTRACTOR_STOPWORDS"));
    setLabel(QStringLiteral("Słowa pomijane"));
    return 0;
}

void GVContractorStopwordsUnit::addStandardActions() {}

bool GVContractorStopwordsUnit::checkIfNameOkV2(GVStopwordsConfig* config)
{
    if (!config || !config->result)
        return true;
    const QString name = config->text2.trimmed();
    // The unit name picks the table; only a plain identifier may become one.
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // A name shorter than three letters is passed without a search, as its pattern would match too
    // much.
    if (name.size() < 3 || !identifier.match(config->text4).hasMatch())
        return true;
    // Similar: the same first three letters, another spelling.
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT NAME, LASTNAME FROM GV_%1 WHERE UPPER(LASTNAME) LIKE UPPER(?) "
                             "AND UPPER(LASTNAME) <> UPPER(?) ORDER BY LASTNAME, NAME")
                  .arg(config->text4));
    // "Kowalski" gives the pattern "Kow%": a stored "Kowalsky" is reported, while "KOWALSKI"
    // counts as the same spelling and is left out.
    q.addBindValue(name.left(3) + QLatin1Char('%'));
    q.addBindValue(name);
    if (!q.exec())
        return true;
    bool ok = true;
    while (q.next()) {
        config->result->append((q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString()).trimmed());
        ok = false;
    }
    return ok;
}

GV_UNIT_ENTRY(GVContractorStopwordsUnit)
