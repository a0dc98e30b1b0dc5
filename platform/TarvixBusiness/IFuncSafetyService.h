#pragma once

#include <QObject>

#include <cstdint>
#include <string>

namespace TarvixBusiness {

// Service 28: functional safety.
class IFuncSafetyService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IFuncSafetyService() override = default;

    virtual int funcSafetyState() = 0;          // 0 lets the entry show
    virtual int passwordNeeded() = 0;           // 0 = no password needed
    virtual int checkPassword(int32_t password) = 0;   // 0 = accepted
    // The password as the operator typed it: its digits, leading zeros included.
    virtual int checkPasswordText(const std::string& digits) = 0;   // 0 = accepted
};

} // namespace TarvixBusiness
