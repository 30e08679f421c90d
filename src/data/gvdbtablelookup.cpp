/*
 * Forwards questions about units and find windows to one installed provider, so that the data code
 * need not know the classes behind them. Without a provider the answers are false, null, empty or
 * 0. The pointer is shared by the whole process and has no lock, so it should be set before other
 * threads ask.
 */
#include "gvdbtablelookup.h"

#include "gvsqlcursor.h"

namespace {
// Not deleted here: the provider has to stay alive until it is replaced or set to null.
GVDbTableLookup::Provider* g_provider = nullptr;
} // namespace

GVDbTableLookup::Provider::~Provider() = default;

void GVDbTableLookup::setProvider(Provider* provider)
{
    g_provider = provider;
}

GVDbTableLookup::Provider* GVDbTableLookup::provider()
{
    return g_provider;
}

bool GVDbTableLookup::exists(const QString& unitName)
{
    return g_provider && g_provider->exists(unitName);
}

GVDbTable* GVDbTableLookup::dbTable(const QString& unitName)
{
    return g_provider ? g_provider->dbTable(unitName) : nullptr;
}

QString GVDbTableLookup::tableName(const QString& unitName)
{
    return g_provider ? g_provider->tableName(unitName) : QString();
}

QString GVDbTableLookup::label(const QString& unitName)
{
    return g_provider ? g_provider->label(unitName) : QString();
}

GVRefCounter<GVSqlCursor> GVDbTableLookup::createSqlCursor(const QString& unitName)
{
    return g_provider ? g_provider->createSqlCursor(unitName) : GVRefCounter<GVSqlCursor>();
}

GVDbField* GVDbTableLookup::joinField(const QString& unitName)
{
    return g_provider ? g_provider->joinField(unitName) : nullptr;
}

bool GVDbTableLookup::pagingUnit(GVFindWindow* fw)
{
    return g_provider && g_provider->pagingUnit(fw);
}

int GVDbTableLookup::currentPage(GVFindWindow* fw)
{
    // Page 0 is the first page for getSelectQuery().
    return g_provider ? g_provider->currentPage(fw) : 0;
}
