/*
 * Holds one column's definition and settings, links it to its table and join key, and reaches the
 * widget that edits it. Values are not stored here: setValue sends them out through a signal,
 * while getValue reads them back from the bound widget. The table must be set before the SQL or
 * form name is asked for. Validation passes the cursor through the field's own validators and
 * reports the worst result.
 */
#include "gvdbfield.h"

#include "gvdbfieldforeignid.h"
#include "gvdbfieldlengthvalidator.h"
#include "gvdbfielduniquevalidator.h"
#include "gvdbtable.h"
#include "gvsqlcursor.h"

#include "gvdataitem.h"

#include <QList>
#include <QPointer>

// State of one field. It owns the validators alone; the table, the join field and the widget
// belong to others and are never deleted from here.
struct GVDbFieldPrivate
{
    QString fieldName;
    QString label;
    int showFind = 0;
    QString toolTip;
    QString sqlType;
    QString sqlDefault;
    QString dictionary;
    QString foreignFieldName;
    QString foreignUnitName;
    QString joinFieldName;
    int foreign = 0;
    int join = 0;
    int isCopy = 0;
    int unique = 0;
    // Stays -1 until setLength gives the field a length.
    int length = -1;
    QList<GVDbFieldValidator*> validators;
    GVDbTable* dbTable = nullptr;
    GVDbFieldForeignId* joinField = nullptr;
    QString tableAlias;
    // QPointer turns null when the widget is destroyed, so a field that outlives its form reads as
    // unbound instead of following a dangling pointer.
    QPointer<QObject> widget;
    int colWidth = 80;
    bool hidden = false;
    bool showSearch = false;
    bool showCombo = false;
    bool unvisible = false;
    bool doubleIsVarchar = false;
    bool searchComboValues = false;
    bool doubleCompare = false;
    bool doubleShow = false;
    bool readOnly = false;
    bool compression = false;
    bool showReport = false;
};

namespace {
// One reader shared by all fields, null until setWidgetValueReader installs it.
GVDbField::WidgetValueReader g_widgetValueReader = nullptr;
} // namespace

GVDbField::GVDbField(const QString& fieldName, const QString& label, const QString& sqlDefault,
                     const QString& sqlType)
    : QObject(nullptr), d(new GVDbFieldPrivate)
{
    initPrivate(fieldName, label, sqlDefault, sqlType);
}

// The validators are held as raw pointers, so freeing the private data would not delete them.
GVDbField::~GVDbField()
{
    qDeleteAll(d->validators);
}

// Puts the field back to its defaults and then sets the four given values. Called again on a field
// in use, it also drops the table, join field, widget and every flag, which must then be set anew.
void GVDbField::initPrivate(const QString& fieldName, const QString& label, const QString& sqlDefault,
                            const QString& sqlType)
{
    // Must come before the assignment below, which overwrites the list and with it the only
    // pointers to the old validators.
    qDeleteAll(d->validators);
    *d = GVDbFieldPrivate();
    d->fieldName = fieldName;
    d->label = label;
    d->sqlDefault = sqlDefault;
    d->sqlType = sqlType;
    // Each field gets its own pair of validators, run by validate in this order.
    d->validators << new GVDbFieldUniqueValidator << new GVDbFieldLengthValidator;
}

bool GVDbField::getShowSearch() const { return d->showSearch; }
void GVDbField::setShowSearch(bool v) { d->showSearch = v; }
bool GVDbField::getShowCombo() const { return d->showCombo; }
void GVDbField::setShowCombo(bool v) { d->showCombo = v; }
bool GVDbField::getSearchComboValues() const { return d->searchComboValues; }
void GVDbField::setSearchComboValues(bool v) { d->searchComboValues = v; }
bool GVDbField::getShowReport() const { return d->showReport; }
void GVDbField::setShowReport(bool v) { d->showReport = v; }
bool GVDbField::getDoubleCompare() const { return d->doubleCompare; }
void GVDbField::setDoubleCompare(bool v) { d->doubleCompare = v; }
bool GVDbField::getDoubleShow() const { return d->doubleShow; }
void GVDbField::setDoubleShow(bool v) { d->doubleShow = v; }
bool GVDbField::getCompression() const { return d->compression; }
void GVDbField::setCompression(bool v) { d->compression = v; }
bool GVDbField::getReadOnly() const { return d->readOnly; }
void GVDbField::setReadOnly(bool v) { d->readOnly = v; }

QString GVDbField::fieldName() { return d->fieldName; }
void GVDbField::setFieldName(const QString& v) { d->fieldName = v; }
QString GVDbField::label() { return d->label; }
void GVDbField::setLabel(const QString& v) { d->label = v; }
int GVDbField::showFind() { return d->showFind; }
void GVDbField::setShowFind(int v) { d->showFind = v; }
QString GVDbField::toolTip() { return d->toolTip; }
void GVDbField::setToolTip(const QString& v) { d->toolTip = v; }
QString GVDbField::sqlType() { return d->sqlType; }
void GVDbField::setSqlType(const QString& v) { d->sqlType = v; }
QString GVDbField::sqlDefault() { return d->sqlDefault; }
void GVDbField::setSqlDefault(const QString& v) { d->sqlDefault = v; }
QString GVDbField::dictionary() { return d->dictionary; }
void GVDbField::setDictionary(const QString& v) { d->dictionary = v; }
int GVDbField::unique() { return d->unique; }
void GVDbField::setUnique(int v) { d->unique = v; }
int GVDbField::length() { return d->length; }
void GVDbField::setLength(int v) { d->length = v; }
QString GVDbField::foreignFieldName() { return d->foreignFieldName; }
void GVDbField::setForeignFieldName(const QString& v) { d->foreignFieldName = v; }

// A join field takes precedence: while one is set, the unit name comes from it and a name given to
// setForeignUnitName is stored but not returned.
QString GVDbField::foreignUnitName()
{
    return d->joinField ? d->joinField->foreignUnitName() : d->foreignUnitName;
}

void GVDbField::setForeignUnitName(const QString& v) { d->foreignUnitName = v; }
QString GVDbField::joinFieldName() { return d->joinFieldName; }
void GVDbField::setJoinFieldName(const QString& v) { d->joinFieldName = v; }
int GVDbField::foreign() { return d->foreign; }
void GVDbField::setForeign(int v) { d->foreign = v; }
int GVDbField::isCopy() { return d->isCopy; }
void GVDbField::setIsCopy(int v) { d->isCopy = v; }
int GVDbField::join() { return d->join; }
void GVDbField::setJoin(int v) { d->join = v; }
QString GVDbField::tableAlias() { return d->tableAlias; }
void GVDbField::setTableAlias(const QString& v) { d->tableAlias = v; }

// Joins table and column with a dot, so column NAME of table CLIENTS gives "CLIENTS.NAME".
// Subclasses may build the name differently, and formFieldName follows them because the call is
// virtual.
QString GVDbField::sqlFieldName()
{
    if (!d->dbTable)
        GV_FATAL(QStringLiteral("GVDbField::sqlFieldName, field %1 belongs to no table").arg(d->fieldName));
    return d->dbTable->tableName() + QLatin1Char('.') + d->fieldName;
}

// Derived from sqlFieldName, so it has the same need for a table: "CLIENTS.NAME" becomes
// "CLIENTS:NAME".
QString GVDbField::formFieldName()
{
    return sqlFieldName().replace(QLatin1Char('.'), QLatin1Char(':'));
}

void GVDbField::setDbTable(GVDbTable* t) { d->dbTable = t; }
GVDbTable* GVDbField::dbTable() { return d->dbTable; }
void GVDbField::setJoinField(GVDbFieldForeignId* f) { d->joinField = f; }
GVDbFieldForeignId* GVDbField::joinField() { return d->joinField; }

// Keeps the highest severity and does not stop at the first failure: results 2 and 0 give 2,
// results 1 and 0 give 1. With no findings the answer stays 0.
int GVDbField::validate(GVRefCounter<GVSqlCursor> cursor)
{
    int result = 0;
    for (GVDbFieldValidator* v : std::as_const(d->validators))
        result = qMax(result, v->check(cursor, this));
    return result;
}

// Maps the SQL type to the Qt type of the column's values. The comparison is exact and
// case-sensitive, so a type must be spelled as in one of the five names below; a subclass with
// another type has to override this method.
QMetaType::Type GVDbField::variantType()
{
    const QString t = d->sqlType;
    if (t == QLatin1String("VARCHAR"))
        return QMetaType::QString;
    if (t == QLatin1String("INTEGER"))
        return QMetaType::Int;
    if (t == QLatin1String("DATE"))
        return QMetaType::QDate;
    if (t == QLatin1String("TIME"))
        return QMetaType::QTime;
    if (t == QLatin1String("DOUBLE"))
        return QMetaType::Double;
    // qFatal ends the program, so the return after it only gives the function a value on every
    // path.
    qFatal("GVDbField::variantType(), sqlType not supported: %s", qPrintable(t));
    return QMetaType::UnknownType;
}

// Keeps no copy of the value. Slots connected directly have already run when this returns, and
// with no listener the value is lost.
void GVDbField::setValue(QVariant value, const QString& name, QDialog* dialog)
{
    emit changeValue(value, name, dialog);
}

// Tries three sources in turn: no widget gives an empty text, a data item answers for itself, and
// any other widget goes to the installed reader. Without a reader the result is an invalid
// QVariant, which differs from the empty text of an unbound field.
QVariant GVDbField::getValue()
{
    if (!d->widget)
        return QVariant(QString());
    if (GVDataItem* item = gvDataItem(d->widget))
        return item->dataValue();
    return g_widgetValueReader ? g_widgetValueReader(d->widget) : QVariant();
}

// Replaces the reader for every field at once; null takes it away again.
void GVDbField::setWidgetValueReader(WidgetValueReader reader)
{
    g_widgetValueReader = reader;
}

// Binds without taking ownership; null unbinds the field.
void GVDbField::setWidget(QObject* widget) { d->widget = widget; }
QObject* GVDbField::widget() const { return d->widget; }
void GVDbField::setColWidth(int w) { d->colWidth = w; }
int GVDbField::getColWidth() const { return d->colWidth; }
void GVDbField::setHidden(bool h) { d->hidden = h; }
bool GVDbField::isHidden() const { return d->hidden; }
void GVDbField::doubleIsVarchar(bool v) { d->doubleIsVarchar = v; }
bool GVDbField::isDoubleVarchar() const { return d->doubleIsVarchar; }
void GVDbField::setUnvisible(bool v) { d->unvisible = v; }
bool GVDbField::getUnvisible() const { return d->unvisible; }

#include "moc_gvdbfield.cpp"
