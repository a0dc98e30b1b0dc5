/*
 * Connects the connection and language pages to the controller's services; the other pages are
 * placeholders made by a macro. Each of the two fetches its services through g_pContext in its
 * constructor, keeps the pointers and calls publish last. Their getters ask the service again on
 * each call and answer false or empty when it is missing. The connection page also turns a
 * successful connection into a project status signal.
 */
#include "ConfiraPages.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixUtil/StringUtil.h>

// Fetching the controller may start the controller library, so the application object must exist
// before this page is built.
CConnectController::CConnectController(QObject *parent)
    : PageKit::PlaceholderPage<CConnectController>("CConnectController", "Confira", parent)
{
    // May come back null; then no signal is connected and getConnectStatus stays false.
    m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(
        g_pContext->GetController(), TarvixBusiness::Service_Connection);
    m_project = g_pContext->GetProject();
    if (m_connection) {
        // Passing this as the context makes Qt drop the connection with the page, so the lambda
        // cannot run on a destroyed one. The project name is read when the signal arrives, so a
        // project opened after construction counts; with no active project nothing is emitted.
        connect(m_connection, &TarvixBusiness::IConnection::connnectSuccess, this, [this]() {
            if (m_project && !m_project->activeProjectName().empty())
                emit sigReadProjectStatusChanged(1);
        });
    }
    // Comes after the services are fetched and the signal is connected, so whoever reaches the
    // page by this name finds it complete.
    publish("m_connect");
}

CConnectController::~CConnectController() = default;

bool CConnectController::getConnectStatus()
{
    // Any status other than ConnStatus_Connected reads as false.
    return m_connection && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected;
}

CLanguageSetProxy::CLanguageSetProxy(QObject *parent)
    : PageKit::PlaceholderPage<CLanguageSetProxy>("CLanguageSetProxy", "Confira", parent)
{
    // Null is accepted here, since both getters test the pointer before using it.
    m_language = g_pContext->getLanguage();
    publish("_lanset");
}

CLanguageSetProxy::~CLanguageSetProxy() = default;

QStringList CLanguageSetProxy::languageNameList()
{
    QStringList names;
    // Readiness is asked here and not in the constructor: a page built before the languages are
    // loaded returns an empty list now and the full one on a later call.
    if (!m_language || !m_language->isReady())
        return names;
    TarvixBusiness::LanguageInfo info;
    m_language->getLanguageInfo(&info);
    for (const auto &entry : info.all)
        names << QString::fromStdString(TarvixUtil::wstringToString(entry.second.displayName));
    return names;
}

// An empty string means that the service is missing or not ready yet.
QString CLanguageSetProxy::currentLanguageName()
{
    if (!m_language || !m_language->isReady())
        return QString();
    TarvixBusiness::LanguageInfo info;
    m_language->getLanguageInfo(&info);
    // Converted in the same way as the entries of languageNameList, so equal display names give
    // equal strings and the current language can be found in that list.
    return QString::fromStdString(TarvixUtil::wstringToString(info.current.displayName));
}

// From here on each line passes the group Confira and a class name, the same two names that the
// constructors above give their base as strings.
PAGEKIT_PLACEHOLDER_IMPL(Confira, CCommunicationProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSystemBackupAndLoading)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CTimeSetProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CStartAndRelease)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeDoorProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CEmgTrigTypeProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CTPPortTypeProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CEmgStopTypeProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CFlyShotIOProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CArmOffsetProxyProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CProgramMaxNumProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CRmtRunLineResetProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CRmtStopProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CMaintenanceProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CRobotSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CAbsoluteZeroPoint)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CWorkOriginProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CHomeCalibrateParentProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CZeroPointRepairProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CToolSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CWobjSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CLoadSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CLoadIdentifyProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CArmLoadSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CEnviromentParamProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CAutoWarmUpMachineProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSetRobotInstallParaProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CFieldBusSwitchProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CAddressAssignProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CIOMapProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CCorvaneProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CMechUnitProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CProjectIndexConfigProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CRPFileIndexConfigProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeIOActionProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CTeachParamSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, COperationParamProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CAxisParamSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CCrashDetectionProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSelfLearnVibrationProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CVibraSuppressProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CTorqueModelRectifyProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSoftMove)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSetRecoveryThreshold)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CAxisLimitSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CInterferenceAreaProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CNetDebugProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CControllerDebugProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSystemDiagnoseProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CComSwitchProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CLogLevelSetProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CGeneralMatchProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CReleaseBrakeProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CEMMCConfigProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CShellProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CTestProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CServoCheckProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeAxisRangeProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeInterferenceAreaProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeAxisSpeedProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeCartesianSpeedProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeLowSpeedProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeIOSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeStopCatSettingProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeToolModeProxy)
PAGEKIT_PLACEHOLDER_IMPL(Confira, CSafeCardInfoProxy)
