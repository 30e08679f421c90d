// GVForm's services for the settings window and the property window: values that come from the
// settings store or from a row of a property table instead of the form's own record.
#include "gvform.h"

#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvpropunit.h"
#include "gvpropwindow.h"
#include "gvsettings.h"
#include "gvsettingswindow.h"
#include "gvunit.h"
#include "gvxproptable.h"

#include <QApplication>
#include <QFont>
#include <QMainWindow>

namespace {
// Calls fn(field, widget) for every field of the table whose widget is on the form, in field order.
template <class Fn>
void forFieldWidgets(const GVForm* form, GVDbTable* table, Fn fn)
{
    for (int i = 0; table && i < table->fieldCount(); ++i) {
        GVDbField* f = table->getField(i);
        if (QWidget* w = f ? form->widgetOf(f) : nullptr)
            fn(f, w);
    }
}

GVDbTable* settingsTableOf(GVUnit* unit)
{
    return unit ? unit->settingsTable() : nullptr;
}
} // namespace

void GVForm::setSettingsWindow(GVSettingsWindow* window)
{
    if (window)
        connect(window, &GVSettingsWindow::onSaveObject, this, &GVForm::saveSettings, Qt::UniqueConnection);
}

void GVForm::loadSettings()
{
    forFieldWidgets(this, settingsTableOf(getUnit()), [this](GVDbField* f, QWidget* w) {
        setWidgetDbField(w, f);
        setWidgetValue(w, QVariant(GVSettings::readEntry(f->formFieldName(), QString())));
    });
}

void GVForm::saveSettings()
{
    forFieldWidgets(this, settingsTableOf(getUnit()), [](GVDbField* f, QWidget* w) {
        const QString text = getWidgetValue(w).toString();
        GVSettings::writeEntry(f->formFieldName(), text);
        if (f->formFieldName() == QLatin1String("SETTINGS:SYSTEM_FONT") && !text.isEmpty()) {
            QFont font;
            if (font.fromString(text))
                QApplication::setFont(font);
        }
    });
    GVSettings::sync();
}

void GVForm::setPropWindow(GVPropWindow* window)
{
    if (!window)
        return;
    // Only the row-writing signal is rewired: the window's other connections (its own answer to
    // save(), the window bookkeeping) stay.
    disconnect(window, &GVPropWindow::addToProp, nullptr, nullptr);
    connect(window, &GVPropWindow::addToProp, this, &GVForm::saveToProp);
}

namespace {
GVXPropTable* unitPropTable(GVUnit* unit)
{
    auto* pu = qobject_cast<GVPropUnit*>(unit);
    return pu ? pu->getProp() : nullptr;
}
} // namespace

void GVForm::fillPropWindow(GVPropWindow* window)
{
    GVUnit* unit = getUnit();
    GVXPropTable* table = unitPropTable(unit);
    GVDbTable* def = unit ? unit->dbTable() : nullptr;
    if (!window || !table || !def || !window->prop())
        return;
    const QStringList names = table->fields();
    const int row = window->id();
    forFieldWidgets(this, def, [&](GVDbField* f, QWidget* w) {
        setWidgetDbField(w, f);
        for (int c = 0; row >= 0 && c < names.size(); ++c)
            if (names.at(c) == f->sqlFieldName())
                setWidgetValue(w, QVariant(table->text(row, c)));
    });
}

void GVForm::saveToProp(GVPropWindow* window)
{
    if (!window)
        return;
    GVUnit* unit = getUnit();
    GVXPropTable* table = unitPropTable(unit);
    GVDbTable* def = unit ? unit->dbTable() : nullptr;
    if (table && def && window->prop()) {
        const QStringList names = window->prop()->fields();
        int row = window->id();
        if (row < 0) {
            table->addNewRow();
            row = table->numRows() - 1;
        }
        forFieldWidgets(this, def, [&](GVDbField* f, QWidget* w) {
            const QString text = getWidgetValue(w).toString();
            for (int c = 0; c < names.size(); ++c)
                if (names.at(c) == f->sqlFieldName())
                    table->setText(row, c, text);
        });
    }
    if (QMainWindow* mw = window->getQtMainWindow())
        mw->close();
}
