/*
 * Declares the classes of one page library, whose pages enter the menu by being constructed. Each
 * class derives from a PlaceholderPage of itself, and that base's constructor finds the class in
 * the page table by name and registers its area, QML path and menu title. The connection and
 * language pages are written out because they add their own invokables and service pointers; the
 * others come from a macro and have just a constructor and a destructor. A new page therefore
 * needs a declaration here, a matching definition and a row in the page table.
 */
#pragma once

// Stand-in of the settings library: its sixty-eight pages. Two of them carry the objects the
// shell's QML uses: the connection page ("m_connect") and the language page ("_lanset").

#include <PageKit/PlaceholderPage.h>

#include <QStringList>

namespace TarvixBusiness {
// Forward declarations are enough because the classes below hold only pointers; code that calls
// through them must include the full interfaces.
class IConnection;
class ILanguage;
class IProject;
}

// Needs its own Q_OBJECT for the signal and the invokable; the placeholder macro does not add one.
class CConnectController : public PageKit::PlaceholderPage<CConnectController>
{
    Q_OBJECT

public:
    // The base has no default constructor, so the definition must hand it the class and library
    // names. The class name has to match the page table's spelling, or an error is logged and the
    // page gets no menu entry.
    explicit CConnectController(QObject *parent = nullptr);
    ~CConnectController() override;

    // True while the controller is connected.
    Q_INVOKABLE bool getConnectStatus();

signals:
    // 1 once the controller's project has been read after a connection.
    void sigReadProjectStatusChanged(int status);

private:
    TarvixBusiness::IConnection *m_connection = nullptr; // not owned
    TarvixBusiness::IProject *m_project = nullptr;       // not owned
};

// Its own Q_OBJECT lets QML call the two name functions; a class made by the macro exposes only
// what its bases declare.
class CLanguageSetProxy : public PageKit::PlaceholderPage<CLanguageSetProxy>
{
    Q_OBJECT

public:
    explicit CLanguageSetProxy(QObject *parent = nullptr);
    ~CLanguageSetProxy() override;

    // Display names of the installed languages, in the order of their codes.
    Q_INVOKABLE QStringList languageNameList();
    // Display name of the current language; empty without a language service.
    Q_INVOKABLE QString currentLanguageName();

private:
    TarvixBusiness::ILanguage *m_language = nullptr; // not owned
};

// The macro ignores its first argument here; the library name takes effect in
// PAGEKIT_PLACEHOLDER_IMPL, which turns it into text for the QML path. The generated classes have
// no Q_OBJECT of their own, so the class name travels to the base as a string.
PAGEKIT_PLACEHOLDER(Confira, CCommunicationProxy)
PAGEKIT_PLACEHOLDER(Confira, CSystemBackupAndLoading)
PAGEKIT_PLACEHOLDER(Confira, CTimeSetProxy)
PAGEKIT_PLACEHOLDER(Confira, CStartAndRelease)
PAGEKIT_PLACEHOLDER(Confira, CSafeDoorProxy)
PAGEKIT_PLACEHOLDER(Confira, CEmgTrigTypeProxy)
PAGEKIT_PLACEHOLDER(Confira, CTPPortTypeProxy)
PAGEKIT_PLACEHOLDER(Confira, CEmgStopTypeProxy)
PAGEKIT_PLACEHOLDER(Confira, CFlyShotIOProxy)
PAGEKIT_PLACEHOLDER(Confira, CArmOffsetProxyProxy)
PAGEKIT_PLACEHOLDER(Confira, CProgramMaxNumProxy)
PAGEKIT_PLACEHOLDER(Confira, CRmtRunLineResetProxy)
PAGEKIT_PLACEHOLDER(Confira, CRmtStopProxy)
PAGEKIT_PLACEHOLDER(Confira, CMaintenanceProxy)
PAGEKIT_PLACEHOLDER(Confira, CRobotSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CAbsoluteZeroPoint)
PAGEKIT_PLACEHOLDER(Confira, CWorkOriginProxy)
PAGEKIT_PLACEHOLDER(Confira, CHomeCalibrateParentProxy)
PAGEKIT_PLACEHOLDER(Confira, CZeroPointRepairProxy)
PAGEKIT_PLACEHOLDER(Confira, CToolSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CWobjSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CLoadSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CLoadIdentifyProxy)
PAGEKIT_PLACEHOLDER(Confira, CArmLoadSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CEnviromentParamProxy)
PAGEKIT_PLACEHOLDER(Confira, CAutoWarmUpMachineProxy)
PAGEKIT_PLACEHOLDER(Confira, CSetRobotInstallParaProxy)
PAGEKIT_PLACEHOLDER(Confira, CFieldBusSwitchProxy)
PAGEKIT_PLACEHOLDER(Confira, CAddressAssignProxy)
PAGEKIT_PLACEHOLDER(Confira, CIOMapProxy)
PAGEKIT_PLACEHOLDER(Confira, CCorvaneProxy)
PAGEKIT_PLACEHOLDER(Confira, CMechUnitProxy)
PAGEKIT_PLACEHOLDER(Confira, CProjectIndexConfigProxy)
PAGEKIT_PLACEHOLDER(Confira, CRPFileIndexConfigProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeIOActionProxy)
PAGEKIT_PLACEHOLDER(Confira, CTeachParamSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, COperationParamProxy)
PAGEKIT_PLACEHOLDER(Confira, CAxisParamSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CCrashDetectionProxy)
PAGEKIT_PLACEHOLDER(Confira, CSelfLearnVibrationProxy)
PAGEKIT_PLACEHOLDER(Confira, CVibraSuppressProxy)
PAGEKIT_PLACEHOLDER(Confira, CTorqueModelRectifyProxy)
PAGEKIT_PLACEHOLDER(Confira, CSoftMove)
PAGEKIT_PLACEHOLDER(Confira, CSetRecoveryThreshold)
PAGEKIT_PLACEHOLDER(Confira, CAxisLimitSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CInterferenceAreaProxy)
PAGEKIT_PLACEHOLDER(Confira, CNetDebugProxy)
PAGEKIT_PLACEHOLDER(Confira, CControllerDebugProxy)
PAGEKIT_PLACEHOLDER(Confira, CSystemDiagnoseProxy)
PAGEKIT_PLACEHOLDER(Confira, CComSwitchProxy)
PAGEKIT_PLACEHOLDER(Confira, CLogLevelSetProxy)
PAGEKIT_PLACEHOLDER(Confira, CGeneralMatchProxy)
PAGEKIT_PLACEHOLDER(Confira, CReleaseBrakeProxy)
PAGEKIT_PLACEHOLDER(Confira, CEMMCConfigProxy)
PAGEKIT_PLACEHOLDER(Confira, CShellProxy)
PAGEKIT_PLACEHOLDER(Confira, CTestProxy)
PAGEKIT_PLACEHOLDER(Confira, CServoCheckProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeAxisRangeProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeInterferenceAreaProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeAxisSpeedProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeCartesianSpeedProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeLowSpeedProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeIOSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeStopCatSettingProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeToolModeProxy)
PAGEKIT_PLACEHOLDER(Confira, CSafeCardInfoProxy)
