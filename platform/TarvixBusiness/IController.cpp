/*
 * Decides from a fixed switch, with no controller object or state, whether a number names a
 * service.
 */
#include <TarvixBusiness/IController.h>

namespace TarvixBusiness {

bool isServiceNumber(int number)
{
    // The numbers have gaps, so a range check would not do: 6 returns true, 7 reaches default and
    // returns false. A new enumerator needs its own case here.
    switch (number) {
    case Service_Connection: case Service_Monitor: case Service_ControlAuthority:
    case Service_Control: case Service_Coordinate: case Service_WarnInfo: case Service_Jog:
    case Service_ZeroPoint: case Service_Load: case Service_Tool: case Service_Wobj:
    case Service_MechUnit: case Service_IndAxis: case Service_Debuger: case Service_Parse:
    case Service_ControllerEvents: case Service_FuncSafety: case Service_User:
    case Service_Project: case Service_Hardware:
        return true;
    default:
        return false;
    }
}

} // namespace TarvixBusiness
