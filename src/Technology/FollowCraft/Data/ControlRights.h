#pragma once

// The conveyor pages' one rights gate.  Every action that changes the controller (a parameter
// save, calibration, the camera's connect / disconnect / test / trigger, the one-to-many
// connect and save, the recount) asks `ControlRights::check` in C++, whatever the page has
// enabled; the page's buttons follow `ControlRights::granted`.

namespace FollowCraft {

class ControlRights
{
public:
    // The controller grants the pendant control: state 0x10002 set and, asked only then,
    // 0x100000 clear.  Nothing is shown.
    static bool granted();

    // Whether `action` may change the controller now: it is connected ("控制器未连接"), the
    // user mode is 3 or more and control is granted ("当前用户不包含此操作权限"; each shown on
    // the message bar and as a tip), and the controller's state allows the change (the model
    // library shows its own tip).  0 passes; -1 offline or no rights; -2 the state refuses.
    // The refusal is said about the operation running (OperationScope), whose next success
    // takes it away.
    static int check(const char *action);

    // check(action) == 0.
    static bool mayChange(const char *action) { return check(action) == 0; }
};

} // namespace FollowCraft
