/*
 * Answers whether the operator may change the controller now, asking for connection, user mode and
 * granted control, then controller state. The first refusal ends the questions, so the operator
 * gets one reason.
 */
#include "ControlRights.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>

namespace FollowCraft {

bool ControlRights::granted()
{
    return Technology::StatusCheck(0x10002, false) && !Technology::StatusCheck(0x100000, false);
}

int ControlRights::check(const char *action)
{
    constexpr int MsgAll = ToPrintInfo | ToTip;
    if (!Technology::Device_IsOnline()) {
        writeLog<spdlog::level::warn>("{} refused: controller not connected", action);
        OperationScope::warn(MsgAll, "{}", pendaraTr("控制器未连接").toStdString());
        return -1;
    }
    // Control is queried only from mode 3 up; both failures share one message and -1, and the log
    // line keeps the mode to tell them apart.
    const int mode = Technology::User_GetCurrentMode();
    if (mode < 3 || !granted()) {
        writeLog<spdlog::level::warn>("{} refused: user mode {}, control not granted or taken", action, mode);
        OperationScope::warn(MsgAll, "{}", pendaraTr("当前用户不包含此操作权限").toStdString());
        return -1;
    }
    // The model library tells the operator itself why the state refuses.
    if (!Technology::StatusCheck(0x10, true)) {
        writeLog<spdlog::level::warn>("{} refused: controller state", action);
        return -2;
    }
    return 0;
}

} // namespace FollowCraft
