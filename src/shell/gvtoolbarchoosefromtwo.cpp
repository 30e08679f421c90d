/*
 * Builds a condition that compares a column, chosen by its label in a combo box, with 1 or 2
 * according to the checked radio button. The constructor fills the widgets, restores the stored
 * choice, connects the signals and then builds the first condition. Later a picked column goes
 * straight to createFilter, while a pressed button passes through setProperButtonFilter first. The
 * base class keeps the result, and filter() returns it from there.
 */
#include "gvtoolbarchoosefromtwo.h"

#include "gvfindwindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QRadioButton>

namespace {
const QString SelectionKey = QStringLiteral(":CHOOSEFROMTWOSELECTION");
const QString ComboKey = QStringLiteral(":CHOOSEFROMTWO_COMBO");
}

struct GVToolBarChooseFromTwo::Private
{
    QPointer<GVFindWindow> fw;
    QComboBox* combo = nullptr;
    QRadioButton* one = nullptr;
    QRadioButton* two = nullptr;
    bool active = true;
    // Set at the end of the constructor; until then clearFilter does nothing.
    bool ready = false;
};

GVToolBarChooseFromTwo::GVToolBarChooseFromTwo(const QString& name, GVFindWindow* fw, const QStringList& labels,
                                               const QString& first, const QString& second, int initial, bool active,
                                               const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    d->fw = fw;
    d->active = active;
    d->combo = new QComboBox(this);
    d->combo->addItems(labels);
    addWidget(d->combo);
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("buttonGroup1"));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(1);
    d->one = new QRadioButton(first, box);
    d->one->setObjectName(QStringLiteral("btnOne"));
    d->two = new QRadioButton(second, box);
    d->two->setObjectName(QStringLiteral("btnTwo"));
    lay->addWidget(d->one);
    lay->addWidget(d->two);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    // The ids 0 and 1 are what idPressed sends to setProperButtonFilter; getSelectionNumber
    // reports the same buttons as 1 and 2.
    group->addButton(d->one, 0);
    group->addButton(d->two, 1);
    addWidget(box);
    (initial == 1 ? d->one : d->two)->setChecked(true);
    loadState();
    // activated comes only from a user's pick, not from setCurrentIndex, so a later call of
    // loadState needs a createFilter after it to bring the condition up to date.
    connect(d->combo, qOverload<int>(&QComboBox::activated), this, &GVToolBarChooseFromTwo::createFilter);
    connect(group, &QButtonGroup::idPressed, this, &GVToolBarChooseFromTwo::setProperButtonFilter);
    createFilter();
    d->ready = true;
}

GVToolBarChooseFromTwo::~GVToolBarChooseFromTwo() = default;

QComboBox* GVToolBarChooseFromTwo::columnCombo() const { return d->combo; }
QRadioButton* GVToolBarChooseFromTwo::firstButton() const { return d->one; }
QRadioButton* GVToolBarChooseFromTwo::secondButton() const { return d->two; }

QString GVToolBarChooseFromTwo::filter()
{
    return m_condition;
}

int GVToolBarChooseFromTwo::getSelectionNumber()
{
    if (d->one->isChecked())
        return 1;
    if (d->two->isChecked())
        return 2;
    return 0;
}

// idPressed arrives while the mouse button is still down, before Qt checks the radio button. It is
// therefore checked here; otherwise getSelectionNumber would still report the old choice.
void GVToolBarChooseFromTwo::setProperButtonFilter(int button)
{
    (button == 0 ? d->one : d->two)->setChecked(true);
    createFilter();
}

void GVToolBarChooseFromTwo::createFilter()
{
    if (!d->active) {
        conditionBuilt(neutralCondition(d->fw));
        return;
    }
    // With the second button checked and a label that maps to DOCS.KIND this gives (
    // UPPER(DOCS.KIND) = 2 ).
    conditionBuilt(QStringLiteral("( UPPER(") + columnReference(d->fw, d->combo->currentText())
                   + QStringLiteral(") = ") + QString::number(getSelectionNumber()) + QStringLiteral(" )"));
}

void GVToolBarChooseFromTwo::clearFilter()
{
    if (!d->ready)
        return;
    d->one->setChecked(true);
    createFilter();
}

void GVToolBarChooseFromTwo::saveState()
{
    writeState(d->fw, SelectionKey, QString::number(getSelectionNumber()));
    writeState(d->fw, ComboKey, d->combo->currentIndex());
}

void GVToolBarChooseFromTwo::loadState()
{
    if (!restoreStates())
        return;
    const QString selection = readState(d->fw, SelectionKey, QStringLiteral("1")).toString();
    if (selection == QLatin1String("1"))
        d->one->setChecked(true);
    else if (selection == QLatin1String("2"))
        d->two->setChecked(true);
    d->combo->setCurrentIndex(readState(d->fw, ComboKey, 0).toInt());
}
