#include "gvappwindow.h"
#include "gvdataitem.h"
#include "gveditwindow.h"
#include "gvform.h"
#include "gvformmanager.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxattrmanager.h"
#include "gvxattrview.h"
#include "gvxattrviewcheckitem.h"
#include "gvxlabel.h"
#include "ledgerhost.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTextEdit>

using GVUnitTestHost::flush;

// Every record form the program ships, as its unit's edit window shows it: each data-aware widget
// the user can fill is filled with a valid value, the record is saved, opened again, and every
// widget shows what it was given. A widget shown but not stored comes back empty and fails, and a
// form that shows data-aware widgets of which none can be filled fails too: their bindings are lost.
class tst_FormRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void everyShownFieldIsStored_data();
    void everyShownFieldIsStored();

private:
    static QList<QWidget*> fillable(GVEditWindow* ew);
    static QStringList dataAware(GVEditWindow* ew, bool showing);
    static QVariant read(QWidget* w);
    static QString fill(QWidget* w);
    static QString boxes();

    GVAppWindow* m_app = nullptr;
};

namespace {
// Values that the units check: the rest take a text of their own.
QString checkedValue(const QString& widget)
{
    static const QHash<QString, QString> values = {
        {QStringLiteral("GV_CONTRACTOR:NO_1"), QStringLiteral("526-000-12-46")},
        {QStringLiteral("GV_MAIL_ACCOUNT:MAIL"), QStringLiteral("anna.nowak@example.com")},
        {QStringLiteral("GV_MAIL_ACCOUNT:HOST_NAME_SEND"), QStringLiteral("127.0.0.1:2525")},
        {QStringLiteral("GV_MAIL_ACCOUNT:HOST_NAME_RECEIVE"), QStringLiteral("127.0.0.1:1110")},
    };
    return values.value(widget);
}

int firstId(const QString& sql)
{
    const QVariant v = GVUnitTestHost::scalar(sql);
    return v.isValid() ? v.toInt() : -1;
}
} // namespace

void tst_FormRoundTrip::initTestCase()
{
    QString error;
    // The demo records give the pickers something to choose.
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error, true);
    QVERIFY2(m_app, qPrintable(error));
    m_app->getQtMainWindow()->show();
}

void tst_FormRoundTrip::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_FormRoundTrip::cleanup()
{
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    for (const QString& name : LedgerHost::listedUnits(QStringLiteral("units/crm.xml"))) {
        GVUnit* u = GVAppWindow::getUnit(name.toUpper());
        if (u && u->editWindow()) {
            GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
            u->editWindow()->closeNow();
        }
    }
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    flush();
}

void tst_FormRoundTrip::everyShownFieldIsStored_data()
{
    QTest::addColumn<QString>("unitName");
    for (const QString& name : LedgerHost::listedUnits(QStringLiteral("units/crm.xml"))) {
        GVUnit* unit = GVAppWindow::getUnit(name.toUpper());
        if (unit && unit->dbTable() && !unit->uiForm().isEmpty())
            QTest::newRow(qPrintable(unit->unitName())) << unit->unitName();
    }
}

// The widgets of the record's own form that hold a value of the record for the user to change:
// named by the form convention, data-aware, not read-only, not a label.
QList<QWidget*> tst_FormRoundTrip::fillable(GVEditWindow* ew)
{
    QList<QWidget*> out;
    const QList<GVForm*> forms = ew->getForms();
    QDialog* dialog = forms.isEmpty() ? nullptr : forms.first()->dialog();
    if (!dialog)
        return out;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char(':')) || qobject_cast<GVXLabel*>(w))
            continue;
        GVDataItem* item = gvDataItem(w);
        if (!item || item->isDataReadOnly())
            continue;
        out << w;
    }
    return out;
}

// The data-aware widgets of the record's own form that let the user change a value, bound or not,
// as "name (class)"; with showing, also those that only show one.
QStringList tst_FormRoundTrip::dataAware(GVEditWindow* ew, bool showing)
{
    QStringList out;
    const QList<GVForm*> forms = ew->getForms();
    QDialog* dialog = forms.isEmpty() ? nullptr : forms.first()->dialog();
    if (!dialog)
        return out;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        GVDataItem* item = gvDataItem(w);
        if (item && (showing || (!item->isDataReadOnly() && !qobject_cast<GVXLabel*>(w))))
            out << QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
    }
    return out;
}

// What the widget holds: its value through the form manager, or the ticked attributes.
QVariant tst_FormRoundTrip::read(QWidget* w)
{
    if (auto* attrs = qobject_cast<GVXAttrManager*>(w)) {
        QList<int> ticked;
        attrs->getAttributes(&ticked, GVXAttrView::AttrChecked);
        std::sort(ticked.begin(), ticked.end());
        QVariantList out;
        for (int id : ticked)
            out << id;
        return out;
    }
    const QVariant v = GVFormManager::getWidgetValue(w);
    return v.typeId() == QMetaType::QString ? QVariant(v.toString()) : v;
}

// Gives the widget a valid value of its kind; the empty text when it took one, else what failed.
QString tst_FormRoundTrip::fill(QWidget* w)
{
    static int serial = 0;
    ++serial;
    const QString name = w->objectName();
    if (auto* attrs = qobject_cast<GVXAttrManager*>(w)) {
        const auto items = attrs->view()->attrItems();
        if (items.isEmpty())
            return QStringLiteral("no attribute to tick");
        items.first()->setOn(true);
        return QString();
    }
    const QString cls = QLatin1String(w->metaObject()->className());
    QVariant value;
    if (!checkedValue(name).isEmpty())
        value = checkedValue(name);
    else if (cls == QLatin1String("GVXFind"))
        value = firstId(QStringLiteral("SELECT MAX(ID) FROM %1").arg(w->property("tblName").toString()));
    else if (cls == QLatin1String("GVXContractor"))
        value = firstId(QStringLiteral("SELECT MAX(ID) FROM GV_CONTRACTOR"));
    else if (cls == QLatin1String("GVXDictionaryField"))
        value = GVUnitTestHost::scalar(
            QStringLiteral("SELECT MAX(V.DICTIONARY_VALUE) FROM GV_META_DICTIONARY_VALUE V JOIN GV_META_DICTIONARY M "
                           "ON M.ID = V.ID_META_DICTIONARY WHERE M.DICTIONARY_NAME = '%1'")
                .arg(w->property("dictName").toString()));
    else if (qobject_cast<QLineEdit*>(w))
        value = name.section(QLatin1Char(':'), 1).left(6) + QStringLiteral(" %1").arg(serial);
    else if (qobject_cast<QTextEdit*>(w))
        value = QStringLiteral("Treść %1\ndrugi wiersz").arg(serial);
    else if (qobject_cast<QCheckBox*>(w))
        value = 1;
    else if (qobject_cast<QSpinBox*>(w))
        value = 7;
    else if (qobject_cast<QTimeEdit*>(w))
        value = QStringLiteral("13:45:30");
    else if (qobject_cast<QDateEdit*>(w) || w->inherits("GVXDateEdit"))
        value = QDate(2024, 5, 17);
    else
        return QStringLiteral("no value known for ") + cls;
    if (!value.isValid() || value.toString().isEmpty() || value.toString() == QLatin1String("-1"))
        return QStringLiteral("nothing to choose");
    GVFormManager::setWidgetValue(w, value);
    const QVariant now = read(w);
    if (!now.isValid() || now.toString().isEmpty() || now.toString() == QLatin1String("-1"))
        return QStringLiteral("did not take ") + value.toString();
    return QString();
}

QString tst_FormRoundTrip::boxes()
{
    QStringList out;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        out << r.caption + QStringLiteral(": ") + r.text;
    return out.join(QStringLiteral(" | "));
}

void tst_FormRoundTrip::everyShownFieldIsStored()
{
    QFETCH(QString, unitName);
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    QVERIFY(unit);
    unit->showEditWindow(nullptr, -1);
    QPointer<GVEditWindow> ew = unit->editWindow();
    QVERIFY(ew);
    const QList<QWidget*> widgets = fillable(ew);
    if (widgets.isEmpty()) {
        const QStringList unbound = dataAware(ew, false);
        QVERIFY2(unbound.isEmpty(), qPrintable(QStringLiteral("data-aware widgets, none bound to fill: ")
                                               + unbound.join(QStringLiteral(", "))));
        // A record the user only reads (a log): its form shows values and takes none.
        if (!dataAware(ew, true).isEmpty())
            QSKIP("the form only shows the record");
        QSKIP("the form shows no data-aware widget");
    }
    QMap<QString, QVariant> given;
    for (QWidget* w : widgets) {
        const QString failed = fill(w);
        QVERIFY2(failed.isEmpty(), qPrintable(w->objectName() + QStringLiteral(": ") + failed));
        given.insert(w->objectName(), read(w));
    }
    QVERIFY2(ew->saveObject(), qPrintable(boxes()));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(boxes()));
    const int id = ew->currentId();
    QVERIFY(id > 0);
    if (ew && !ew->getClosed())
        ew->closeNow();
    flush();
    QVERIFY(!unit->editWindow());

    unit->showEditWindow(nullptr, id);
    ew = unit->editWindow();
    QVERIFY(ew);
    QStringList lost;
    for (QWidget* w : fillable(ew)) {
        const QVariant back = read(w);
        if (back != given.value(w->objectName()))
            lost << QStringLiteral("%1: gave %2, shows %3")
                        .arg(w->objectName(), given.value(w->objectName()).toString(), back.toString());
        given.remove(w->objectName());
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
    QVERIFY2(given.isEmpty(), qPrintable(QStringList(given.keys()).join(QStringLiteral(", "))));
}

GV_TEST_MAIN(tst_FormRoundTrip)
#include "tst_formroundtrip.moc"
