#include "gvxpickerlookup.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvrecordcheck.h"
#include "gvsqlquery.h"
#include "gvunit.h"
#include "gvwaitlimit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringListModel>

namespace GVXPickerLookup {

QString Rows::textOf(int id) const
{
    const qsizetype row = ids.indexOf(id);
    return row < 0 ? QString() : texts.value(row + 1);
}

QString prepareQuery(const QString& t, const QStringList& fields, const QStringList& from, const QStringList& where)
{
    QString sql = QStringLiteral("SELECT ") + t + QStringLiteral(".ID ");
    for (const QString& f : fields)
        sql += QStringLiteral(", ") + t + QLatin1Char('.') + f;
    sql += QStringLiteral(" FROM ") + t;
    for (const QString& c : from)
        sql += QStringLiteral(", ") + c;
    if (!where.isEmpty()) {
        QStringList parts;
        for (const QString& w : where)
            parts << QLatin1Char('(') + w + QLatin1Char(')');
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }
    QStringList order;
    for (const QString& f : fields)
        order << QLatin1Char(' ') + t + QLatin1Char('.') + f + QStringLiteral(" ASC ");
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY") + order.join(QStringLiteral(" , "));
    return sql;
}

QString comboQuery(const QString& table, const QStringList& fields, const QStringList& from,
                   const QStringList& where, const GVUnit* unit)
{
    QStringList conditions = where;
    const QStringList own = unit ? unit->getWhereClauses() : QStringList();
    // The user's rows and the shared ones, both within the extra conditions.
    if (!own.isEmpty())
        conditions << own.join(QStringLiteral(" AND ")) + QStringLiteral(" OR ") + table + QStringLiteral(".ID_GV_USERS=-2");
    return prepareQuery(table, fields, from, conditions);
}

namespace {

// What one turn of the event loop has read for the pickers and record cells: the rows of each
// lookup statement. Dropped when control returns to the loop, and at once when the program writes
// (a picker stores a record, a save ends its transaction).
struct TurnCache
{
    QHash<QString, Rows> rows;
    bool flushQueued = false;
    QPointer<GVAppWindow> watched;
};

TurnCache& turnCache()
{
    static TurnCache cache;
    return cache;
}

// Rows kept so far are dropped; what is read next is read anew.
void forgetTurn()
{
    turnCache().rows.clear();
}

void flushTurn()
{
    turnCache().flushQueued = false;
    forgetTurn();
}

// Called whenever rows are kept for the turn.
void keepForTurn()
{
    TurnCache& c = turnCache();
    if (!c.flushQueued && QCoreApplication::instance()) {
        c.flushQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), &flushTurn);
    }
    GVAppWindow* app = GVAppWindow::get();
    if (app && c.watched != app) {
        c.watched = app;
        QObject::connect(app, &GVAppWindow::onChangeData, app, [](const QString&) { forgetTurn(); });
        QObject::connect(app, &GVAppWindow::transactionFinished, app, [](bool) { forgetTurn(); });
    }
}

QString rowsKey(const QString& sql, int columns)
{
    return QString::number(columns) + QLatin1Char('|') + sql;
}

} // namespace

Rows load(const QString& sql, int columns)
{
    Rows rows;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        GV_TRACE(QStringLiteral("picker lookup failed: ") + q.lastError().text());
        return rows;
    }
    rows.ok = true;
    while (q.next()) {
        QString text = q.value(1).toString();
        for (int i = 2; i <= columns; ++i)
            text += QLatin1Char(' ') + q.value(i).toString();
        rows.texts << text;
        rows.ids << q.value(0).toInt();
    }
    // Readers later in this turn get what was just read, never something older.
    if (turnCache().rows.contains(rowsKey(sql, columns)))
        turnCache().rows.insert(rowsKey(sql, columns), rows);
    return rows;
}

Rows sharedLoad(const QString& sql, int columns)
{
    const QString key = rowsKey(sql, columns);
    const auto kept = turnCache().rows.constFind(key);
    if (kept != turnCache().rows.constEnd())
        return *kept;
    const Rows rows = load(sql, columns);
    // A failed read is not kept: the next reader tries again.
    if (rows.ok) {
        turnCache().rows.insert(key, rows);
        keepForTurn();
    }
    return rows;
}

bool canAdd(const QString& text, int matchedRow)
{
    return matchedRow < 0 && !text.trimmed().isEmpty();
}

int matchingRow(const QComboBox* combo, const QString& text)
{
    return int(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

int typedRow(const QComboBox* combo, const QString& text)
{
    const int current = combo->currentIndex();
    if (current >= 0 && combo->itemText(current) == text)
        return current;
    return matchingRow(combo, text);
}

namespace {
// The window's "Zapisz": the action "saveAct" of the record window (the nearest QMainWindow) the
// widget sits in, or null.
QAction* saveActionOf(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (const auto* window = qobject_cast<const QMainWindow*>(w))
            return window->findChild<QAction*>(QStringLiteral("saveAct"), Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

// Escape in a picker takes back what the picker shows over the text before the window gets the
// key (the record window lets an open list have it): an inline completion goes, the field keeping
// the letters typed; a list closed with Escape leaves the picker as it was when the list opened,
// also after browsing it moved the text and the choice (the find widget takes a highlighted row
// at once), the window's "Zapisz" included.
class EscapeGuard : public QObject
{
public:
    explicit EscapeGuard(QComboBox* combo) : QObject(combo), m_owner(combo), m_combo(combo)
    {
        setObjectName(QStringLiteral("GVXPickerLookup-escape"));
        connect(combo, qOverload<int>(&QComboBox::highlighted), this, [this] { m_browsed = m_open; });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The combo's line edit and list go after the combo's own destructor has run (and tell
        // their focus leaving as they go): by then it is no combo to ask anything.
        if (!qobject_cast<QComboBox*>(m_owner))
            return false;
        if (watched == m_combo || watched == m_combo->lineEdit())
            return inField(event);
        if (watched == m_view)
            inList(event);
        return false;
    }

private:
    bool inField(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride: // claimed, so that no shortcut of the window takes it
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) || !completionShown())
                return false;
            if (event->type() == QEvent::KeyPress)
                m_combo->lineEdit()->del();
            event->accept();
            return true;
        case QEvent::FocusOut: {
            // The combo's own list opening: watched from now on.
            const QWidget* popup = QApplication::activePopupWidget();
            if (popup && popup->parentWidget() == m_combo && m_view != m_combo->view()) {
                m_view = m_combo->view();
                m_view->installEventFilter(this);
            }
            return false;
        }
        default:
            return false;
        }
    }

    void inList(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The list has just opened, after the picker took the text it was left with.
            if (!m_open) {
                m_open = true;
                m_browsed = false;
                m_cancelled = false;
                m_text = m_combo->currentText();
                m_save = saveActionOf(m_combo);
                m_saveEnabled = m_save && m_save->isEnabled();
            }
            break;
        case QEvent::ShortcutOverride: // the list closes here when the window did not claim the key
        case QEvent::KeyPress:
            if (m_open && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
                m_cancelled = true;
            break;
        case QEvent::Hide:
            if (m_open) {
                m_open = false;
                if (m_cancelled && m_browsed)
                    restore();
                m_cancelled = false;
            }
            break;
        default:
            break;
        }
    }

    // The text the list opened with comes back, and with it the record: the picker's type-ahead
    // takes the record from the text and the row the combo holds, which browsing does not move,
    // just as it had when the list opened. Run also for the same text, as a highlighted namesake
    // leaves the text as it was. The window's "Zapisz" then is as it was too.
    void restore()
    {
        if (!m_combo->lineEdit())
            return;
        if (m_combo->currentText() != m_text)
            m_combo->setEditText(m_text);
        else
            emit m_combo->editTextChanged(m_text);
        if (m_save && !m_saveEnabled)
            m_save->setEnabled(false);
    }

    // The line shows the letters typed followed by the rest of a listed text, selected, as the
    // combo's inline completion writes it.
    bool completionShown() const
    {
        const QLineEdit* edit = m_combo->lineEdit();
        const QCompleter* completer = edit ? edit->completer() : nullptr;
        if (!completer || completer->completionMode() != QCompleter::InlineCompletion || !edit->hasSelectedText())
            return false;
        const QString text = edit->text();
        const int typed = edit->selectionStart();
        return typed > 0 && typed + edit->selectedText().size() == text.size()
               && text.left(typed) == completer->completionPrefix()
               && m_combo->findText(text, completer->caseSensitivity() == Qt::CaseSensitive
                                              ? Qt::MatchExactly | Qt::MatchCaseSensitive
                                              : Qt::MatchFixedString) >= 0;
    }

    QObject* const m_owner;
    QComboBox* const m_combo;
    QPointer<QAbstractItemView> m_view;
    bool m_open = false;
    bool m_browsed = false;
    bool m_cancelled = false;
    QString m_text;
    QPointer<QAction> m_save;
    bool m_saveEnabled = false;
};
} // namespace

void watchLeaving(QComboBox* combo, QObject* filter)
{
    combo->installEventFilter(filter);
    if (QLineEdit* edit = combo->lineEdit())
        edit->installEventFilter(filter);
    QObject* guard = combo->findChild<QObject*>(QStringLiteral("GVXPickerLookup-escape"), Qt::FindDirectChildrenOnly);
    if (!guard)
        guard = new EscapeGuard(combo);
    combo->installEventFilter(guard);
    if (QLineEdit* edit = combo->lineEdit())
        edit->installEventFilter(guard);
}

bool leavesText(const QComboBox* combo, const QObject* watched, const QEvent* event)
{
    if (watched != combo && watched != combo->lineEdit())
        return false;
    if (event->type() == QEvent::FocusOut)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

namespace {
int leftRowOf(const QComboBox* combo, const QString& text, int chosenRow)
{
    const bool chosenListed = chosenRow >= 0 && chosenRow < combo->count();
    if (chosenListed && combo->itemText(chosenRow) == text)
        return chosenRow;
    const int exact = matchingRow(combo, text);
    const QCompleter* completer = combo->completer();
    if (exact >= 0 || !completer || completer->caseSensitivity() == Qt::CaseSensitive)
        return exact;
    if (chosenListed && text.compare(combo->itemText(chosenRow), Qt::CaseInsensitive) == 0)
        return chosenRow;
    return int(combo->findText(text, Qt::MatchFixedString));
}
} // namespace

int leftRow(const QComboBox* combo, const QString& text, int chosenRow)
{
    const int row = leftRowOf(combo, text, chosenRow);
    const QString trimmed = text.trimmed();
    if (row >= 0 || trimmed == text || trimmed.isEmpty())
        return row;
    return leftRowOf(combo, trimmed, chosenRow);
}

void removeRow(QComboBox* combo, QList<int>* ids, int row, int fallbackRow)
{
    if (row < 0 || row >= combo->count())
        return;
    const QString shown = combo->currentText();
    const bool current = combo->currentIndex() == row;
    combo->removeItem(row);
    if (row < ids->size())
        ids->removeAt(row);
    if (current)
        combo->setCurrentIndex(fallbackRow);
    if (combo->isEditable() && combo->currentText() != shown)
        combo->setEditText(shown);
}

void showRow(QComboBox* combo, int row, const QString& text)
{
    combo->setCurrentIndex(row);
    if (combo->isEditable() && combo->currentText() != text)
        combo->setEditText(text);
}

QString fieldCaption(const QWidget* picker, GVDbField* field)
{
    const auto bare = [](QString text) {
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        while (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    };
    const QWidget* top = picker->window();
    for (const QLabel* label : top->findChildren<QLabel*>()) {
        const QWidget* buddy = label->buddy();
        if (buddy && (buddy == picker || picker->isAncestorOf(buddy)) && !bare(label->text()).isEmpty())
            return bare(label->text());
    }
    const QWidget* parent = picker->parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const int index = grid->indexOf(picker);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        if (index >= 0)
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        for (int c = column - 1; c >= 0 && row >= 0; --c) {
            QLayoutItem* item = grid->itemAtPosition(row, c);
            auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (label && !bare(label->text()).isEmpty())
                return bare(label->text());
        }
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(picker)));
        if (label && !bare(label->text()).isEmpty())
            return bare(label->text());
    }
    if (!field)
        return QString();
    return field->label().isEmpty() ? field->fieldName() : field->label();
}

namespace {
QString notARecordRefusal(const QString& caption, const QString& text, bool offerAdd)
{
    const auto tr = [](const char* t) { return QCoreApplication::translate("GVXPickerLookup", t); };
    return tr("Pole: %1 – „%2” nie jest pozycją listy. ").arg(caption, text)
           + (offerAdd ? tr("Wybierz pozycję z listy albo dodaj wpisaną wartość przyciskiem „+”.")
                       : tr("Wybierz pozycję z listy."));
}

} // namespace

QString deletedRefusal(const QString& caption, const QString& text)
{
    return QCoreApplication::translate("GVXPickerLookup",
                                       "Pole: %1 – wybrana pozycja „%2” została usunięta. Wybierz inną pozycję z listy.")
        .arg(caption, text);
}

QString refusal(const QWidget* picker, const QComboBox* combo, GVDbField* field, const QString& table,
                const Choice& choice, bool offerAdd, bool* gone)
{
    *gone = false;
    const QString shown = combo->currentText();
    const QString chosenText = choice.row >= 0 ? combo->itemText(choice.row) : QString();
    const auto caption = [picker, field] { return fieldCaption(picker, field); };
    // What the picker shows is what the user takes for the field's value: a text that is no
    // record of the list is stored neither as none nor as a record the type-ahead fell back to.
    if (combo->isEditable() && combo->isEnabled() && !shown.trimmed().isEmpty()
        && (choice.row < 0 || chosenText != shown)) {
        if (!choice.droppedText.isEmpty() && shown == choice.droppedText)
            return deletedRefusal(caption(), shown);
        return notARecordRefusal(caption(), shown, offerAdd);
    }
    if (choice.row < 0 && choice.droppedChoice)
        return deletedRefusal(caption(), choice.droppedText);
    if (choice.row < 0 || choice.id <= 0)
        return QString();
    // Read, not held: a record deleted after this read is refused by the database as the row is
    // written (goneRefusal then says so), and other programs' saves naming it wait for nothing.
    switch (GVRecordCheck::exists(table, choice.id)) {
    case GVRecordCheck::Present:
        return QString();
    case GVRecordCheck::Gone:
        *gone = true;
        return deletedRefusal(caption(), chosenText);
    case GVRecordCheck::Unknown:
        break;
    }
    return QCoreApplication::translate("GVXPickerLookup",
                                       "Pole: %1 – nie udało się sprawdzić, czy wybrana pozycja „%2” nadal istnieje. "
                                       "Zapisz jeszcze raz.")
        .arg(caption(), chosenText);
}

QString goneRefusal(const QWidget* picker, const QComboBox* combo, GVDbField* field, const Choice& choice)
{
    if (choice.row < 0 || choice.id <= 0)
        return QString();
    return deletedRefusal(fieldCaption(picker, field), combo->itemText(choice.row));
}

QStringList splitFields(const QString& text)
{
    QStringList list;
    for (const QString& part : text.split(QLatin1Char(',')))
        list << part.trimmed();
    return list;
}

QStringList splitText(const QString& text, int columns)
{
    QStringList parts;
    QString r = text;
    for (int i = 0; i < columns - 1; ++i) {
        const int b = r.indexOf(QLatin1Char(' '));
        if (b < 0) {
            parts << r;
        } else {
            parts << r.left(b);
            r = r.mid(b + 1);
        }
    }
    parts << r;
    return parts;
}

int similar(const QString& a, const QString& b)
{
    return a == b ? 100 : 0;
}

int findSimilar(const QComboBox* combo, const QString& text, QString* out)
{
    for (int r = 0; r < combo->count(); ++r) {
        if (similar(text, combo->itemText(r)) > 50) {
            if (r == 0)
                return 0;
            if (out)
                *out = combo->itemText(r);
            return r;
        }
    }
    return 0;
}

int addRecord(const QString& unitName, const QString& column, const QString& text, QString* error, bool* held)
{
    if (held)
        *held = false;
    // Table and column come from the form, never from what the user typed; still only plain
    // identifiers reach the statement.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!ident.match(unitName).hasMatch() || !ident.match(column).hasMatch()) {
        if (error)
            *error = QStringLiteral("Niepoprawna nazwa tabeli lub kolumny.");
        return -1;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_") + unitName + QStringLiteral(" (") + column
              + QStringLiteral(") VALUES (?) RETURNING ID"));
    q.addBindValue(text);
    if (!q.exec() || !q.next()) {
        if (error)
            *error = q.lastError().text();
        if (held)
            *held = GVWaitLimit::heldByOther(q.lastError());
        return -1;
    }
    // Rows read earlier in this turn lack the new record.
    forgetTurn();
    return q.value(0).toInt();
}

void prefill(GVEditWindow* ew, const QString& unitName, const QStringList& fields, const QString& text)
{
    QMainWindow* m = ew->getQtMainWindow();
    if (!m)
        GV_FATAL("if (!qmw)");
    const QStringList parts = splitText(text, int(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = QStringLiteral("GV_") + unitName + QLatin1Char(':') + fields.at(i);
        if (QLineEdit* e = m->findChild<QLineEdit*>(name))
            e->setText(parts.value(i));
    }
}

QIcon icon(const QString& name)
{
    // Drawn once here so every picker shows the same pictures without image files.
    const int size = name == QLatin1String("wizard") ? 18 : 16;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("add")) {
        p.setPen(QPen(QColor(40, 130, 40), 3));
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
    } else if (name == QLatin1String("edit")) {
        p.setPen(QPen(QColor(60, 60, 140), 2));
        p.drawLine(3, 13, 12, 4);
        p.drawLine(3, 13, 6, 13);
        p.drawRect(2, 2, 12, 12);
    } else {
        p.setPen(QPen(QColor(50, 50, 50), 2));
        p.drawEllipse(QRectF(2.5, 2.5, 9, 9));
        p.drawLine(11, 11, 16, 16);
    }
    p.end();
    return QIcon(pm);
}

int addTypedText(QWidget* picker, const QComboBox* combo, bool unitLoaded, const QString& unitName,
                 const QString& column, const QString& tag)
{
    const QString t = combo->currentText();
    // The add button is off for such a text; a call that still gets here stores nothing.
    if (t.trimmed().isEmpty())
        return -1;
    QString s;
    if (findSimilar(combo, t, &s) != 0) {
        GVMessageBox::warning(picker, QCoreApplication::translate("GVXPickerLookup", "Uwaga"),
                              QCoreApplication::translate("GVXPickerLookup", "Wpisany tekst jest podobny do już istniejącego w bazie. Podobny tekst to : ") + s);
        return -1;
    }
    if (!unitLoaded)
        return -1;
    QString error;
    bool held = false;
    const int id = addRecord(unitName, column, t, &error, &held);
    if (id < 0) {
        GV_TRACE(tag + QStringLiteral(" add: ") + error);
        // Another program storing the same key and not done yet: the typed text stays for the next try.
        GVMessageBox::warning(picker, QCoreApplication::translate("GVXPickerLookup", "Uwaga"),
                              held ? GVWaitLimit::text()
                                   : QCoreApplication::translate("GVXPickerLookup", "Nie udalo sie zapisac."));
    }
    return id;
}

int savedRecordId(GVUnit* unit)
{
    if (!unit)
        GV_FATAL("if (!unit)");
    GVEditWindow* e = unit->editWindow();
    if (!e)
        GV_FATAL("if (!ew)");
    return e->currentId();
}

void reportMissingUnit(QWidget* picker, const QString& unitName)
{
    GV_TRACE(QStringLiteral("picker: unit not loaded: ") + unitName);
    GVMessageBox::warning(picker, QCoreApplication::translate("GVXPickerLookup", "Uwaga"),
                          QCoreApplication::translate("GVXPickerLookup",
                                                      "Moduł %1 nie jest załadowany. Dodawanie, edycja i wybór "
                                                      "z listy w tym polu są niedostępne.")
                              .arg(unitName));
}

void setupCombo(QComboBox* combo, const QString& objectName)
{
    combo->setObjectName(objectName);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFocusPolicy(Qt::StrongFocus);
}

int fillRows(QComboBox* combo, QList<int>* ids, int noneId, const QString& sql, int columns, bool shared)
{
    const Rows rows = shared ? sharedLoad(sql, columns) : load(sql, columns);
    ids->clear();
    ids->reserve(rows.ids.size() + 1);
    *ids << noneId << rows.ids;
    // A list of a whole table goes in at once: one model reset, not one insertion a row.
    auto* model = qobject_cast<QStringListModel*>(combo->model());
    if (!model) {
        model = new QStringListModel(combo);
        combo->setModel(model);
    }
    model->setStringList(rows.texts);
    combo->setCurrentIndex(0);
    return int(rows.ids.size());
}

void setupTableCombo(QComboBox* combo, const QString& objectName)
{
    setupCombo(combo, objectName);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
}

QHBoxLayout* buildComboWithList(QWidget* picker, QComboBox*& combo, QPushButton*& list, int listStretch)
{
    auto* layout = new QHBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    combo = new QComboBox(picker);
    setupCombo(combo, QStringLiteral("cbox"));
    // The list below the text is the completion; a second one inside the line would fight it.
    combo->setCompleter(nullptr);
    list = new QPushButton(picker);
    list->setObjectName(QStringLiteral("list"));
    list->setIcon(icon(QStringLiteral("wizard")));
    list->setMaximumSize(30, 25);
    layout->addWidget(combo, 1);
    layout->addWidget(list, listStretch);
    picker->setFocusProxy(combo);
    return layout;
}

void paintText(QComboBox* combo, const QColor& color)
{
    if (QLineEdit* e = combo->lineEdit()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, color);
        e->setPalette(p);
    }
}

QString cellText(const QString& sql, int columns, int id)
{
    // The form designer has no database: cells show nothing, as their editors list nothing.
    if (!GVAppWindow::get())
        return QString();
    return sharedLoad(sql, columns).textOf(id);
}

} // namespace GVXPickerLookup
