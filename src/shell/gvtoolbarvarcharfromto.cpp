/*
 * Builds a range condition on one text column from two edits, the chosen column and an optional
 * fixed clause. Choosing a column or typing in either edit ends in createFilter(), which has both
 * texts accepted, works out the bounds and gives the condition to the base together with its bound
 * values. filter() settles typing that is still waiting before it returns that condition. The last
 * accepted texts are remembered so that saveState() can store them in place of refused ones.
 */
#include "gvtoolbarvarcharfromto.h"

#include "gvfindwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
const QString FromKey = QStringLiteral(":VARCHARFROM");
const QString ToKey = QStringLiteral(":VARCHARTO");
const QString ComboKey = QStringLiteral(":VARCHARFROMTO_COMBO");
// createFilter() recognises the standard bounds by comparing text, so these two must stay equal to
// the default arguments in the header. If they differed, a default would become a real bound and
// an empty edit would no longer leave its side open.
const QString StandardLower = QStringLiteral("0");
const QString StandardUpper = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
}

struct GVToolBarVarcharFromTo::Private
{
    QPointer<GVFindWindow> fw;
    QComboBox* combo = nullptr;
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    QString where;
    QString lower;
    QString upper;
    QString searchedFrom; // the texts the condition was last built from
    QString searchedTo;
    // Set at the end of the constructor; until then clearFilter() does nothing.
    bool ready = false;
};

GVToolBarVarcharFromTo::GVToolBarVarcharFromTo(const QString& name, GVFindWindow* fw, const QStringList& labels,
                                               const QString& whereClause, const QString& lowerDefault,
                                               const QString& upperDefault, const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    d->fw = fw;
    d->where = whereClause;
    d->lower = lowerDefault;
    d->upper = upperDefault;
    addWidget(new QLabel(tr("Wartość: "), this));
    d->combo = new QComboBox(this);
    d->combo->addItems(labels.isEmpty() ? columnsOfType(fw, QStringLiteral("VARCHAR")) : labels);
    addWidget(d->combo);
    addWidget(new QLabel(tr("od: "), this));
    d->from = new QLineEdit(this);
    addWidget(d->from);
    addWidget(new QLabel(tr("do: "), this));
    d->to = new QLineEdit(this);
    addWidget(d->to);
    // Restored before the edits are followed, so that setting the texts starts no rebuild; the
    // single createFilter() below then builds the condition from the restored column and both
    // texts.
    loadState();
    connect(d->combo, qOverload<int>(&QComboBox::activated), this, &GVToolBarVarcharFromTo::createFilter);
    followTyping(d->from, [this] { createFilter(); });
    followTyping(d->to, [this] { createFilter(); });
    createFilter();
    d->ready = true;
}

GVToolBarVarcharFromTo::~GVToolBarVarcharFromTo() = default;

QComboBox* GVToolBarVarcharFromTo::columnCombo() const { return d->combo; }
QLineEdit* GVToolBarVarcharFromTo::fromEdit() const { return d->from; }
QLineEdit* GVToolBarVarcharFromTo::toEdit() const { return d->to; }

QString GVToolBarVarcharFromTo::filter()
{
    settleTyping();
    return m_condition;
}

QString GVToolBarVarcharFromTo::getWhereClause()
{
    return d->where;
}

void GVToolBarVarcharFromTo::setWhereClause(QString clause)
{
    d->where = clause;
}

void GVToolBarVarcharFromTo::createFilter()
{
    const QString from = d->from->text();
    const QString to = d->to->text();
    if (!acceptTyped({from, to}, d->fw))
        return;
    // Reached only with accepted texts, so after a refusal these two still belong to the condition
    // that was kept.
    d->searchedFrom = from;
    d->searchedTo = to;
    // Compared as the lists sort text columns, so that a range holds what lies between its
    // bounds in the list: Polish letters in their alphabetical places.
    const QString column = QStringLiteral("UPPER(") + columnReference(d->fw, d->combo->currentText())
        + QStringLiteral(") COLLATE PL_UNICODE");
    const QString bound = textParameter() + QStringLiteral(" COLLATE PL_UNICODE");
    // An empty edit leaves its side open, unless the unit gave a bound of its own: the standard
    // bounds "0" and "zzz..." would leave out names beginning with a Polish letter or a quote.
    const QString low = !from.isEmpty() ? from : d->lower == StandardLower ? QString() : d->lower;
    // The typed text wins, then a bound given by the unit, otherwise the side is open. With an
    // empty edit, an upper bound of "M" gives "M", while the standard one gives an empty string
    // and no comparison.
    const QString high = !to.isEmpty() ? to : d->upper == StandardUpper ? QString() : d->upper;
    // Parts and values grow together, lower bound first, because the values are matched to the
    // placeholders by order. "B" to "D" gives two comparisons and the values B, D; "B" alone gives
    // one comparison and one value.
    QStringList parts;
    QVariantList values;
    if (!low.isEmpty()) {
        parts << column + QStringLiteral(" >= ") + bound;
        values << low;
    }
    if (!high.isEmpty()) {
        parts << column + QStringLiteral(" <= ") + bound;
        values << high;
    }
    // Joined as written and without values of its own: the clause must hold no placeholders, and
    // one containing OR needs its own parentheses, since AND binds tighter.
    if (!d->where.isEmpty())
        parts << d->where;
    if (parts.isEmpty()) {
        conditionBuilt(neutralCondition(d->fw));
        return;
    }
    conditionBuilt(QStringLiteral("(") + parts.join(QStringLiteral(" AND ")) + QStringLiteral(")"), values);
}

void GVToolBarVarcharFromTo::clearFilter()
{
    if (!d->ready)
        return;
    // With both edits silenced, clearing them causes one rebuild instead of one for each edit. The
    // column, the extra clause and the unit's own bounds stay in force.
    const QSignalBlocker blockFrom(d->from);
    const QSignalBlocker blockTo(d->to);
    d->from->clear();
    d->to->clear();
    createFilter();
}

void GVToolBarVarcharFromTo::saveState()
{
    // Refused texts would come back with the box: the ones the list was searched for are kept.
    const QString from = d->from->text();
    const QString to = d->to->text();
    // The two texts are kept or replaced as a pair: if only the upper one is refused, the lower
    // one also falls back, so the stored range is one that was really searched for.
    const bool searchable = unsearchableReason(from).isEmpty() && unsearchableReason(to).isEmpty();
    writeState(d->fw, FromKey, searchable ? from : d->searchedFrom);
    writeState(d->fw, ToKey, searchable ? to : d->searchedTo);
    writeState(d->fw, ComboKey, d->combo->currentIndex());
}

void GVToolBarVarcharFromTo::loadState()
{
    if (!restoreStates())
        return;
    const QString from = readState(d->fw, FromKey, QString()).toString();
    const QString to = readState(d->fw, ToKey, QString()).toString();
    if (unsearchableReason(from).isEmpty() && unsearchableReason(to).isEmpty()) {
        d->from->setText(from);
        d->to->setText(to);
    }
    d->combo->setCurrentIndex(readState(d->fw, ComboKey, 0).toInt());
}
