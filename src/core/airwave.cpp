/*
 * Keeps message objects in a map by name and deletes them on replacement, in destruct() or with
 * the registry. Looking up an unknown name ends the process unless halting was switched off.
 */
#include "airwave.h"

#include <cstdio>
#include <cstdlib>

MessageShield::~MessageShield() = default;

struct AirWave::Private
{
    bool haltOnError = true;
    QMap<QString, MessageShield*> registry;
};

AirWave::AirWave() : d(std::make_unique<Private>()) {}

AirWave::~AirWave()
{
    destruct();
}

void AirWave::record(const QString& name, MessageShield* message)
{
    // Recording the same object again under its name must not delete it. An object may stand under
    // one name only, since destruct() deletes entry by entry.
    MessageShield* old = d->registry.value(name, nullptr);
    if (old && old != message)
        delete old;
    d->registry.insert(name, message);
}

MessageShield* AirWave::getMessage(const QString& name)
{
    const auto it = d->registry.constFind(name);
    if (it != d->registry.constEnd())
        return it.value();
    qDebug("*** %s,%d : Invalid message %s", "airwave", __LINE__, qPrintable(name));
    if (d->haltOnError) {
        std::fflush(nullptr);
        std::exit(1);
    }
    return nullptr;
}

void AirWave::destruct()
{
    qDeleteAll(d->registry);
    d->registry.clear();
}

void AirWave::setHaltOnError(bool halt) { d->haltOnError = halt; }
bool AirWave::getHaltOnError() const { return d->haltOnError; }
