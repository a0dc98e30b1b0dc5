#include <TarvixBusiness/Types.h>

#include <mutex>

namespace TarvixBusiness {

namespace {
// A queued call looks the type up by the name written in the signal or slot declaration,
// and the callers write both spellings.
template<class T>
void registerBoth(const char* qualified, const char* bare)
{
    qRegisterMetaType<T>(qualified);
    qRegisterMetaType<T>(bare);
}
} // namespace

void registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerBoth<ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus",
                                                 "ControllerConnectionStatus");
        registerBoth<PosFormat>("TarvixBusiness::PosFormat", "PosFormat");
        registerBoth<ToolWobjMatchStatus>("TarvixBusiness::ToolWobjMatchStatus",
                                          "ToolWobjMatchStatus");
        registerBoth<CoordType>("TarvixBusiness::CoordType", "CoordType");
        registerBoth<MoveStepGrade>("TarvixBusiness::MoveStepGrade", "MoveStepGrade");
        registerBoth<RunMode>("TarvixBusiness::RunMode", "RunMode");
        registerBoth<DebugMode>("TarvixBusiness::DebugMode", "DebugMode");
        registerBoth<CtrlAuthority>("TarvixBusiness::CtrlAuthority", "CtrlAuthority");
        registerBoth<_WarmUpMachineInfo_>("TarvixBusiness::_WarmUpMachineInfo_",
                                          "_WarmUpMachineInfo_");
        qRegisterMetaType<_WarmUpMachineInfo_>("TarvixBusiness::WarmUpMachineInfo");
        qRegisterMetaType<_WarmUpMachineInfo_>("WarmUpMachineInfo");
        // Texts and 16-bit numbers cross threads too; registering them here as well means a
        // receiver never loses a signal because its own registration came late or not at all.
        // By name only: the system may declare std::string itself.
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<int16u>("int16u");
        qRegisterMetaType<std::vector<std::string>>("std::vector<std::string>");
    });
}

} // namespace TarvixBusiness
