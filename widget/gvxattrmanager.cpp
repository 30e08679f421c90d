/*
 * Places an attribute view beside a column of buttons and hands nearly all calls on to that view,
 * where the ids, table names, modes and ticks live. Its own share is small: the button handlers,
 * the visibility and enabling of the last three buttons, and the choice of edit mode when a value
 * is set. The constructor builds the view before anything else can be called, so the forwarding
 * methods use it without a test.
 */
#include "gvxattrmanager.h"

#include "gvwidgetregistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

struct GVXAttrManager::Private
{
    GVXAttrView* view = nullptr;
    // Only tick all, untick all and reset are kept, because they are hidden or disabled later; the
    // other buttons are reached through their signals alone.
    QPushButton* button8 = nullptr;
    QPushButton* button6 = nullptr;
    QPushButton* button7 = nullptr;
};

GVXAttrManager::GVXAttrManager(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("Widget1"));
    if (name)
        setObjectName(QString::fromLatin1(name));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("Form2Layout"));
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("layout4"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    d->view = new GVXAttrView(this, "gVXAttrView1");
    row->addWidget(d->view);
    auto* buttons = new QVBoxLayout();
    buttons->setObjectName(QStringLiteral("layout3"));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    row->addLayout(buttons);
    grid->addLayout(row, 0, 0);

    struct Button { const char* name; const char* icon; const char* tip; void (GVXAttrManager::*slot)(); };
    // The order of the rows is the order on screen. Rows 5, 6 and 7, counted from 0, are picked
    // out by position below, so a row inserted before them would shift those pointers to other
    // buttons.
    const Button table[] = {
        {"apushButton1", ":/gvattr/collapse.png", QT_TR_NOOP("Zwiń wszystko"), &GVXAttrManager::onButton1},
        {"apushButton1_2", ":/gvattr/expand.png", QT_TR_NOOP("Rozwiń wszystko"), &GVXAttrManager::onButton2},
        {"apushButton1_4", ":/gvattr/active.png", QT_TR_NOOP("Pokaż aktywne"), &GVXAttrManager::onButton3},
        {"apushButton1_5", ":/gvattr/inactive.png", QT_TR_NOOP("Pokaż nieaktywne"), &GVXAttrManager::onButton4},
        {"apushButton1_3", ":/gvattr/all.png", QT_TR_NOOP("Pokaż wszystkie"), &GVXAttrManager::onButton5},
        {"apushButton1_6", ":/gvattr/checkall.png", QT_TR_NOOP("Zaznacz wszystkie"), &GVXAttrManager::onButton6},
        {"apushButton1_7", ":/gvattr/uncheckall.png", QT_TR_NOOP("Odznacz wszystkie"), &GVXAttrManager::onButton7},
        {"apushButton1_8", ":/gvattr/reset.png", QT_TR_NOOP("Resetuj"), &GVXAttrManager::onButton8},
    };
    QList<QPushButton*> made;
    for (const Button& b : table) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setIcon(QIcon(QString::fromLatin1(b.icon)));
        // QT_TR_NOOP in the table only marks the text for translation; the translation itself
        // happens here.
        button->setToolTip(tr(b.tip));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, b.slot);
        made.append(button);
    }
    made.first()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Takes up the spare height, which keeps the buttons together at the top.
    buttons->addItem(new QSpacerItem(21, 41, QSizePolicy::Minimum, QSizePolicy::Expanding));
    d->button6 = made.at(5);
    d->button7 = made.at(6);
    d->button8 = made.at(7);
    // The larger value wins in each direction: a minimum hint of 640 by 300 gives 640 by 480.
    resize(QSize(600, 480).expandedTo(minimumSizeHint()));
}

GVXAttrManager::~GVXAttrManager() = default;

GVXAttrView* GVXAttrManager::view() const
{
    return d->view;
}

void GVXAttrManager::fill() { d->view->fill(); }
void GVXAttrManager::check() { d->view->check(); }
bool GVXAttrManager::save() { return d->view->save(); }
void GVXAttrManager::def() { d->view->def(); }
void GVXAttrManager::clear() { d->view->clear(); }
void GVXAttrManager::setId(int id) { d->view->setId(id); }
int GVXAttrManager::getId() const { return d->view->getId(); }
void GVXAttrManager::setUserId(int id) { d->view->setUserId(id); }
int GVXAttrManager::getUserId() const { return d->view->getUserId(); }
void GVXAttrManager::setDbField(GVDbField* field) { d->view->setDbField(field); }
void GVXAttrManager::openAll(bool open) { d->view->openAll(open); }
// Null stands for no particular item, so the view skips the unticking of single mode and only
// reports to the bound field.
void GVXAttrManager::valueChanged() { d->view->valueChanged(nullptr); }

void GVXAttrManager::getAttributes(QList<int>* list, GVXAttrView::AttributeType type)
{
    d->view->getAttributes(list, type);
}

// Overwrites what setButton6Visible and its siblings set before: switching edit mode off shows all
// three buttons again. The view merely stores the flag, and its items receive it at the end of the
// next check() or completed def().
void GVXAttrManager::setEditMode(bool on)
{
    d->button6->setVisible(!on);
    d->button7->setVisible(!on);
    d->button8->setVisible(!on);
    d->view->setEditMode(on);
}

QString GVXAttrManager::getAttrsTable() const { return d->view->getAttrsTable(); }
void GVXAttrManager::setAttrsTable(const QString& v) { d->view->setAttrsTable(v); }
void GVXAttrManager::resetAttrsTable() { d->view->resetAttrsTable(); }
QString GVXAttrManager::getAttrKindTable() const { return d->view->getAttrKindTable(); }
void GVXAttrManager::setAttrKindTable(const QString& v) { d->view->setAttrKindTable(v); }
void GVXAttrManager::resetAttrKindTable() { d->view->resetAttrKindTable(); }
QString GVXAttrManager::getAttrListTable() const { return d->view->getAttrListTable(); }
void GVXAttrManager::setAttrListTable(const QString& v) { d->view->setAttrListTable(v); }
void GVXAttrManager::resetAttrListTable() { d->view->resetAttrListTable(); }
QString GVXAttrManager::getAttrListField() const { return d->view->getAttrListField(); }
void GVXAttrManager::setAttrListField(const QString& v) { d->view->setAttrListField(v); }
void GVXAttrManager::resetAttrListField() { d->view->resetAttrListField(); }
QString GVXAttrManager::getDefaultAttrListTable() const { return d->view->getDefaultAttrListTable(); }
void GVXAttrManager::setDefaultAttrListTable(const QString& v) { d->view->setDefaultAttrListTable(v); }
void GVXAttrManager::resetDefaultAttrListTable() { d->view->resetDefaultAttrListTable(); }
bool GVXAttrManager::getSetupMode() const { return d->view->getSetupMode(); }

// In setup mode save() writes the user's defaults, and the button that would load the stored
// defaults over the current ticks is hidden.
void GVXAttrManager::setSetupMode(bool on)
{
    d->view->setSetupMode(on);
    setButton8Visible(!on);
}

void GVXAttrManager::resetSetupMode() { d->view->resetSetupMode(); }
bool GVXAttrManager::getSingleMode() const { return d->view->getSingleMode(); }
void GVXAttrManager::setSingleMode(bool on) { d->view->setSingleMode(on); }
void GVXAttrManager::resetSingleMode() { d->view->resetSingleMode(); }

// isHidden() is asked instead of isVisible(), which is false for a button as long as the form
// around it is not shown.
bool GVXAttrManager::getButton6Visible() const { return !d->button6->isHidden(); }
void GVXAttrManager::setButton6Visible(bool on) { d->button6->setVisible(on); }
void GVXAttrManager::resetButton6Visible() { setButton6Visible(true); }
bool GVXAttrManager::getButton7Visible() const { return !d->button7->isHidden(); }
void GVXAttrManager::setButton7Visible(bool on) { d->button7->setVisible(on); }
void GVXAttrManager::resetButton7Visible() { setButton7Visible(true); }
bool GVXAttrManager::getButton8Visible() const { return !d->button8->isHidden(); }
void GVXAttrManager::setButton8Visible(bool on) { d->button8->setVisible(on); }
void GVXAttrManager::resetButton8Visible() { setButton8Visible(true); }

// ---- buttons ----

void GVXAttrManager::onButton1()
{
    d->view->openAll(false);
}

void GVXAttrManager::onButton2()
{
    d->view->openAll(true);
}

// The filter looks at the ticks once, when the button is pressed. Hidden attributes still count as
// children, so openAll() also expands kinds whose attributes have all been filtered out.
void GVXAttrManager::onButton3()
{
    d->view->filter(GVXAttrView::FilterChecked);
    d->view->openAll(true);
}

void GVXAttrManager::onButton4()
{
    d->view->filter(GVXAttrView::FilterUnchecked);
    d->view->openAll(true);
}

void GVXAttrManager::onButton5()
{
    d->view->filter(GVXAttrView::FilterAll);
    d->view->openAll(true);
}

void GVXAttrManager::onButton6()
{
    d->view->checkAll(true);
}

void GVXAttrManager::onButton7()
{
    d->view->checkAll(false);
}

// The filter is lifted before the defaults are loaded, so attributes ticked by def() are not left
// hidden by an earlier filter.
void GVXAttrManager::onButton8()
{
    onButton2();
    onButton5();
    d->view->def();
}

// ---- data item ----

QVariant GVXAttrManager::dataValue() const
{
    return d->view->dataValue();
}

// check() has to come last: it reads the rows of the id and passes the edit mode on to the items.
// A value of 57 turns edit mode on; 0 or a null value, which toInt() makes 0, turns it off. A
// negative value runs into the view's fatal test for ids below 0.
void GVXAttrManager::setDataValue(const QVariant& value)
{
    setId(value.toInt());
    setEditMode(value.toInt() > 0);
    check();
}

void GVXAttrManager::setDataField(GVDbField* field)
{
    d->view->setDataField(field);
}

GVDbField* GVXAttrManager::dataField() const
{
    return d->view->dbField();
}

void GVXAttrManager::setDataReadOnly(bool readOnly)
{
    // Only the buttons that change ticks are disabled with the view; collapsing, expanding and
    // filtering change what is shown and stay usable.
    d->view->setDataReadOnly(readOnly);
    for (QPushButton* b : {d->button6, d->button7, d->button8})
        b->setEnabled(!readOnly);
}

bool GVXAttrManager::isDataReadOnly() const
{
    return d->view->isDataReadOnly();
}

GV_REGISTER_WIDGET(GVXAttrManager)
