#include "gvxpickerlookup.h"

#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvsqlquery.h"
#include "gvunit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QTimer>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace GVXPickerLookup {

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
        QStringList parts;
        for (int i = 1; i <= columns; ++i)
            parts << q.value(i).toString();
        rows.texts << parts.join(QLatin1Char(' '));
        rows.ids << q.value(0).toInt();
    }
    return rows;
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

int addRecord(const QString& unitName, const QString& column, const QString& text, QString* error)
{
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
        return -1;
    }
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
    QString s;
    if (findSimilar(combo, t, &s) != 0) {
        GVMessageBox::warning(picker, QCoreApplication::translate("GVXPickerLookup", "Uwaga"),
                              QCoreApplication::translate("GVXPickerLookup", "Wpisany tekst jest podobny do już istniejącego w bazie. Podobny tekst to : ") + s);
        return -1;
    }
    if (!unitLoaded)
        return -1;
    QString error;
    const int id = addRecord(unitName, column, t, &error);
    if (id < 0) {
        GV_TRACE(tag + QStringLiteral(" add: ") + error);
        GVMessageBox::warning(picker, QCoreApplication::translate("GVXPickerLookup", "Uwaga"),
                              QCoreApplication::translate("GVXPickerLookup", "Nie udalo sie zapisac."));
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

namespace {

QHash<QString, QPointer<QWidget>>& cellEditors()
{
    static QHash<QString, QPointer<QWidget>> editors;
    return editors;
}

bool flushQueued = false;

void flushCellEditors()
{
    flushQueued = false;
    for (const QPointer<QWidget>& w : std::as_const(cellEditors()))
        delete w.data();
    cellEditors().clear();
}

} // namespace

QWidget* sharedCellEditor(const QObject* table, int column, const QString& key, const std::function<QWidget*()>& make)
{
    const QString k = QString::number(quintptr(table), 16) + QLatin1Char('/') + QString::number(column)
                      + QLatin1Char('/') + key;
    QPointer<QWidget>& slot = cellEditors()[k];
    if (!slot) {
        slot = make();
        if (!flushQueued && QCoreApplication::instance()) {
            flushQueued = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &flushCellEditors);
        }
    }
    return slot.data();
}

} // namespace GVXPickerLookup
