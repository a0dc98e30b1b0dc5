/*
 * Delivers warm-up records to Qt receivers through one signal; a queued connection needs
 * registerMetaTypes() to have run first.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

namespace TarvixBusiness {

// Service 27: controller events.
class IRobotControllerEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IRobotControllerEvents() override = default;

signals:
    void warmUpMachineInfoChanged(TarvixBusiness::_WarmUpMachineInfo_ info);
};

} // namespace TarvixBusiness
