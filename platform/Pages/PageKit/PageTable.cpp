/*
 * Holds the fixed table that gives each placeholder page its menu area, group and title, and
 * offers two ways to read it. A page under construction asks for its own row by class name and
 * builds its menu entry from it, while the second function hands out the whole array in table
 * order. Groups and titles are source texts that the page translates in the "Pendara" context, so
 * a changed text also needs its translation entry changed. Nothing writes to the rows, and they
 * live as long as the program, so callers may keep the pointers and must not free them.
 */
#include "PageTable.h"

#include <cstring>
#include <iterator>

namespace PageKit {
namespace {

// Two titles are relied on by name elsewhere: "编程" (the home page's programming card) and
// "连接控制器" (the state bar). The group texts are the registry's sixteen home groups.
const PageEntry kPages[] = {
    {"CEditorProxy", "CoreArea", "", "编程"},
    {"CGlobalVar", "MonitorArea", "全局变量", "GlobalVar"},
    {"CMonitorIO", "MonitorArea", "IO监控", "MonitorIO"},
    {"CCommunicationStatus", "MonitorArea", "通信状态", "CommunicationStatus"},
    {"CMonitorServoStatus", "MonitorArea", "伺服状态", "MonitorServoStatus"},
    {"CMonitorCondition", "MonitorArea", "工况监控", "MonitorCondition"},
    {"CDocumentsManage", "MonitorArea", "文件管理", "DocumentsManage"},
    {"CConnectController", "SettingArea", "系统设置", "连接控制器"},
    {"CCommunicationProxy", "SettingArea", "系统设置", "Communication"},
    {"CSystemBackupAndLoading", "SettingArea", "系统设置", "SystemBackupAndLoading"},
    {"CTimeSetProxy", "SettingArea", "系统设置", "TimeSet"},
    {"CStartAndRelease", "SettingArea", "外设配置", "StartAndRelease"},
    {"CSafeDoorProxy", "SettingArea", "外设配置", "SafeDoor"},
    {"CEmgTrigTypeProxy", "SettingArea", "外设配置", "EmgTrigType"},
    {"CTPPortTypeProxy", "SettingArea", "外设配置", "TPPortType"},
    {"CEmgStopTypeProxy", "SettingArea", "外设配置", "EmgStopType"},
    {"CFlyShotIOProxy", "SettingArea", "外设配置", "FlyShotIO"},
    {"CArmOffsetProxyProxy", "SettingArea", "机器人设置", "ArmOffsetProxy"},
    {"CProgramMaxNumProxy", "SettingArea", "运动参数", "ProgramMaxNum"},
    {"CRmtRunLineResetProxy", "SettingArea", "外设配置", "RmtRunLineReset"},
    {"CRmtStopProxy", "SettingArea", "外设配置", "RmtStop"},
    {"CMaintenanceProxy", "SettingArea", "系统设置", "Maintenance"},
    {"CRobotSettingProxy", "SettingArea", "机器人设置", "RobotSetting"},
    {"CAbsoluteZeroPoint", "SettingArea", "零点设置", "AbsoluteZeroPoint"},
    {"CWorkOriginProxy", "SettingArea", "零点设置", "WorkOrigin"},
    {"CHomeCalibrateParentProxy", "SettingArea", "零点设置", "HomeCalibrateParent"},
    {"CZeroPointRepairProxy", "SettingArea", "零点设置", "ZeroPointRepair"},
    {"CToolSettingProxy", "SettingArea", "机器人设置", "ToolSetting"},
    {"CWobjSettingProxy", "SettingArea", "机器人设置", "WobjSetting"},
    {"CLoadSettingProxy", "SettingArea", "机器人设置", "LoadSetting"},
    {"CLoadIdentifyProxy", "SettingArea", "机器人设置", "LoadIdentify"},
    {"CArmLoadSettingProxy", "SettingArea", "机器人设置", "ArmLoadSetting"},
    {"CEnviromentParamProxy", "SettingArea", "安装参数", "EnviromentParam"},
    {"CAutoWarmUpMachineProxy", "SettingArea", "安装参数", "AutoWarmUpMachine"},
    {"CSetRobotInstallParaProxy", "SettingArea", "安装参数", "SetRobotInstallPara"},
    {"CFieldBusSwitchProxy", "SettingArea", "外设配置", "FieldBusSwitch"},
    {"CAddressAssignProxy", "SettingArea", "外设配置", "AddressAssign"},
    {"CIOMapProxy", "SettingArea", "外设配置", "IOMap"},
    {"CCorvaneProxy", "SettingArea", "外设配置", "Corvane"},
    {"CMechUnitProxy", "SettingArea", "机器人设置", "MechUnit"},
    {"CProjectIndexConfigProxy", "SettingArea", "运动参数", "ProjectIndexConfig"},
    {"CRPFileIndexConfigProxy", "SettingArea", "运动参数", "RPFileIndexConfig"},
    {"CSafeIOActionProxy", "SettingArea", "外设配置", "SafeIOAction"},
    {"CTeachParamSettingProxy", "SettingArea", "运动参数", "TeachParamSetting"},
    {"COperationParamProxy", "SettingArea", "运动参数", "OperationParam"},
    {"CAxisParamSettingProxy", "SettingArea", "运动参数", "AxisParamSetting"},
    {"CCrashDetectionProxy", "SettingArea", "运动参数", "CrashDetection"},
    {"CSelfLearnVibrationProxy", "SettingArea", "运动参数", "SelfLearnVibration"},
    {"CVibraSuppressProxy", "SettingArea", "运动参数", "VibraSuppress"},
    {"CTorqueModelRectifyProxy", "SettingArea", "运动参数", "TorqueModelRectify"},
    {"CSoftMove", "SettingArea", "运动参数", "SoftMove"},
    {"CSetRecoveryThreshold", "SettingArea", "运动参数", "SetRecoveryThreshold"},
    {"CLanguageSetProxy", "SettingArea", "系统设置", "LanguageSet"},
    {"CAxisLimitSettingProxy", "SettingArea", "工作空间", "AxisLimitSetting"},
    {"CInterferenceAreaProxy", "SettingArea", "工作空间", "InterferenceArea"},
    {"CNetDebugProxy", "SettingArea", "开发者调试", "NetDebug"},
    {"CControllerDebugProxy", "SettingArea", "开发者调试", "ControllerDebug"},
    {"CSystemDiagnoseProxy", "SettingArea", "调试", "SystemDiagnose"},
    {"CComSwitchProxy", "SettingArea", "系统设置", "ComSwitch"},
    {"CLogLevelSetProxy", "SettingArea", "系统设置", "LogLevelSet"},
    {"CGeneralMatchProxy", "SettingArea", "调试", "GeneralMatch"},
    {"CReleaseBrakeProxy", "SettingArea", "机器人设置", "ReleaseBrake"},
    {"CEMMCConfigProxy", "SettingArea", "系统设置", "EMMCConfig"},
    {"CShellProxy", "SettingArea", "系统设置", "Shell"},
    {"CTestProxy", "SettingArea", "调试", "Test"},
    {"CServoCheckProxy", "SettingArea", "调试", "ServoCheck"},
    {"CSafeAxisRangeProxy", "SettingArea", "功能安全", "SafeAxisRange"},
    {"CSafeInterferenceAreaProxy", "SettingArea", "功能安全", "SafeInterferenceArea"},
    {"CSafeAxisSpeedProxy", "SettingArea", "功能安全", "SafeAxisSpeed"},
    {"CSafeCartesianSpeedProxy", "SettingArea", "功能安全", "SafeCartesianSpeed"},
    {"CSafeLowSpeedProxy", "SettingArea", "功能安全", "SafeLowSpeed"},
    {"CSafeIOSettingProxy", "SettingArea", "功能安全", "SafeIOSetting"},
    {"CSafeStopCatSettingProxy", "SettingArea", "功能安全", "SafeStopCatSetting"},
    {"CSafeToolModeProxy", "SettingArea", "功能安全", "SafeToolMode"},
    {"CSafeCardInfoProxy", "SettingArea", "功能安全", "SafeCardInfo"},
};

} // namespace

// Finds a row by exact, case-sensitive class name; "CTimeSetProxy" matches but "TimeSet" does not,
// since titles are not searched. The name must not be null, because strcmp reads it unchecked.
const PageEntry *pageEntry(const char *className)
{
    // A linear scan from the top, so with two rows of the same class name the first would win and
    // the second would never be found. "CGlobalVar" is found at the second comparison.
    for (const PageEntry &entry : kPages) {
        // The text is compared, not the address: registerEntry passes a temporary Latin-1 copy of
        // the name, whose pointer never equals the one in the table.
        if (std::strcmp(entry.className, className) == 0)
            return &entry;
    }
    // Reached when no row matches. registerEntry takes null as the sign to log an error and
    // register nothing, so a page without a row still gets constructed but stays out of the menu.
    return nullptr;
}

// The array has no end marker, so a caller that wants to walk it needs the count as well as the
// returned pointer.
const PageEntry *pageEntries(int *count)
{
    // A null count is allowed and skipped. std::size takes the number from the array type, so a
    // new row is counted without any other change; this works only while kPages is a real array
    // and not a pointer.
    if (count)
        *count = int(std::size(kPages));
    // Points at the first row, CEditorProxy; valid indexes run from 0 to count - 1.
    return kPages;
}

} // namespace PageKit
