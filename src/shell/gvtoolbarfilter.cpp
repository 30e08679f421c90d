/*
 * Gives the toolbar filters of a find window their common base: it docks the toolbar, stores
 * filter state in the settings and keeps the current condition with its values. A subclass passes
 * its finished text to conditionBuilt, which stores it and may emit filterChanged. For text
 * filters, followTyping delays the rebuild until typing pauses, and settleTyping runs a pending
 * one at once without the signal. acceptTyped refuses text that cannot be searched and keeps the
 * previous condition.
 */
#include "gvtoolbarfilter.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

GVToolBarFilter::GVToolBarFilter(QMainWindow* parent, const char* name)
    : QToolBar(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The window's tool bar menu lists the filter by this title.
    setWindowTitle(tr("Filtr"));
    if (parent)
        parent->addToolBar(Qt::TopToolBarArea, this);
}

GVToolBarFilter::~GVToolBarFilter() = default;

QString GVToolBarFilter::filter()
{
    return QString();
}

void GVToolBarFilter::saveState()
{
}

void GVToolBarFilter::clearFilter()
{
}

void GVToolBarFilter::loadState()
{
}

QString GVToolBarFilter::textParameter()
{
    // Typed after the longest text column; the length check keeps every value within it.
    return QStringLiteral("UPPER(CAST(? AS VARCHAR(8191) CHARACTER SET UTF8))");
}

// The backslash is doubled first; done last, it would also double the ones added before % and _.
// The text 5%_a becomes %5\%\_a%, which needs a LIKE with the backslash as its escape character.
QString GVToolBarFilter::containsPattern(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    s.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + s + QLatin1Char('%');
}

QString GVToolBarFilter::unsearchableReason(const QString& text)
{
    if (text.contains(QChar(0)))
        return tr("Szukany tekst zawiera znak o kodzie 0, którego nie można wyszukać. Usuń go z pola filtra.");
    if (text.size() > MaxSearchLength)
        return tr("Szukany tekst jest za długi. Filtr szuka tekstu o długości najwyżej %1 znaków.")
            .arg(MaxSearchLength);
    return QString();
}

// Reports the first problem found and warns once per reason: the same refusal stays silent until
// another reason or an accepted text comes in between. After false the caller has to leave its
// condition as it is.
bool GVToolBarFilter::acceptTyped(const QStringList& texts, GVFindWindow* fw)
{
    QString reason;
    for (const QString& t : texts)
        if (reason.isEmpty())
            reason = unsearchableReason(t);
    if (reason.isEmpty()) {
        m_refusal.clear();
        return true;
    }
    if (reason != m_refusal) {
        m_refusal = reason;
        GVMessageBox::warning(parentWidget(), tr("Uwaga"), reason);
    }
    if (m_condition.isEmpty())
        m_condition = neutralCondition(fw);
    return false;
}

bool GVToolBarFilter::restoreStates()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("1")) == QLatin1String("1");
}

// True for a stored "0", which is also the default; conditionBuilt then emits filterChanged unless
// the rebuild is quiet.
bool GVToolBarFilter::immediateRefresh()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), QStringLiteral("0"))
        == QLatin1String("0");
}

// Unit DOCS, name sum and suffix :DOUBLEFILTER give DOCSsum:DOUBLEFILTER. A subclass has to set
// m_name before it loads a state, or reading and writing would use different keys.
QString GVToolBarFilter::stateKey(GVFindWindow* fw, const QString& suffix) const
{
    const GVUnit* unit = fw ? fw->unit() : nullptr;
    return (unit ? unit->unitName() : QString()) + m_name + suffix;
}

void GVToolBarFilter::writeState(GVFindWindow* fw, const QString& suffix, const QVariant& value) const
{
    GVSettings::writeEntry(stateKey(fw, suffix), value);
}

QVariant GVToolBarFilter::readState(GVFindWindow* fw, const QString& suffix, const QVariant& def) const
{
    return GVSettings::value(stateKey(fw, suffix), def);
}

// Holds for rows whose ID is not 0, so a filter that is switched off still yields a complete
// condition, such as (DOCS.ID!=0).
QString GVToolBarFilter::neutralCondition(GVFindWindow* fw)
{
    const GVUnit* unit = fw ? fw->unit() : nullptr;
    GVDbTable* table = unit ? unit->dbTable() : nullptr;
    return QStringLiteral("(") + (table ? table->tableName() : QString()) + QStringLiteral(".ID!=0)");
}

QString GVToolBarFilter::columnReference(GVFindWindow* fw, const QString& label)
{
    return fw ? fw->getFields().value(label) : QString();
}

QStringList GVToolBarFilter::columnsOfType(GVFindWindow* fw, const QString& sqlType)
{
    QStringList labels;
    if (!fw)
        return labels;
    GVSqlSelectCursor* cursor = fw->sqlCursor();
    GVDbTable* table = cursor ? cursor->dbTable() : nullptr;
    if (!table)
        return labels;
    const QMap<QString, QString> fields = fw->getFields();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QString ref = it.value();
        const int dot = ref.indexOf(QLatin1Char('.'));
        // Only the part after the dot names the field: DOCS.DAY is looked up as DAY.
        GVDbField* f = table->getField(dot < 0 ? ref : ref.mid(dot + 1));
        if (f && f->sqlType() == sqlType)
            labels << it.key();
    }
    return labels;
}

void GVToolBarFilter::conditionBuilt(const QString& condition, const QVariantList& values)
{
    // Stored before the signal, so a slot that asks filter() gets the new condition.
    m_condition = condition;
    m_values = values;
    if (!m_quiet && immediateRefresh())
        emit filterChanged();
}

// One timer and one rebuild function serve the whole filter: with several editors the function
// from the last call runs for all of them, so it has to read them all.
void GVToolBarFilter::followTyping(QLineEdit* edit, const std::function<void()>& rebuild)
{
    if (!m_typingPause) {
        m_typingPause = new QTimer(this);
        m_typingPause->setSingleShot(true);
        m_typingPause->setInterval(TypingPauseMs);
        connect(m_typingPause, &QTimer::timeout, this, [this] { rebuildTyped(true); });
    }
    m_rebuildTyped = rebuild;
    // A typed change is signalled as edited before it is signalled as changed.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        m_typed = true;
        m_typingPause->start();
    });
    connect(edit, &QLineEdit::textChanged, this, [this] {
        // A change without the flag came from code, such as setText, and rebuilds at once instead
        // of waiting for the pause.
        if (m_typed)
            m_typed = false;
        else
            rebuildTyped(true);
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (m_typingPause->isActive())
            rebuildTyped(true);
    });
}

void GVToolBarFilter::settleTyping()
{
    if (m_typingPause && m_typingPause->isActive())
        rebuildTyped(false);
}

// handOn decides whether conditionBuilt may emit. Stopping the timer first keeps one edit from
// being built twice, and the old m_quiet is put back so that quiet mode lasts for this rebuild
// only.
void GVToolBarFilter::rebuildTyped(bool handOn)
{
    m_typingPause->stop();
    const bool quiet = m_quiet;
    m_quiet = !handOn;
    m_rebuildTyped();
    m_quiet = quiet;
}
