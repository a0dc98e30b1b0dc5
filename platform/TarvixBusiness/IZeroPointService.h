/*
 * Abstract query for the zero-point state, returned as a plain int without a change signal.
 */
#pragma once

#include <QObject>

namespace TarvixBusiness {

// Service 12.
class IZeroPointService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IZeroPointService() override = default;

    virtual int zeroPointState() = 0;   // 6 = zero-point mode
};

} // namespace TarvixBusiness
