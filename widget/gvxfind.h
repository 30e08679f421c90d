#ifndef GVXFIND_H
#define GVXFIND_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class GVEditWindow;
class GVFindWindow;
class GVSqlSelectCursor;
class QDialog;
namespace GVXPickerLookup {
struct Choice;
}
class QLineEdit;

// Chooses one record of a unit's table for a key column: an editable list of the table's rows
// (the first row stands for none) with buttons that add the typed text as a record, edit the
// chosen record in the unit's edit window, and choose in the unit's find window.
class GVAPPF_EXPORT GVXFind : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QString tblName READ getTableName WRITE setTableName)
    Q_PROPERTY(QString fields READ getFields WRITE setFields)
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QString order READ getOrder WRITE setOrder)
    Q_PROPERTY(QString orderType READ getOrderType WRITE setOrderType)
    Q_PROPERTY(QString unitName READ getUnitName WRITE setUnitName)
    Q_PROPERTY(bool addActive READ getAddActive WRITE setAddActive RESET resetAddActive)
    Q_PROPERTY(bool newActive READ getNewActive WRITE setNewActive RESET resetNewActive)
    Q_PROPERTY(bool addButtons READ getAddButtons WRITE setAddButtons)
    Q_PROPERTY(bool defaultValue READ getDefaultValue WRITE setDefaultValue RESET resetDefaultValue)
    Q_PROPERTY(bool editable READ getEditable WRITE setEditable RESET resetEditable)
    Q_PROPERTY(bool oldFocus READ getOldFocus WRITE setOldFocus RESET resetOldFocus)
    Q_PROPERTY(int maxLength READ getMaxLength WRITE setMaxLength)
    Q_PROPERTY(bool highlightingActive READ getHighlightingActive WRITE setHighlightingActive RESET resetHighlightingActive)
    Q_PROPERTY(int noneValue READ getNoneValue WRITE setNoneValue RESET resetNoneValue)
public:
    explicit GVXFind(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXFind() override;

    QString getTableName() const;
    void setTableName(const QString& name);
    QString getFields() const;
    void setFields(const QString& fields);
    QString filter() const;
    void setFilter(const QString& filter);
    QString getOrder() const;
    void setOrder(const QString& order);
    QString getOrderType() const;
    void setOrderType(const QString& type);
    QString getUnitName() const;
    void setUnitName(const QString& name);
    bool getAddActive() const;
    void setAddActive(bool b);
    void resetAddActive();
    bool getNewActive() const;
    void setNewActive(bool b);
    void resetNewActive();
    bool getAddButtons() const;
    void setAddButtons(bool b);
    bool getDefaultValue() const;
    void setDefaultValue(bool b);
    void resetDefaultValue();
    bool getEditable() const;
    void setEditable(bool b);
    void resetEditable();
    bool getOldFocus() const;
    void setOldFocus(bool b);
    void resetOldFocus();
    void setMaxLength(int n);
    bool getHighlightingActive() const;
    void setHighlightingActive(bool b);
    void resetHighlightingActive();
    int getNoneValue() const;
    void setNoneValue(int v);
    void resetNoneValue();

    void setForeignId(int row);
    void setUnit();
    int count() const;
    void clear();
    void insertStringList(QStringList& list);
    void addWhereClause(const QString& s);
    void addFromClause(const QString& s);
    void clearAdditionalClauses();
    void rewriteClauses(GVSqlSelectCursor* cursor);
    QLineEdit* getLineEdit() const;
    void setLineEditFocus();
    void splitFields(const QString& text);
    QString prepareQuery() const;
    QStringList splitText() const;
    int findSimilar(const QString& text, QString* out) const;
    int similar(const QString& a, const QString& b) const;
    void performSetDefaultValue();

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
    // A shown text that names no record of the list, or a chosen record that no longer exists.
    QString saveRefusal() override;
    QString goneRefusal() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void focusInEvent(QFocusEvent* event) override;

public slots:
    void setAddWhereClausesToSelector(bool b);
    void setRefreshSelectorInOnFindWindowCreatedMethod(bool b);
    int foreignId() const;
    void setDbField(GVDbField* field, GVAppWindow* app);
    void setText(const QString& text);
    QString getText() const;
    QString text(int row) const;
    int currentItem() const;
    void setValue(int id);
    void fillCombos();
    void fillCombos(int id);
    void valueChanged();
    void dbFieldValueChanged(QVariant value, const QString& name, QDialog* dialog);
    int getMaxLength() const;
    void setCurrentItem(int row);
    bool canFillCombos() const;
    void setHighForeignId(int row);

signals:
    void comboChanged(QWidget* w);
    void comboActivated(int row);
    void foreignIdChanged();
    void foreignIdWasChangedInto(int id);
    void foreignHighIdWasChanged(int id);

private slots:
    void init();
    void onNewButtonClicked();
    void onFindButtonClicked();
    void onAddButtonClicked();
    void onTextChanged(const QString& text);
    void onRecordSaved(int id);
    void onCurrentRecordSelected(int id);
    void onFindWindowClosed();
    void onRecordDeleted(int id);

private:
    // The settled record stays while the text is its own; another listed record the text names is
    // chosen as in the list; other text is left as the type-ahead made it.
    void settleTypedText();
    // Makes the record of row the chosen one (row 0 for a negative row) and tells it; a settled
    // choice also becomes the record that a text left keeps.
    void chooseRow(int row, bool settled);

    // The add button follows the typed text: on only for a new, non-blank name it can store.
    bool addAllowed(const QString& text, int matchedRow) const;
    void updateAddButton();
    // Takes a record that no longer exists out of the list; a chosen one leaves its text shown
    // and the picker naming none.
    void dropRecord(int id);
    // Reads the rows again with the choice and the shown text kept; the form hears only of a
    // chosen record that is gone.
    void reloadKeepingChoice();
    // What the picker names, as a save asks it.
    GVXPickerLookup::Choice currentChoice() const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXFIND_H
