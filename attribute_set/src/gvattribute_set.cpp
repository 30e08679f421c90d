/*
 * Defines a unit whose table links records of a parent unit to attributes, and assigns one
 * attribute to many records at once. The constructor only stores names; initUnit passes them to
 * the base and builds the table description. For a bulk assignment, showAttribChooser keeps the
 * query and its values until the chooser signals an id, and onSelectionMade then runs them and
 * inserts the links.
 */
#include "gvattribute_set.h"

#include "gvappwindow.h"
#include "gvattribchooser.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"

#include <QCoreApplication>
#include <QSqlQuery>

struct GVAttributeSetUnit::Private
{
    QString unitName;
    QString tableName;
    QString label;
    QString parentUnit;
    QString attributeField;
    QString chooserForm;
    // Held from the opening of the chooser until a selection arrives; an empty query means nothing
    // is waiting.
    QString pendingQuery;
    QVariantList pendingValues;
};

GVAttributeSetUnit::GVAttributeSetUnit(const QString& unitName, const QString& tableName, const QString& label,
                                       const QString& parentUnit, const QString& attributeField,
                                       const QString& chooserForm)
    : d(std::make_unique<Private>())
{
    d->unitName = unitName;
    d->tableName = tableName;
    d->label = label;
    d->parentUnit = parentUnit;
    d->attributeField = attributeField;
    d->chooserForm = chooserForm;
}

GVAttributeSetUnit::~GVAttributeSetUnit() = default;

int GVAttributeSetUnit::initUnit(GVAppWindow* app)
{
    GVPropUnit::initUnit(app, false);
    setUnitName(d->unitName);
    setTableName(d->tableName);
    setLabel(d->label);
    setParentUnitName(d->parentUnit);
    initDb();
    return 0;
}

int GVAttributeSetUnit::initDb()
{
    auto* table = new GVDbTable(d->tableName, d->label);
    auto* id = new GVDbFieldId();
    id->setShowFind(0);
    table->addField(id);
    auto* attribute = new GVDbFieldVarchar(d->attributeField, tr("ID Cechy"), 15);
    attribute->setShowFind(1);
    attribute->setColWidth(300);
    table->addField(attribute);
    auto* parent = new GVDbFieldForeignId(d->parentUnit, QStringLiteral("CON"),
                                          QCoreApplication::translate("GVDbFieldForeignId", "identyfikator"),
                                          QStringLiteral("-1"));
    parent->setShowFind(1);
    parent->setHidden(true);
    table->addField(parent);
    setJoinField(parent);
    setDbTable(table);
    return 0;
}

void GVAttributeSetUnit::addStandardActions() {}

void GVAttributeSetUnit::showAttribChooser(const QString& query, const QVariantList& values)
{
    GVAttribChooser* chooser = GVAttribChooser::create(d->parentUnit, d->chooserForm);
    d->pendingQuery = query;
    d->pendingValues = values;
    connect(chooser, &GVAttribChooser::selectionMade, this, &GVAttributeSetUnit::onSelectionMade);
}

void GVAttributeSetUnit::onSelectionMade(int attributeId)
{
    const QString query = d->pendingQuery;
    const QVariantList values = d->pendingValues;
    // Cleared before any SQL runs, so a repeated signal finds an empty query and returns, and a
    // failed query is not kept for another try.
    d->pendingQuery.clear();
    d->pendingValues.clear();
    if (query.isEmpty())
        return;
    QSqlQuery rows;
    rows.prepare(query);
    for (const QVariant& v : values)
        rows.addBindValue(v);
    if (!rows.exec())
        return;
    // For the parent unit CONTRACTOR the column is ID_GV_CONTRACTOR.
    const QString parentColumn = QStringLiteral("ID_GV_") + d->parentUnit;
    // A record that has the attribute already keeps its one assignment.
    QSqlQuery insert;
    // RDB$DATABASE holds exactly one row, so each run inserts one link or none.
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT ?, ? FROM RDB$DATABASE WHERE NOT EXISTS "
                                  "(SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?)")
                       .arg(d->tableName, parentColumn, d->attributeField));
    while (rows.next()) {
        // The query must give the record id as its first column.
        const int id = rows.value(0).toInt();
        // Placeholders are positional: the first pair is inserted, the second feeds the NOT EXISTS
        // test. Record 7 and attribute 3 bind as 7, 3, 7, 3.
        insert.addBindValue(id);
        insert.addBindValue(attributeId);
        insert.addBindValue(id);
        insert.addBindValue(attributeId);
        insert.exec();
    }
    // Announced once after the loop, not for each row, and even if every link already existed.
    GVAppWindow::changeData(d->tableName);
}
