#include "gvtoolbarfilter.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"

#include <QMainWindow>

GVToolBarFilter::GVToolBarFilter(QMainWindow* parent, const char* name)
    : QToolBar(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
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

QString GVToolBarFilter::quoteTyped(const QString& text)
{
    QString s = GVAppWindow::upper(text);
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    s.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return s;
}

bool GVToolBarFilter::restoreStates()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("1")) == QLatin1String("1");
}

bool GVToolBarFilter::immediateRefresh()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), QStringLiteral("0"))
        == QLatin1String("0");
}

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
        GVDbField* f = table->getField(dot < 0 ? ref : ref.mid(dot + 1));
        if (f && f->sqlType() == sqlType)
            labels << it.key();
    }
    return labels;
}

void GVToolBarFilter::conditionBuilt(const QString& condition)
{
    m_condition = condition;
    if (immediateRefresh())
        emit filterChanged();
}
