/*
 * Abstract work-object selection: a call picks one by 16-bit id and a signal carries the current
 * id.
 */
#pragma once

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 15: work objects.
class IWobj : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IWobj() override = default;

    virtual bool selectById(uint16_t id) = 0;

signals:
    void currentIdChanged(unsigned short id);
};

} // namespace TarvixBusiness
