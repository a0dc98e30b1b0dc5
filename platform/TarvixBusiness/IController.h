#pragma once

// The controller interface: hands out the controller's services by number.  Each service
// is one fixed object for the life of the process, owned by the controller library; a
// number that is absent or unused gives null.  Safe to call from any thread.

#include <QObject>

namespace TarvixBusiness {

enum ServiceNumber : int {
    Service_Connection = 0,        // IConnection
    Service_Monitor = 1,           // IMonitor
    Service_ControlAuthority = 2,  // IControlAuthority
    Service_Control = 5,           // IControlService
    Service_Coordinate = 6,        // ICoordinateService
    Service_WarnInfo = 8,          // IWarnInfo
    Service_Jog = 10,              // IJogService
    Service_ZeroPoint = 12,        // IZeroPointService
    Service_Load = 13,             // ILoadService
    Service_Tool = 14,             // ITool
    Service_Wobj = 15,             // IWobj
    Service_MechUnit = 17,         // IMechUnitService
    Service_IndAxis = 18,          // IIndAxisService
    Service_Debuger = 22,          // IDebuger
    Service_Parse = 24,            // IParseService
    Service_ControllerEvents = 27, // IRobotControllerEvents
    Service_FuncSafety = 28,       // IFuncSafetyService
    Service_User = 30,             // IUser
    Service_Project = 31,          // IProject
    Service_Hardware = 32,         // IHardwareService
    Service_Last = 32,
};

// True for the numbers that name a service; every other number always gives null.
bool isServiceNumber(int number);

class IController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IController() override = default;

    // The service with that number, or null.  Not owned by the caller.
    virtual QObject* getBusiness(int number) = 0;
};

// Typed access: a wrong number gives null rather than an object of the wrong type.
template<class T>
T* business(IController* controller, int number)
{
    return controller ? qobject_cast<T*>(controller->getBusiness(number)) : nullptr;
}

} // namespace TarvixBusiness
