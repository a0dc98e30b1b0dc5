/*
 * Abstract tool service: callers select a tool or fetch its packed record by 16-bit number, and a
 * signal carries the current id.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 14: tools.
class ITool : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ITool() override = default;

    virtual bool selectById(uint16_t id) = 0;
    virtual bool toolRecord(uint16_t toolNo, ToolRecord* out) = 0;

signals:
    void currentIdChanged(unsigned short id);
};

} // namespace TarvixBusiness
