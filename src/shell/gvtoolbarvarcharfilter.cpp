#include "gvtoolbarvarcharfilter.h"

#include "gvfindwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
const QString TextKey = QStringLiteral(":VARCHARFILTER");
const QString ComboKey = QStringLiteral(":VARCHARFILTER_COMBO");
}

struct GVToolBarVarcharFilter::Private
{
    QPointer<GVFindWindow> fw;
    QComboBox* combo = nullptr;
    QLineEdit* text = nullptr;
    QString searched; // the text the condition was last built from
    bool ready = false;
};

GVToolBarVarcharFilter::GVToolBarVarcharFilter(const QString& name, GVFindWindow* fw, const QStringList& labels,
                                               const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    d->fw = fw;
    addWidget(new QLabel(tr("Znajdź: "), this));
    d->combo = new QComboBox(this);
    d->combo->addItems(labels.isEmpty() ? columnsOfType(fw, QStringLiteral("VARCHAR")) : labels);
    addWidget(d->combo);
    d->text = new QLineEdit(this);
    addWidget(d->text);
    loadState();
    connect(d->combo, qOverload<int>(&QComboBox::activated), this, &GVToolBarVarcharFilter::createFilter);
    followTyping(d->text, [this] { createFilter(); });
    createFilter();
    d->ready = true;
}

GVToolBarVarcharFilter::~GVToolBarVarcharFilter() = default;

QComboBox* GVToolBarVarcharFilter::columnCombo() const { return d->combo; }
QLineEdit* GVToolBarVarcharFilter::textEdit() const { return d->text; }

QString GVToolBarVarcharFilter::filter()
{
    settleTyping();
    return m_condition;
}

void GVToolBarVarcharFilter::createFilter()
{
    const QString text = d->text->text();
    if (!acceptTyped({text}, d->fw))
        return;
    d->searched = text;
    // Both sides upper-cased by the database, which knows the Polish letters. The typed text is
    // bound and matched as typed: its "%" and "_" are no wildcards.
    conditionBuilt(QStringLiteral("(UPPER(") + columnReference(d->fw, d->combo->currentText())
                       + QStringLiteral(") LIKE ") + textParameter() + QStringLiteral(" ESCAPE '\\')"),
                   {containsPattern(text)});
}

void GVToolBarVarcharFilter::clearFilter()
{
    if (!d->ready)
        return;
    // Emptying an empty edit sends no change signal, so rebuild here as well.
    const QSignalBlocker block(d->text);
    d->text->clear();
    createFilter();
}

void GVToolBarVarcharFilter::saveState()
{
    // A text that was refused would come back with the box, and with the list unfiltered: the
    // one the list was searched for is kept instead.
    const QString text = d->text->text();
    writeState(d->fw, TextKey, unsearchableReason(text).isEmpty() ? text : d->searched);
    writeState(d->fw, ComboKey, d->combo->currentIndex());
}

void GVToolBarVarcharFilter::loadState()
{
    if (!restoreStates())
        return;
    const QString text = readState(d->fw, TextKey, QString()).toString();
    if (unsearchableReason(text).isEmpty())
        d->text->setText(text);
    d->combo->setCurrentIndex(readState(d->fw, ComboKey, 0).toInt());
}
