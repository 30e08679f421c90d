#ifndef GVTOOLBARFILTER_H
#define GVTOOLBARFILTER_H

#include "gvglobal.h"
#include <QStringList>
#include <QToolBar>
#include <QVariant>
#include <functional>

class GVFindWindow;
class QLineEdit;
class QMainWindow;
class QTimer;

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

    // Values bound to the "?" placeholders of filter(), in order.
    QVariantList filterValues() const { return m_values; }

    // Placeholder of one typed text in a condition: the database upper-cases and compares it.
    static QString textParameter();
    // LIKE pattern finding text anywhere; its "%", "_" and backslash match as typed (ESCAPE backslash).
    static QString containsPattern(const QString& text);
    // Why typed text cannot be searched, in Polish; empty when it can.
    static QString unsearchableReason(const QString& text);
    // Longest typed text a filter searches for.
    static const int MaxSearchLength = 4000;
    // Whether stored filter states are put back into new filters ("SETTINGS:SAVE_FILTERS" "1").
    static bool restoreStates();
    // Whether each rebuilt condition applies at once ("SETTINGS:FILTERS_AUTOREFRESH" "0").
    static bool immediateRefresh();
    // How long typing has to pause before the typed text is searched for.
    static const int TypingPauseMs = 350;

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
    // Stores the rebuilt condition and the values bound to it and hands it on when filters
    // apply at once.
    void conditionBuilt(const QString& condition, const QVariantList& values = QVariantList());
    // False, after telling the user once why, when one of the typed texts cannot be searched;
    // the filter then keeps the condition it had (the neutral one before the first).
    bool acceptTyped(const QStringList& texts, GVFindWindow* fw);
    // Text typed into edit is turned into the condition by rebuild once the user pauses typing or
    // presses Enter, not at every letter: each new condition reads the list again, and a search
    // in a long list takes seconds. A text the program sets is rebuilt at once.
    void followTyping(QLineEdit* edit, const std::function<void()>& rebuild);
    // Rebuilds, without handing it on, a condition still waiting for a pause in the typing: the
    // caller is about to read it.
    void settleTyping();

    QString m_name;
    QString m_column;
    QString m_condition;
    QVariantList m_values;
    QString m_refusal; // the reason last told, so that typing on does not repeat the box

private:
    void rebuildTyped(bool handOn);

    QTimer* m_typingPause = nullptr;
    std::function<void()> m_rebuildTyped;
    bool m_typed = false; // the change being signalled was typed
    bool m_quiet = false; // a rebuilt condition is kept, not handed on
};

#endif // GVTOOLBARFILTER_H
