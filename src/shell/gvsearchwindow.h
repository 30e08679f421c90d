#ifndef GVSEARCHWINDOW_H
#define GVSEARCHWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"
#include "gvsearchcriteria.h"

#include <memory>

class GVEditWindow;
class GVFindWindow;
class GVLeaf;
class GVSqlSelectCursor;
class GVUnit;
class Node;

// Advanced search of a find window: criteria over the unit's search tree, applied to the find
// window's cursor as additional clauses; criteria sets are saved, loaded, deleted and one of them
// can be the user's default for the unit.
class GVAPPF_EXPORT GVSearchWindow : public GVMainWindow
{
    Q_OBJECT
public:
    GVSearchWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVSearchWindow() override;

    QStringList getCurrentFromClause() const;
    QStringList getCurrentWhereClause() const;
    GVCriteriaList criteria() const;

    // The condition the window writes for a field of table T: text with LIKE, a number with = or <>.
    // Empty for a field type the search does not handle.
    static QString conditionText(const QString& table, const QString& fieldName, const QString& sqlType,
                                 bool exact, bool negated, const QString& value, int number);
    // Whether a stored criterion is one the unit's search tree can produce: the tables and joins of
    // one of its leaves and a condition of the window's own shapes. Anything else is not run.
    static bool criterionAllowed(Node* root, const GVSearchCriteria& criterion);
    // Why a value cannot be searched for, in Polish; empty when it can.
    static QString unsearchableReason(const QString& value);
    static const int MaxValueLength = 1000;
    static void runDefaultCriteriaSet(GVFindWindow* fw);
    // The same with the set already looked up (-1: none).
    static void runDefaultCriteriaSet(GVFindWindow* fw, int id);
    static int defaultCriteriaSetId(GVFindWindow* fw);
    static int defaultCriteriaSetId(GVUnit* unit);
    static void applyCriteria(GVSqlSelectCursor* cursor, const GVCriteriaList& list);

public slots:
    void init(Node* n, GVFindWindow* fw, const QString& uiFileName = QString(),
              const QString& scriptFileName = QString());
    Node* getRoot();
    void addStandardActions();

private slots:
    void onOkClicked();
    void onCancelClicked();
    void onAddClicked();
    void onAddCriteriaClicked();
    void onRemoveCriteriaClicked();
    void onElementComboActivated(int pos);
    void onSaveClicked();
    void onEditClicked();
    void onDeleteClicked();
    void onEditWindowCreated(GVEditWindow* ew);
    void onSetCurrentIdNew(int id);

private:
    void configureValueCombo(const GVLeaf* leaf);
    void setWidgets(const GVLeaf* leaf);
    void fillElementsCombo();
    // False when another program holds the marks: nothing is stored then.
    bool saveDefaultCriteriaSet();
    void configDefaultCriteriaSet();
    void showValueWidget(int kind);
    QString currentValueText() const;
    int currentValueId() const;
    void clearValueWidget();
    QString currentElementName() const;
    QStringList completeWhereClause(QStringList where, const QString& value, int id) const;
    void refreshDefaultCriteriaCombo();
    static bool storeNewSet(int id, const QString& unitName, int userId, const GVCriteriaList& list);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSEARCHWINDOW_H
