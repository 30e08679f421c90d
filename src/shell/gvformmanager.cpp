/*
 * Carries values between database records and form widgets, with the widget's run-time class
 * deciding each operation. A widget is bound to its field by setWidgetDbField, filled by
 * setWidgetValue and read back by getWidgetValue when a form saves. Calls made by method name are
 * checked only at run time, and a failed one leaves a trace while the caller carries on. Attribute
 * widgets leave this round trip at the save: they read as an invalid value, and saveAttributes
 * makes them write their own data under the record's id.
 */
#include "gvformmanager.h"

#include "gvappwindow.h"
#include "gvdataitem.h"
#include "gvdbfield.h"
#include "gvsqlquery.h"
#include "gvxtextedit.h"
#include "popupcalendar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTextEdit>

namespace {

bool isA(const QObject* w, const char* cls)
{
    return w->inherits(cls);
}

bool isExactly(const QObject* w, const char* cls)
{
    // Compares the class name itself, so a subclass does not match here although it would pass
    // isA().
    return qstrcmp(w->metaObject()->className(), cls) == 0;
}

// Calls an operation of a widget class defined elsewhere through its meta-object.
template <typename... Args>
void call(QObject* w, const char* method, Args&&... args)
{
    // The direct connection runs the method before this returns, so a series of calls such as
    // setId then check takes effect in the written order.
    if (!QMetaObject::invokeMethod(w, method, Qt::DirectConnection, std::forward<Args>(args)...))
        GV_TRACE(QStringLiteral("%1::%2 cannot be called").arg(QLatin1String(w->metaObject()->className()),
                                                                 QLatin1String(method)));
}

template <typename R>
R callRet(QObject* w, const char* method, R fallback)
{
    R r = fallback;
    // The return type is passed by its registered name, which has to match the one the method
    // declares; on a mismatch r still holds the fallback.
    if (!QMetaObject::invokeMethod(w, method, Qt::DirectConnection, QReturnArgument<R>(QMetaType::fromType<R>().name(), r)))
        GV_TRACE(QStringLiteral("%1::%2 cannot be called").arg(QLatin1String(w->metaObject()->className()),
                                                                 QLatin1String(method)));
    return r;
}

void bind(QObject* w, GVDbField* field)
{
    call(w, "setDbField", Q_ARG(GVDbField*, field), Q_ARG(GVAppWindow*, GVAppWindow::get()));
}

void bindAttributes(QObject* w, GVDbField* field)
{
    call(w, "clear");
    call(w, "setUserId", Q_ARG(int, GVAppWindow::getLoggedUserId()));
    call(w, "setDbField", Q_ARG(GVDbField*, field));
    // The id is reset to -1 before fill and def run; the record's own id arrives later through
    // setWidgetValue or saveAttributes.
    call(w, "setId", Q_ARG(int, -1));
    call(w, "fill");
    call(w, "def");
}

} // namespace

GVFormManager::GVFormManager(QObject* parent, const char* name)
    : QObject(parent)
{
    setObjectName(QString::fromLatin1(name));
}

void GVFormManager::setWidgetValue(QObject* w, const QVariant& value)
{
    if (!w) {
        GV_TRACE(QStringLiteral("GVFormManager::setWidgetValue, no widget"));
        return;
    }
    // An invalid or null value becomes an empty text here, so text widgets are cleared by it, not
    // skipped.
    const QString text = value.toString();
    // Classes of other libraries first: they may derive from the framework's widgets.
    if (isA(w, "GVXCustomForeignCombo"))
        call(w, "setValue", Q_ARG(int, value.toInt()));
    else if (isExactly(w, "GVXAttrView")) {
        call(w, "setId", Q_ARG(int, value.toInt()));
        call(w, "check");
    } else if (isExactly(w, "GVXAttrManager")) {
        call(w, "setId", Q_ARG(int, value.toInt()));
        // Edit mode needs a positive id: 17 turns it on, while 0, -1 or a null value, which
        // converts to 0, turns it off.
        call(w, "setEditMode", Q_ARG(bool, value.toInt() > 0));
        call(w, "check");
    } else if (isExactly(w, "GVXTextEditEx")) {
        // The wrapper has no value of its own to set, so its inner editor goes through this same
        // chain; without an inner editor the value is dropped.
        if (QObject* inner = callRet<GVXTextEdit*>(w, "getTextEdit", nullptr))
            setWidgetValue(inner, value);
    } else if (GVDataItem* item = gvDataItem(w))
        item->setDataValue(value);
    else if (QLineEdit* q = qobject_cast<QLineEdit*>(w))
        q->setText(text);
    else if (isExactly(w, "QTextEdit") || isExactly(w, "GVTextEdit"))
        static_cast<QTextEdit*>(w)->setPlainText(text);
    else if (isA(w, "GVXVatRate"))
        call(w, "setValue", Q_ARG(QString, text));
    else if (QSpinBox* s = qobject_cast<QSpinBox*>(w))
        s->setValue(value.toInt());
    else if (QDateEdit* de = qobject_cast<QDateEdit*>(w))
        de->setDate(value.toDate());
    else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        static_cast<QAbstractButton*>(w)->setChecked(value.toBool());
    else if (QComboBox* cb = qobject_cast<QComboBox*>(w)) {
        // Matches the whole text, case included, and the first of several equal items wins: with
        // items A, B, B the value B selects index 1.
        for (int i = 0; i < cb->count(); ++i) {
            if (cb->itemText(i) == text) {
                cb->setCurrentIndex(i);
                return;
            }
        }
        if (cb->isEditable()) {
            // The index is cleared before the text is set, because changing the index of an
            // editable combo box also replaces its edit text. A box that is not editable keeps its
            // earlier selection when nothing matches.
            cb->setCurrentIndex(-1);
            cb->setEditText(text);
        }
    } else if (QListWidget* lw = qobject_cast<QListWidget*>(w)) {
        // As with combo boxes the first equal text wins, but without a match the current row stays
        // as it was.
        for (int i = 0; i < lw->count(); ++i) {
            if (lw->item(i)->text() == text) {
                lw->setCurrentRow(i);
                return;
            }
        }
    }
}

QVariant GVFormManager::getWidgetValue(QObject* w)
{
    if (!w)
        return QVariant();
    // Classes of other libraries first: they may derive from the framework's widgets.
    if (isA(w, "GVXCustomForeignCombo"))
        return QVariant(callRet<int>(w, "foreignId", -1));
    // Attribute widgets store their ticks once the record is written (GVForm::saveObject), so
    // reading them writes nothing and their column stays NULL.
    if (isAttributeWidget(w))
        return QVariant();
    if (isExactly(w, "GVXTextEditEx")) {
        GVXTextEdit* inner = callRet<GVXTextEdit*>(w, "getTextEdit", nullptr);
        // A missing inner editor gives an empty string, which is still a valid QVariant, unlike
        // the result for a class not handled.
        return QVariant(inner ? inner->toPlainText() : QString());
    }
    if (isA(w, "GVXVatRate"))
        return QVariant(callRet<QString>(w, "getPercentValue", QString()));
    if (GVDataItem* item = gvDataItem(w))
        return item->dataValue();
    if (QLineEdit* q = qobject_cast<QLineEdit*>(w))
        return QVariant(q->text());
    if (QTextEdit* t = qobject_cast<QTextEdit*>(w))
        return QVariant(t->toPlainText());
    if (QSpinBox* s = qobject_cast<QSpinBox*>(w))
        return QVariant(s->value());
    if (QDateEdit* de = qobject_cast<QDateEdit*>(w))
        return QVariant(de->date());
    // Gives the integer 1 or 0, whereas a radio button below gives a bool; callers that convert to
    // text get "1" and "true" respectively.
    if (QCheckBox* cb = qobject_cast<QCheckBox*>(w))
        return QVariant(cb->isChecked() ? 1 : 0);
    if (QRadioButton* rb = qobject_cast<QRadioButton*>(w))
        return QVariant(rb->isChecked());
    if (QComboBox* co = qobject_cast<QComboBox*>(w))
        return QVariant(co->currentText());
    // With no current row the result is a valid empty string, so the field counts as read.
    if (QListWidget* lw = qobject_cast<QListWidget*>(w))
        return QVariant(lw->currentItem() ? lw->currentItem()->text() : QString());
    return QVariant();
}

// A plain Qt widget that is no GVDataItem falls through unbound; its value still travels through
// setWidgetValue and getWidgetValue.
void GVFormManager::setWidgetDbField(QWidget* w, GVDbField* field)
{
    if (!w || !field)
        return;
    // Classes of other libraries first: they may derive from the framework's widgets.
    if (isA(w, "GVXAttrView") || isA(w, "GVXAttrManager"))
        bindAttributes(w, field);
    else if (isExactly(w, "GVXTextEditEx")) {
        if (GVXTextEdit* inner = callRet<GVXTextEdit*>(w, "getTextEdit", nullptr))
            inner->setDataField(field);
    } else if (isA(w, "GVXCustomForeignCombo") || isA(w, "GVXVatRate"))
        bind(w, field);
    else if (GVDataItem* item = gvDataItem(w))
        item->setDataField(field);
}

bool GVFormManager::isAttributeWidget(const QObject* w)
{
    return w && (isExactly(w, "GVXAttrView") || isExactly(w, "GVXAttrManager"));
}

void GVFormManager::saveAttributes(QObject* w, int id)
{
    if (!isAttributeWidget(w))
        return;
    // The id must be set before save, since binding left it at -1 and a new record gets its id
    // only when written.
    call(w, "setId", Q_ARG(int, id));
    call(w, "save");
}

int GVFormManager::getLastId(QString table)
{
    // The name becomes part of the SQL text, so only a plain identifier is accepted.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!ident.match(table).hasMatch())
        return -1;
    // A step of 0 reads the generator without advancing it: for ORDERS the text is SELECT
    // GEN_ID(ORDERS_gen, 0) FROM gv_meta_one. Other sessions may advance it at any moment, so the
    // number is not reserved for the caller.
    GVSqlQuery q(QStringLiteral("SELECT GEN_ID(") + table + QStringLiteral("_gen, 0) FROM gv_meta_one"));
    if (q.isActive() && q.next())
        return q.value(0).toInt();
    return -1;
}

void GVFormManager::fillFromRecord(const QSqlRecord* rec, const QHash<QString, QWidget*> map)
{
    if (!rec)
        return;
    // The hash has no fixed order, so widgets must not depend on being filled one after another. A
    // key the record lacks yields an invalid value, which empties a line edit, for example.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        setWidgetValue(it.value(), rec->value(it.key()));
}

void GVFormManager::addToolTip(QWidget* widget, const QString& text)
{
    if (widget)
        widget->setToolTip(text);
}

void GVFormManager::setIcon(QWidget* widget, const QString& ficon)
{
    if (!widget)
        return;
    // A file that cannot be loaded gives a null pixmap, and the widget's previous icon is then
    // replaced by an empty one.
    const QPixmap pm(ficon);
    if (QAbstractButton* b = qobject_cast<QAbstractButton*>(widget))
        b->setIcon(QIcon(pm));
    else
        widget->setWindowIcon(QIcon(pm));
}

void GVFormManager::setMaxLength(QWidget* widget, int max_length)
{
    // The cast also turns a null widget into null, so it is ignored like any other class. Text
    // already longer than the limit is cut by Qt.
    if (QLineEdit* l = qobject_cast<QLineEdit*>(widget))
        l->setMaxLength(max_length);
}

QDate GVFormManager::PopupCalendarGetDate(QWidget* widget)
{
    return PopupCalendarGetDate(widget, GVAppWindow::getSystemDate());
}

QDate GVFormManager::PopupCalendarGetDate(QWidget* widget, const QDate& day)
{
    // Takes the point just under the widget's left edge: a widget 24 pixels high at screen
    // position (100, 200) gives (100, 224). Without a widget the point is (0, 0).
    const QPoint pos = widget ? widget->mapToGlobal(QPoint(0, widget->height())) : QPoint();
    return PopupCalendar::getDate(widget, day, pos);
}
