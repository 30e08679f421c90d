/*
 * Offers the rows of a database table by one text column and keeps the ID of the chosen row. Two
 * combos run in parallel: the visible one holds the texts, the hidden one the ids, and equal
 * positions belong together. The setters for names, filter and order lead to fillCombos, which
 * loads both. A user's pick goes by position through setForeignId to the stored id and, once
 * setDbField has bound a field, through valueChanged to that field.
 */
#include "gvxcustomforeigncombo.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvsqlquery.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

GV_REGISTER_WIDGET(GVXCustomForeignCombo)

struct GVXCustomForeignCombo::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* cbox = nullptr;
    // Never shown; it serves as the list of ids, kept as texts.
    QComboBox* id = nullptr;
    QPointer<GVDbField> dbField;
    int foreignId = -1;
    // Set by the first setTableName, the only call of it that may fill the combos.
    bool tableNameSet = false;
    QString fieldName;
    QString tableName;
    QString filter;
    QString order;
    QString orderType;
    // Rows read by the last fill, or -1 if the query failed.
    int count = 0;
    bool editable = false;
    bool oldFocus = true;
};

GVXCustomForeignCombo::GVXCustomForeignCombo(QWidget* parent, const char* name)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->cbox = new QComboBox(this);
    d->cbox->setObjectName(QStringLiteral("cbox"));
    // Lets eventFilter see the visible combo's events before the combo does.
    d->cbox->installEventFilter(this);
    d->cbox->setEditable(false);
    d->id = new QComboBox(this);
    d->id->setObjectName(QStringLiteral("id"));
    d->cbox->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::StrongFocus);
    d->id->hide();
    d->layout->addWidget(d->cbox, 1);
    // activated comes from the user's picks and not from setCurrentIndex, so filling the combos or
    // calling setValue does not lead back here.
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXCustomForeignCombo::setForeignIdByME);
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXCustomForeignCombo::emitComboActivated);
}

GVXCustomForeignCombo::~GVXCustomForeignCombo() = default;

QString GVXCustomForeignCombo::fieldName() const { return d->fieldName; }
QString GVXCustomForeignCombo::tableName() const { return d->tableName; }
QString GVXCustomForeignCombo::filter() const { return d->filter; }
QString GVXCustomForeignCombo::order() const { return d->order; }
QString GVXCustomForeignCombo::orderType() const { return d->orderType; }
bool GVXCustomForeignCombo::getOldFocus() const { return d->oldFocus; }
int GVXCustomForeignCombo::count() const { return d->count; }
bool GVXCustomForeignCombo::editable() const { return d->editable; }

bool GVXCustomForeignCombo::namesSet() const
{
    return !d->tableName.isEmpty() && !d->fieldName.isEmpty();
}

void GVXCustomForeignCombo::setFieldName(const QString& name)
{
    d->fieldName = name;
    // The names may be set in any order; the first fill waits until both are known.
    if (namesSet())
        fillCombos();
}

void GVXCustomForeignCombo::setTableName(const QString& name)
{
    d->tableName = name;
    // Later calls only store the name, and the next setter that fills will use it.
    if (!d->tableNameSet && namesSet())
        fillCombos();
    d->tableNameSet = true;
}

void GVXCustomForeignCombo::setFilter(const QString& filter)
{
    d->filter = filter;
    if (namesSet())
        fillCombos();
}

void GVXCustomForeignCombo::setOrder(const QString& order)
{
    d->order = order;
    if (namesSet())
        fillCombos();
}

void GVXCustomForeignCombo::setOrderType(const QString& type)
{
    // Anything but "DESC" or "desc" counts as ascending, even "Desc".
    d->orderType = (type == QLatin1String("DESC") || type == QLatin1String("desc")) ? QStringLiteral("DESC")
                                                                                     : QStringLiteral("ASC");
    // The direction appears in the statement only together with an order, so without one a new
    // query would bring nothing new.
    if (namesSet() && !d->order.isEmpty())
        fillCombos();
}

void GVXCustomForeignCombo::setOldFocus(bool b)
{
    d->oldFocus = b;
    // With false, focus given to this widget goes on to the visible combo; with true it stays
    // here.
    setFocusProxy(b ? nullptr : d->cbox);
}

void GVXCustomForeignCombo::resetOldFocus()
{
    setOldFocus(true);
}

void GVXCustomForeignCombo::popupDictionaryEdit()
{
    d->cbox->setFocus();
}

int GVXCustomForeignCombo::foreignId()
{
    return d->foreignId;
}

// Takes a row position, not an id, and moves both combos to it. If the third id is 17, position 2
// stores 17. Where the hidden combo has no such row, its text is empty and the id becomes 0.
void GVXCustomForeignCombo::setForeignId(int position)
{
    d->id->setCurrentIndex(position);
    d->foreignId = d->id->currentText().toInt();
    d->cbox->setCurrentIndex(position);
    emit idChangedS(d->foreignId);
    emit comboChanged(this);
}

void GVXCustomForeignCombo::setDbField(GVDbField* dbf, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->dbField = dbf;
    if (!dbf)
        return;
    dbf->setWidget(this);
    // Qt calls slots in the order they were connected, so the id is stored before valueChanged
    // writes it to the field.
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXCustomForeignCombo::setForeignId,
            Qt::UniqueConnection);
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXCustomForeignCombo::valueChanged,
            Qt::UniqueConnection);
    connect(dbf, &GVDbField::changeValue, this, &GVXCustomForeignCombo::dbFieldValueChanged, Qt::UniqueConnection);
    // Selects the first row and reports it by signal, but leaves the field as it is, since only a
    // user's pick runs valueChanged.
    setForeignId(0);
}

void GVXCustomForeignCombo::setText(const QString& txt)
{
    // Changes the display only; the stored id does not follow.
    d->cbox->setCurrentText(txt);
}

QString GVXCustomForeignCombo::getText()
{
    return d->cbox->currentText();
}

QString GVXCustomForeignCombo::text(int i)
{
    return d->cbox->itemText(i);
}

int GVXCustomForeignCombo::currentItem()
{
    return d->cbox->currentIndex();
}

void GVXCustomForeignCombo::currentChanged(int)
{
}

void GVXCustomForeignCombo::idChanged(int)
{
}

// Finds the row by its id and selects it; the first match wins. If no row has the id, selection
// and stored id stay as they are and no signal goes out.
void GVXCustomForeignCombo::setValue(int id)
{
    for (int i = 0; i < d->id->count(); ++i) {
        if (d->id->itemText(i).toInt() == id) {
            d->cbox->setCurrentIndex(i);
            setForeignId(i);
            return;
        }
    }
}

// Builds the query from the properties and loads both combos row by row. Table T, field NAME,
// filter "X=1", order "NAME" and type "DESC" give "SELECT T.NAME,T.ID FROM T WHERE X=1 ORDER BY
// NAME DESC". The filter and order are therefore given without their keywords.
void GVXCustomForeignCombo::fillCombos()
{
    QString sql = QStringLiteral("SELECT ") + d->tableName + QLatin1Char('.') + d->fieldName + QLatin1Char(',')
        + d->tableName + QStringLiteral(".ID FROM ") + d->tableName;
    if (!d->filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + d->filter;
    if (!d->order.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + d->order;
        if (!d->orderType.isEmpty())
            sql += QLatin1Char(' ') + d->orderType;
    }
    GVSqlQuery q(sql);
    d->cbox->clear();
    d->id->clear();
    d->cbox->setCurrentIndex(0);
    int firstId = 0;
    int rows = 0;
    while (q.next()) {
        if (rows == 0)
            firstId = q.value(1).toInt();
        // Text and id must be added together, since only the equal position links them.
        d->cbox->addItem(q.value(0).toString());
        d->id->addItem(q.value(1).toString());
        ++rows;
    }
    // The driver gives no size; the rows read are the size.
    d->count = q.isActive() ? rows : -1;
    setValue(firstId);
    // For an empty result this is the only report, with 0, because setValue finds no row to
    // select.
    emit idChangedS(firstId);
}

void GVXCustomForeignCombo::valueChanged(int)
{
    // Sends the stored id, not the row position that the signal delivers.
    if (d->dbField)
        d->dbField->setValue(QVariant(d->foreignId), d->dbField->fieldName(), GVXBinding::dialogOf(this));
}

void GVXCustomForeignCombo::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (d->dbField && name != d->dbField->fieldName())
        setValue(val.toInt());
}

void GVXCustomForeignCombo::setForeignIdByME(int id)
{
    setForeignId(id);
}

void GVXCustomForeignCombo::emitComboActivated(int)
{
    emit comboActivated();
}

// Swallows wheel events, so scrolling over a form does not change the selection by accident; all
// other events pass through.
bool GVXCustomForeignCombo::eventFilter(QObject* o, QEvent* e)
{
    Q_UNUSED(o)
    return e->type() == QEvent::Wheel;
}

// Switches the two inner combos and not this widget, which is why isDataReadOnly asks the visible
// combo.
void GVXCustomForeignCombo::setEnabled(bool val)
{
    d->cbox->setEnabled(val);
    d->id->setEnabled(val);
}

void GVXCustomForeignCombo::setEditable(bool editable)
{
    d->editable = editable;
    d->cbox->setEditable(editable);
}

// Both lists go together to keep the positions paired; the stored id and the row count are not
// reset.
void GVXCustomForeignCombo::clear()
{
    d->cbox->clear();
    d->id->clear();
}

void GVXCustomForeignCombo::insertStringList(QStringList& list)
{
    // Appends texts without ids, so setForeignId stores 0 for such a row.
    d->cbox->addItems(list);
}

QVariant GVXCustomForeignCombo::dataValue() const
{
    return QVariant(d->foreignId);
}

void GVXCustomForeignCombo::setDataValue(const QVariant& value)
{
    // A value that is no number is searched as id 0.
    setValue(value.toInt());
}

void GVXCustomForeignCombo::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXCustomForeignCombo::dataField() const
{
    return d->dbField;
}

void GVXCustomForeignCombo::setDataReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
}

bool GVXCustomForeignCombo::isDataReadOnly() const
{
    return !d->cbox->isEnabled();
}
