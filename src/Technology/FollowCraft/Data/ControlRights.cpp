#include "ControlRights.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>

namespace FollowCraft {

bool mayChangeController()
{
    constexpr int MsgAll = ToPrintInfo | ToTip;
    if (!Technology::Device_IsOnline()) {
        popWarningMessage(MsgAll, "{}", pendaraTr("控制器未连接").toStdString());
        return false;
    }
    const bool granted = Technology::StatusCheck(0x10002, false) && !Technology::StatusCheck(0x100000, false);
    if (Technology::User_GetCurrentMode() < 3 || !granted) {
        popWarningMessage(MsgAll, "{}", pendaraTr("当前用户不包含此操作权限").toStdString());
        return false;
    }
    return true;
}

} // namespace FollowCraft
