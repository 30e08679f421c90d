/*
 * Tree node that ends a branch: it adds no leaves and only carries pointers to two fields.
 */
#include "gvleaf.h"

struct GVLeaf::Private
{
    // Neither field is owned; destroying the leaf leaves both alive.
    GVDbField* field = nullptr;
    GVDbField* comboValuesField = nullptr;
};

GVLeaf::GVLeaf(const QString& unitName) : Node(unitName), d(std::make_unique<Private>()) {}
GVLeaf::GVLeaf(GVUnit* unit) : Node(unit), d(std::make_unique<Private>()) {}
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
    return d->field;
}

void GVLeaf::setField(GVDbField* f)
{
    if (!f)
        GV_FATAL("if (!f)");
    d->field = f;
}

GVDbField* GVLeaf::getComboValuesField() const
{
    return d->comboValuesField;
}

void GVLeaf::setComboValuesField(GVDbField* f)
{
    // Null is accepted here, unlike in setField, so the values field can be cleared.
    d->comboValuesField = f;
}
