#ifndef GVXFINDCOMBOBOX_H
#define GVXFINDCOMBOBOX_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class GVEditWindow;
class GVSqlSelectCursor;
class QComboBox;
class QDialog;
namespace GVXPickerLookup {
struct Choice;
}

// The find widget as a plain combo box: typing moves the current row, the empty first row can
// be dropped, a per-user unit lists its user's rows and the shared ones, and each activation is
// reported with the record's id, its row and its text.
class GVAPPF_EXPORT GVXFindComboBox : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QString tblName READ getTableName WRITE setTableName)
    Q_PROPERTY(QString fields READ getFields WRITE setFields)
    Q_PROPERTY(QString unitName READ getUnitName WRITE setUnitName)
    Q_PROPERTY(bool addActive READ getAddActive WRITE setAddActive RESET resetAddActive)
    Q_PROPERTY(bool newActive READ getNewActive WRITE setNewActive RESET resetNewActive)
    Q_PROPERTY(bool findActive READ getFindActive WRITE setFindActive RESET resetFindActive)
    Q_PROPERTY(bool addVisible READ getAddVisible WRITE setAddVisible RESET resetAddVisible)
    Q_PROPERTY(bool newVisible READ getNewVisible WRITE setNewVisible RESET resetNewVisible)
    Q_PROPERTY(bool findVisible READ getFindVisible WRITE setFindVisible RESET resetFindVisible)
    Q_PROPERTY(bool defaultValue READ getDefaultValue WRITE setDefaultValue RESET resetDefaultValue)
    Q_PROPERTY(bool editable READ getEditable WRITE setEditable RESET resetEditable)
    Q_PROPERTY(bool emptyLine READ getEmptyLine WRITE setEmptyLine RESET resetEmptyLine)
    Q_PROPERTY(int maxLength READ getMaxLength WRITE setMaxLength)
public:
    explicit GVXFindComboBox(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXFindComboBox() override;

    void setDbField(GVDbField* field, GVAppWindow* app);
    void dbFieldValueChanged(QVariant value, const QString& name, QDialog* dialog);
    void updateDbField();
    void fillCombos(int id);
    QString prepareQuery() const;
    void splitFields(const QString& text);
    QStringList splitText() const;
    void clear();
    int findSimilar(const QString& text, QString* out) const;
    int similar(const QString& a, const QString& b) const;
    void addWhereClause(const QString& s);
    void addFromClause(const QString& s);
    void clearAdditionalClauses();
    void rewriteClauses(GVSqlSelectCursor* cursor);
    void removeEmptyLine();
    bool canFillCombos() const;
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

public slots:
    QString getTableName() const;
    void setTableName(const QString& name);
    QString getFields() const;
    void setFields(const QString& fields);
    QString getUnitName() const;
    void setUnitName(const QString& name);
    bool getAddActive() const;
    void setAddActive(bool b);
    void resetAddActive();
    bool getNewActive() const;
    void setNewActive(bool b);
    void resetNewActive();
    bool getFindActive() const;
    void setFindActive(bool b);
    void resetFindActive();
    bool getAddVisible() const;
    void setAddVisible(bool b);
    void resetAddVisible();
    bool getNewVisible() const;
    void setNewVisible(bool b);
    void resetNewVisible();
    bool getFindVisible() const;
    void setFindVisible(bool b);
    void resetFindVisible();
    bool getDefaultValue() const;
    void setDefaultValue(bool b);
    void resetDefaultValue();
    bool getEditable() const;
    void setEditable(bool b);
    void resetEditable();
    bool getEmptyLine() const;
    void setEmptyLine(bool b);
    void resetEmptyLine();
    void setMaxLength(int n);

    QString text(int row) const;
    void setText(int row, const QString& text);
    int getMaxLength() const;
    void setId(int id);
    int getId() const;
    void setRow(int row);
    int getRow() const;
    QComboBox* getCbox() const;

signals:
    void valueChanged(int id, int row, const QString& s);

private slots:
    void init();
    void onNewButtonClicked();
    void onFindButtonClicked();
    void onAddButtonClicked();
    void onTextChanged(const QString& text);
    void onRecordSaved(int id);
    void onCurrentRecordSelected(int id);
    void onFindWindowClosed();
    void onActivated(int row);
    void onRecordDeleted(int id);

private:
    // The chosen record stays while the text is its own; another listed record the text names is
    // chosen as in the list; other text is left as the type-ahead made it.
    void settleTypedText();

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
    // The row that stands for none after a record left: the empty line, or no row without it.
    int noneRow() const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXFINDCOMBOBOX_H
