#pragma once

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 13: load selection; the change comes back as IMonitor::loadIdChanged.
class ILoadService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILoadService() override = default;

    virtual bool selectById(uint16_t id) = 0;
};

} // namespace TarvixBusiness
