#include "gvleaf.h"

GVLeaf::GVLeaf(const QString& unitName) : Node(unitName) {}
GVLeaf::GVLeaf(GVUnit* unit) : Node(unit) {}
GVLeaf::~GVLeaf() = default;

int GVLeaf::getParentConnection() const
{
    return 2;
}

void GVLeaf::addLeaves()
{
}

QString GVLeaf::separator() const
{
    return QString(QLatin1String(""));
}

GVDbField* GVLeaf::getField() const
{
    return m_field;
}

void GVLeaf::setField(GVDbField* f)
{
    if (!f)
        GV_FATAL("if (!f)");
    m_field = f;
}

GVDbField* GVLeaf::getComboValuesField() const
{
    return m_comboValuesField;
}

void GVLeaf::setComboValuesField(GVDbField* f)
{
    m_comboValuesField = f;
}
