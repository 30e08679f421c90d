#ifndef GVXPICKERLOOKUP_H
#define GVXPICKERLOOKUP_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class GVEditWindow;
class GVFindWindow;
class GVUnit;
class QColor;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QIcon;
class QWidget;

// What the find widget and the find combo box share: the lookup of a unit's rows, the typed
// text cut into columns, the duplicate check, adding a typed value, the edit window's prefill
// and the take-over of the unit's find window. Internal to the widget library.
namespace GVXPickerLookup {

struct Rows
{
    QStringList texts;
    QList<int> ids;
    bool ok = false;
};

// "SELECT T.ID, T.f… FROM T[, from…] [WHERE cond…] ORDER BY T.f ASC , …"; the conditions are
// joined by AND, each parenthesised so that an OR inside one cannot widen the others.
QString prepareQuery(const QString& table, const QStringList& fields, const QStringList& from,
                     const QStringList& where);
// Runs the lookup; each row's shown text is its listed columns joined by a blank.
Rows load(const QString& sql, int columns);
QStringList splitFields(const QString& text);
// The typed text cut into one part per column: every column but the last takes one word,
// the last takes the rest; a text without a blank goes whole into every column.
QStringList splitText(const QString& text, int columns);
int similar(const QString& a, const QString& b);
// The first row (after the none row) whose text is similar to text, or 0.
int findSimilar(const QComboBox* combo, const QString& text, QString* out);
// Stores text as a new record of GV_<unitName> in column; the new record's id, -1 on failure
// (the reason in error).
int addRecord(const QString& unitName, const QString& column, const QString& text, QString* error);
// Writes the parts of the typed text into the edit window's line edits GV_<unit>:<column>.
void prefill(GVEditWindow* ew, const QString& unitName, const QStringList& fields, const QString& text);
// Adds the typed text of combo as a new record of unitName in column, unless it is similar to a
// listed row; the new id, or -1 when nothing was added (the user was told why). tag names the
// picker in the trace.
int addTypedText(QWidget* picker, const QComboBox* combo, bool unitLoaded, const QString& unitName,
                 const QString& column, const QString& tag);
// The id of the record the unit's edit window has just saved.
int savedRecordId(GVUnit* unit);
// The small pictures of the pickers' buttons: "wizard" (choose from the list), "add", "edit".
QIcon icon(const QString& name);
// Tells the user that the unit a picker names is not loaded, so the picker cannot add, edit or
// open a list; the rest of the form works on.
void reportMissingUnit(QWidget* picker, const QString& unitName);
// Sets up an editable picker combo: no inserted rows, keyboard focus.
void setupCombo(QComboBox* combo, const QString& objectName);
// Builds a typed-text picker's row without margins: the combo "cbox" (which takes the picker's
// focus) and beside it the list button "list" with the given stretch.
QHBoxLayout* buildComboWithList(QWidget* picker, QComboBox*& combo, QPushButton*& list, int listStretch);
// Colours the text typed into the combo (red while it names no record).
void paintText(QComboBox* combo, const QColor& color);

// A hidden editor shared by the cells of one column of one table until control returns to the
// event loop: a table that fills its cells in one go looks the texts up once per column. make()
// builds the editor when the column has none yet.
QWidget* sharedCellEditor(const QObject* table, int column, const QString& key, const std::function<QWidget*()>& make);

} // namespace GVXPickerLookup

#endif // GVXPICKERLOOKUP_H
