/*
 * Keeps a table's columns in one ordered list and answers lookups, validation and the list query
 * from it. The order matters: it decides which of two equal names is found, which refused field is
 * marked and how the SELECT lists its columns. The query is gathered in one pass as select, from
 * and where parts, returned singly or joined. Page size and the paging switch are read from the
 * settings at each call, the page number from the cursor.
 */
#include "gvdbtable.h"

#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbtablelookup.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"

#include <QList>

struct GVDbTablePrivate
{
    QString tableName;
    QString label;
    QString toolTip;
    QString takenWithParent;
    // Plain pointers: the fields must live as long as the table uses them.
    QList<GVDbField*> fields;
};

GVDbTable::GVDbTable(const QString& tableName, const QString& label)
    : QObject(nullptr), d(new GVDbTablePrivate)
{
    initPrivate(tableName, label);
}

GVDbTable::~GVDbTable() = default;

// Starts over completely: the tool tip, the parent condition and the list of fields are emptied
// too, so fields have to be added again afterwards.
void GVDbTable::initPrivate(const QString& tableName, const QString& label)
{
    *d = GVDbTablePrivate();
    d->tableName = tableName;
    d->label = label;
}

QString GVDbTable::tableName() { return d->tableName; }
void GVDbTable::setTableName(const QString& v) { d->tableName = v; }
QString GVDbTable::label() { return d->label; }
void GVDbTable::setLabel(const QString& v) { d->label = v; }
QString GVDbTable::toolTip() { return d->toolTip; }
void GVDbTable::setToolTip(const QString& v) { d->toolTip = v; }
void GVDbTable::setTakenWithParent(const QString& condition) { d->takenWithParent = condition; }
QString GVDbTable::takenWithParent() const { return d->takenWithParent; }

void GVDbTable::addField(GVDbField* f)
{
    // f must not be null, as it is used right after being stored.
    d->fields.append(f);
    f->setDbTable(this);
}

GVDbField* GVDbTable::getField(int i)
{
    return (i >= 0 && i < d->fields.count()) ? d->fields.at(i) : nullptr;
}

GVDbField* GVDbTable::getField(const QString& name)
{
    const QString wanted = name.toUpper();
    for (GVDbField* f : std::as_const(d->fields))
        if (f->fieldName().toUpper() == wanted)
            return f;
    return nullptr;
}

GVDbField* GVDbTable::findSqlField(const QString& name)
{
    const QString wanted = name.toUpper();
    for (GVDbField* f : std::as_const(d->fields))
        if (f->sqlFieldName().toUpper() == wanted)
            return f;
    return nullptr;
}

int GVDbTable::fieldCount()
{
    return d->fields.count();
}

int GVDbTable::validate(GVRefCounter<GVSqlCursor> cursor)
{
    int result = 0;
    // Clears the mark of an earlier run; otherwise the loop would take it for this run's first
    // refusal.
    if (cursor)
        cursor->setInvalidField(nullptr);
    for (GVDbField* f : std::as_const(d->fields)) {
        const int r = f->validate(cursor);
        // The box lists the refusals in field order: the first one is the field it names first.
        if (r > 0 && cursor && !cursor->invalidField())
            cursor->setInvalidField(f);
        // Levels 1, 0, 2 give the result 2, while the marked field is the one with level 1.
        result = qMax(result, r);
    }
    return result;
}

int GVDbTable::splitCount()
{
    // Junk, zero, negative or absurd page sizes would empty every list or load whole tables.
    constexpr int DefaultCount = 500;
    constexpr int LargestCount = 100000;
    bool ok = false;
    const int n = GVSettings::readEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QString::number(DefaultCount))
                      .trimmed()
                      .toInt(&ok);
    // " 250 " gives 250; "abc", "0" and "100001" give 500.
    return ok && n > 0 && n <= LargestCount ? n : DefaultCount;
}

QString GVDbTable::getSelectQuery(int mode, GVSqlSelectCursor* sc)
{
    if (mode < 0 || mode > 3)
        qFatal("GVDbTable::getSelectQuery, wrong mode");

    QString s = QStringLiteral("SELECT ");
    const QString useSplit = GVSettings::readEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    // Paging needs a cursor that pages and a setting other than "0"; otherwise the query reads all
    // rows.
    if (sc && sc->pagingUnit() && useSplit != QLatin1String("0")) {
        const int n = splitCount();
        // Pages count from 0, and a negative page is read as the first.
        const int p = qMax(0, sc->currentPage());
        // Page 2 of 500 rows gives "FIRST 500 SKIP 1000 ". The product is taken in 64 bits because
        // a high page times a large count can exceed an int.
        s += QStringLiteral("FIRST ") + QString::number(n) + QStringLiteral(" SKIP ")
             + QString::number(qint64(p) * n) + QLatin1Char(' ');
    }

    QString f = QStringLiteral(" FROM ") + d->tableName;
    QString w;
    // Becomes AND after the first join, so the where part has exactly one WHERE, or is empty
    // without joins.
    QString j = QStringLiteral(" WHERE ");
    QString c;
    bool written = false;
    for (GVDbField* field : std::as_const(d->fields)) {
        if (field->showFind() != 0) {
            s += c + field->sqlFieldName();
            written = true;
        }
        // Null for a column that is not a foreign key. The join below does not depend on showFind,
        // since foreign columns may be listed while their key is not.
        auto* key = qobject_cast<GVDbFieldForeignId*>(field);
        if (field->join() != 0 && key && key->foreignFieldsCount() > 0) {
            const QString unitName = field->foreignUnitName();
            if (!GVDbTableLookup::exists(unitName))
                GV_FATAL(QStringLiteral("if (!u) -> ") + unitName);
            // The alias keeps the joins apart when two keys refer to the same table.
            f += QStringLiteral(", ") + GVDbTableLookup::tableName(unitName) + QLatin1Char(' ')
                 + field->tableAlias();
            // Gives for example " WHERE c.ID=T.ID_GV_X". This is an inner join: a row whose key
            // matches no record is left out of the list.
            w += j + field->tableAlias() + QStringLiteral(".ID=") + field->sqlFieldName();
            j = QStringLiteral(" AND ");
        }
        // The comma starts only after a column has been written, so unlisted fields at the front
        // leave no stray comma.
        if (written)
            c = QStringLiteral(",");
    }

    // The from and where parts bring their own leading blank, so the three can be joined as they
    // are.
    switch (mode) {
    case 1: return s;
    case 2: return f;
    case 3: return w;
    default: return s + f + w;
    }
}

#include "moc_gvdbtable.cpp"
