#ifndef GVXPICKERLOOKUP_H
#define GVXPICKERLOOKUP_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class GVDbField;
class GVEditWindow;
class GVFindWindow;
class GVUnit;
class QColor;
class QComboBox;
class QEvent;
class QHBoxLayout;
class QPushButton;
class QIcon;
class QWidget;

// What the find widget and the find combo box share: the lookup of a unit's rows, the typed
// text cut into columns, the duplicate check, adding a typed value, the edit window's prefill
// and the take-over of the unit's find window. Internal to the widget library.
namespace GVXPickerLookup {

// The rows of a lookup as a picker lists them: an empty first text for the none row, then each
// row's text; ids holds each row's id (the none row's is the picker's own).
struct Rows
{
    QStringList texts{QString()};
    QList<int> ids;
    bool ok = false;

    // The text of the row with id, empty for an id not listed.
    QString textOf(int id) const;
};

// "SELECT T.ID, T.f… FROM T[, from…] [WHERE cond…] ORDER BY T.f ASC , …"; the conditions are
// joined by AND, each parenthesised so that an OR inside one cannot widen the others.
QString prepareQuery(const QString& table, const QStringList& fields, const QStringList& from,
                     const QStringList& where);
// The find combo box's lookup: as prepareQuery, and for a per-user unit the user's rows or the
// ones shared by all users, within the extra conditions.
QString comboQuery(const QString& table, const QStringList& fields, const QStringList& from,
                   const QStringList& where, const GVUnit* unit);
// Runs the lookup; each row's shown text is its listed columns joined by a blank.
Rows load(const QString& sql, int columns);
// The same, but rows already read for the same statement since control last returned to the event
// loop are taken as they are: a window that opens with a picker and a grid column over one table
// reads that table once. A picker's own reload (after an add, a save or a choice) runs load(),
// which also refreshes what later readers of the same turn are given.
Rows sharedLoad(const QString& sql, int columns);
// Whether the typed text may be stored as a new record: it names no listed row (matchedRow, the
// row whose text it is, is -1) and holds more than blanks, so a nameless record is never stored.
bool canAdd(const QString& text, int matchedRow);
// The row whose text is exactly text (letter case counts), -1 for none.
int matchingRow(const QComboBox* combo, const QString& text);
// The row the type-ahead takes for text: the combo's current row while it shows exactly that text
// (a record picked in the list keeps its place among records of one name), else matchingRow.
int typedRow(const QComboBox* combo, const QString& text);
// Has filter watch a picker's combo and its line edit for the typing's end; again whenever the
// combo makes a new line edit. The combo holds the keyboard focus and hands keys and focus changes
// on to its line edit; events sent to the line edit itself are watched there. Escape there first
// drops an inline completion, keeping the letters typed, and Escape in the open list leaves the
// picker (text, record, the window's "Zapisz") as the list found it; only then is it the window's.
void watchLeaving(QComboBox* combo, QObject* filter);
// Whether an event on a picker's combo (or its line edit) ends the typing there: the focus leaves
// it, for another field, a window or a popup, or Enter is pressed. Seen before the combo's own
// handling, which takes the first row of the text left.
bool leavesText(const QComboBox* combo, const QObject* watched, const QEvent* event);
// The row that a text left in a picker's combo stands for, so that of two records of one name the
// chosen one (chosenRow) stays: the chosen row when the text is its own; else the first row whose
// text is exactly the text; else, where the combo's completion ignores letter case, the chosen row
// or the first row whose text differs only so; -1 for none. Blanks typed before or after a listed
// name are left out the same way.
int leftRow(const QComboBox* combo, const QString& text, int chosenRow);
// Takes row and its id out of a picker's list, keeping the text the combo shows; when row was the
// current one, fallbackRow (a row of the list left; -1: no row) becomes current.
void removeRow(QComboBox* combo, QList<int>* ids, int row, int fallbackRow);
// Makes row the combo's current one and text the shown text, as the program puts them back
// (the caller keeps its type-ahead quiet meanwhile).
void showRow(QComboBox* combo, int row, const QString& text);

// What a save asks a picker before anything is written.
// The name the form gives the picker's field: its label (one whose buddy the picker is, or the
// one before it in its grid or form row) without the colon; else the field's label or name.
QString fieldCaption(const QWidget* picker, GVDbField* field);
// What a picker names as a save asks it: the listed row of the chosen record (-1 when it names
// none) and that record; the text of a chosen record last found deleted, and whether the picker
// has named none since.
struct Choice
{
    int row = -1;
    int id = -1;
    QString droppedText;
    bool droppedChoice = false;
};
// Why a save must not store what the picker shows (GVDataItem::saveRefusal): a shown text that is
// not the chosen record's own, or a chosen record found deleted; empty when it may be stored.
// offerAdd: the picker's add button can store the text. gone: the chosen record no longer exists.
QString refusal(const QWidget* picker, const QComboBox* combo, GVDbField* field, const QString& table,
                const Choice& choice, bool offerAdd, bool* gone);
// What a save is refused with when the record chosen in the field caption, shown as text, is gone.
QString deletedRefusal(const QString& caption, const QString& text);
// Why a save the database refused must not go on: the chosen record is gone (GVDataItem::goneRefusal);
// empty when the picker names no record.
QString goneRefusal(const QWidget* picker, const QComboBox* combo, GVDbField* field, const Choice& choice);
QStringList splitFields(const QString& text);
// The typed text cut into one part per column: every column but the last takes one word,
// the last takes the rest; a text without a blank goes whole into every column.
QStringList splitText(const QString& text, int columns);
int similar(const QString& a, const QString& b);
// The first row (after the none row) whose text is similar to text, or 0.
int findSimilar(const QComboBox* combo, const QString& text, QString* out);
// Stores text as a new record of GV_<unitName> in column; the new record's id, -1 on failure
// (the reason in error; held: another program's change not yet committed stood in the way).
int addRecord(const QString& unitName, const QString& column, const QString& text, QString* error,
              bool* held = nullptr);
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
// Loads a picker's list: the rows of sql (shared within the turn when asked to) become combo's
// rows in one step, its texts not copied, and ids their ids after noneId for the none row. The
// number of rows read.
int fillRows(QComboBox* combo, QList<int>* ids, int noneId, const QString& sql, int columns, bool shared);
// Sets up an editable picker combo: no inserted rows, keyboard focus.
void setupCombo(QComboBox* combo, const QString& objectName);
// The same for a combo that lists a whole table: its width does not follow its longest row, which
// would measure every row's text each time the list is loaded or shown.
void setupTableCombo(QComboBox* combo, const QString& objectName);
// Builds a typed-text picker's row without margins: the combo "cbox" (which takes the picker's
// focus) and beside it the list button "list" with the given stretch.
QHBoxLayout* buildComboWithList(QWidget* picker, QComboBox*& combo, QPushButton*& list, int listStretch);
// Colours the text typed into the combo (red while it names no record).
void paintText(QComboBox* combo, const QColor& color);

// The text a record cell shows for id: that row's text in the rows its editor lists (read once a
// turn for every cell and picker alike), empty for an id not listed.
QString cellText(const QString& sql, int columns, int id);

} // namespace GVXPickerLookup

#endif // GVXPICKERLOOKUP_H
