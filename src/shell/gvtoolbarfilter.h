#ifndef GVTOOLBARFILTER_H
#define GVTOOLBARFILTER_H

#include "gvglobal.h"
#include <QStringList>
#include <QToolBar>
#include <QVariant>

class GVFindWindow;
class QMainWindow;

// A toolbar of a find window that turns its input into one SQL condition of the list.
// The base keeps the rules every kind shares: where its state is stored, when it is restored,
// when a rebuilt condition reaches the list, how a column is chosen and how typed text is quoted.
class GVAPPF_EXPORT GVToolBarFilter : public QToolBar
{
    Q_OBJECT
public:
    GVToolBarFilter(QMainWindow* parent, const char* name);
    ~GVToolBarFilter() override;

    QString name() const { return m_name; }

    // Typed text as it enters a quoted SQL pattern: upper-cased, apostrophes and "%" doubled.
    static QString quoteTyped(const QString& text);
    // Whether stored filter states are put back into new filters ("SETTINGS:SAVE_FILTERS" "1").
    static bool restoreStates();
    // Whether each rebuilt condition applies at once ("SETTINGS:FILTERS_AUTOREFRESH" "0").
    static bool immediateRefresh();

public slots:
    virtual QString filter();
    virtual void saveState();
    virtual void clearFilter();
    virtual void loadState();

signals:
    void filterChanged();

protected:
    // Settings suffix of one stored value: unit name + filter name + suffix.
    QString stateKey(GVFindWindow* fw, const QString& suffix) const;
    void writeState(GVFindWindow* fw, const QString& suffix, const QVariant& value) const;
    QVariant readState(GVFindWindow* fw, const QString& suffix, const QVariant& def) const;
    // "(" + unit table + ".ID!=0)": holds for every record.
    static QString neutralCondition(GVFindWindow* fw);
    // TABLE.FIELD of a list column label; empty for a label the list does not have.
    static QString columnReference(GVFindWindow* fw, const QString& label);
    // Labels of the list columns whose field in the cursor's table has the given SQL type, by label.
    static QStringList columnsOfType(GVFindWindow* fw, const QString& sqlType);
    // Stores the rebuilt condition and hands it on when filters apply at once.
    void conditionBuilt(const QString& condition);

    QString m_name;
    QString m_column;
    QString m_condition;
};

#endif // GVTOOLBARFILTER_H
