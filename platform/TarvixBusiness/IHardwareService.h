#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

namespace TarvixBusiness {

// Fills the hardware-version record.
class IVersionSource
{
public:
    virtual ~IVersionSource() = default;
    virtual bool fillHardwareVersion(HardwareVersionRecord* record) = 0;
};

// Service 32: hands out the version source.
class IHardwareService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IHardwareService() override = default;

    virtual IVersionSource* versionSource() = 0;   // may be null; not owned
};

} // namespace TarvixBusiness
