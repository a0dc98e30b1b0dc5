/*
 * Abstract interface for reading the independent axes' configuration and active flags and for
 * resetting chosen axes.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 18: independent axes.
class IIndAxisService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IIndAxisService() override = default;

    virtual int configAvailable() = 0;                       // 0 = available
    virtual int readConfig(IndAxisConfig* config, IndAxisData* data) = 0;
    virtual int activeFlags(uint8_t* flags, int count) = 0;  // 0 = filled
    // The pointer carries no length, unlike activeFlags with its count, so the caller must supply
    // the full array.
    virtual int resetAxes(const uint8_t* request) = 0;       // 14 bytes, 1 = reset
};

} // namespace TarvixBusiness
