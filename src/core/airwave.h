#ifndef AIRWAVE_H
#define AIRWAVE_H

#include "gvglobal.h"
#include <QMap>
#include <QString>

#include <memory>

// Content is left to the units that use the registry.
class GVAPPF_EXPORT MessageShield
{
public:
    virtual ~MessageShield();
};

// Registry handing out MessageShield objects by name; owns what is registered.
class GVAPPF_EXPORT AirWave
{
public:
    AirWave();
    ~AirWave();

    void record(const QString& name, MessageShield* message);
    MessageShield* getMessage(const QString& name);
    void setHaltOnError(bool halt);
    bool getHaltOnError() const;
    void destruct();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // AIRWAVE_H
