#include "airwave.h"

#include <cstdio>
#include <cstdlib>

MessageShield::~MessageShield() = default;

AirWave::AirWave() = default;

AirWave::~AirWave()
{
    destruct();
}

void AirWave::record(const QString& name, MessageShield* message)
{
    MessageShield* old = m_registry.value(name, nullptr);
    if (old && old != message)
        delete old;
    m_registry.insert(name, message);
}

MessageShield* AirWave::getMessage(const QString& name)
{
    const auto it = m_registry.constFind(name);
    if (it != m_registry.constEnd())
        return it.value();
    qDebug("*** %s,%d : Invalid message %s", "airwave", __LINE__, qPrintable(name));
    if (m_haltOnError) {
        std::fflush(nullptr);
        std::exit(1);
    }
    return nullptr;
}

void AirWave::destruct()
{
    qDeleteAll(m_registry);
    m_registry.clear();
}
