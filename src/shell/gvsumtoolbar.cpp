#include "gvsumtoolbar.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvxdatatable.h"
#include "gvxlabel.h"
#include "gvxlineedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

GVSumToolBar::GVSumToolBar(QMap<QString, QStringList> sums, GVDbTable* table, GVFindWindow* fw, const char* name)
    : QToolBar(fw ? fw->getQtMainWindow() : nullptr)
    , m_sums(sums)
    , m_table(table)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    createDesign();
    m_findWindow = fw;
    if (QMainWindow* mw = fw ? fw->getQtMainWindow() : nullptr)
        mw->addToolBar(Qt::BottomToolBarArea, this);
}

GVSumToolBar::~GVSumToolBar() = default;

void GVSumToolBar::createDesign()
{
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        addWidget(new GVXLabel(it.value().at(0), this));
        auto* box = new GVXLineEdit(this);
        box->setObjectName(it.value().at(1));
        box->setAlignment(Qt::AlignRight);
        box->setReadOnly(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, QColor(255, 0, 0));
        box->setPalette(pal);
        addWidget(box);
    }
}

void GVSumToolBar::refreshSum()
{
    GVXDataTable* selector = m_findWindow ? m_findWindow->getSelector() : nullptr;
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QString field = it.value().at(1);
        auto* box = findChild<QLineEdit*>(field);
        if (!box)
            continue;
        box->setText(GVXDataTable::amountText(findSum(field, selector)));
    }
}

double GVSumToolBar::findSum(const QString& fieldName, GVXDataTable* selector)
{
    if (!m_table || !selector)
        return 0.0;
    int col = -1;
    bool found = false;
    for (int i = 0; i < m_table->fieldCount(); ++i) {
        GVDbField* f = m_table->getField(i);
        if (!f)
            continue;
        if (f->showFind() != 0 && !f->isHidden())
            ++col;
        if (f->fieldName() == fieldName) {
            found = true;
            break;
        }
    }
    if (!found || col < 0)
        return 0.0;
    double sum = 0.0;
    for (int r = 0; r < selector->numRows(); ++r) {
        QString text = selector->text(r, col);
        text.remove(QLatin1Char(' '));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        sum += text.toDouble();
    }
    return sum;
}
