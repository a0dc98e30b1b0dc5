#pragma once

#include <QObject>

#include <string>

namespace TarvixBusiness {

// Service 17: activation of a mechanical unit by name.
class IMechUnitService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IMechUnitService() override = default;

    virtual bool activateUnit(std::string name) = 0;
};

} // namespace TarvixBusiness
