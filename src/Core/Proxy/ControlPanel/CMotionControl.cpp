/*
 * Serves the motion page: reads jog speed and mode from the monitor and step sizes from the jog
 * service, and writes all three through the jog service. Setters check the value first, then hand
 * the call to runAndWait and return the controller's answer. Changes reported by the monitor are
 * passed on to QML as signals. Without a controller the getters fall back to defaults and the
 * setters return false.
 */
#include "CMotionControl.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>

#include <QQmlContext>
#include <QQmlEngine>

#include <cmath>

CMotionControl::CMotionControl(QObject *parent)
    : GProxyBase(parent)
    , m_qml(QStringLiteral("qrc:/Qml/ControlPanel/MotionControl.qml"))
    , m_icon(QStringLiteral("qrc:/Resource/ControlPanel/motion_control.png"))
{
    engine()->rootContext()->setContextProperty(QStringLiteral("_motionControl"), this);
    m_controller = g_pContext->GetController();
    if (!m_controller)
        return;
    m_jog = TarvixBusiness::business<TarvixBusiness::IJogService>(m_controller, TarvixBusiness::Service_Jog);
    m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(m_controller, TarvixBusiness::Service_Monitor);
    // The jog service is already set at this point, so setters work without a monitor; only the
    // change signals are missing.
    if (!m_monitor)
        return;
    panel::registerPanelTypes();
    qRegisterMetaType<TarvixBusiness::MoveStepGrade>("TarvixBusiness::MoveStepGrade");
    // Speed is forwarded signal to signal, while the step grade goes through a slot that turns it
    // into an int.
    connect(m_monitor, &TarvixBusiness::IMonitor::speedChanged, this, &CMotionControl::speedChanged);
    connect(m_monitor, &TarvixBusiness::IMonitor::moveStepGradeChanged, this,
            &CMotionControl::moveStepGradeChangedSlot);
}

CMotionControl::~CMotionControl()
{
    m_controller = nullptr;
    m_jog = nullptr;
    m_monitor = nullptr;
}

// The result lies between 1 and 65535: a reported 0, or no monitor, gives 1.
int CMotionControl::getSpeed()
{
    if (!m_monitor)
        return 1;
    const int speed = m_monitor->jogSpeed() & 0xFFFF;
    return speed == 0 ? 1 : speed;
}

bool CMotionControl::setSpeed(int speed)
{
    // Refuses what does not fit 16 bits; a plain cast would turn 70000 into 4464.
    const auto value = panel::narrowed<uint16_t>(speed);
    if (!m_jog || !value)
        return false;
    TarvixBusiness::IJogService *jog = m_jog;
    const uint16_t v = *value;
    return runAndWait([jog, v] { return jog->setJogSpeed(v, 1); }, "Wait");
}

bool CMotionControl::checkSetSpeedStatus()
{
    return m_jog && m_jog->canChangeSpeed();
}

int CMotionControl::getMotionMode()
{
    return m_monitor ? (m_monitor->jogMode() & 0xFF) : 0;
}

bool CMotionControl::setMotionMode(int mode)
{
    // The mode goes out as one byte; a plain cast would turn 256 into mode 0.
    const auto value = panel::narrowed<uint8_t>(mode);
    if (!m_jog || !value)
        return false;
    TarvixBusiness::IJogService *jog = m_jog;
    const uint8_t v = *value;
    return runAndWait([jog, v] { return jog->setJogMode(v); }, "Wait");
}

QStringList CMotionControl::getMotionParam()
{
    // Shown without a jog service; the texts equal kMinStep, so they are valid input for
    // setMotionParam.
    QStringList texts{QStringLiteral("0.010"), QStringLiteral("0.010"), QStringLiteral("0.010")};
    if (!m_jog)
        return texts;
    // Zeroed first, so the texts are defined even if stepSizes leaves the array alone.
    double steps[3] = {0.0, 0.0, 0.0};
    m_jog->stepSizes(steps);
    for (int i = 0; i < 3; ++i)
        texts[i] = QString::number(steps[i], 'f', 3);
    return texts;
}

namespace {
// A refused step stands until steps are stored.
MessageKey stepSizesSaid() { return MessageKey("jogStepSizes"); }
} // namespace

// All or nothing: the three sizes are checked before any is sent, so one bad entry leaves the
// stored steps unchanged. Entries after the third are ignored.
bool CMotionControl::setMotionParam(QVariantList paramList)
{
    if (paramList.size() < 3)
        return false;
    double steps[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // The 1e-9 margin in the test below lets a limit pass despite floating-point rounding,
        // while 0.0099 is still refused.
        steps[i] = paramList.at(i).toDouble(&ok);
        // A text that is no number is refused here rather than sent as a step of 0; a
        // number outside the step range is refused here too, not only by the keypad.
        if (!ok || !std::isfinite(steps[i]) || steps[i] < kMinStep - 1e-9 || steps[i] > kMaxStep + 1e-9) {
            popWarningMessage(stepSizesSaid(), ToPrintInfo | ToTip, pendaraTr("步长须在0.010到10.000之间"));
            return false;
        }
    }
    if (!m_jog)
        return false;
    TarvixBusiness::IJogService *jog = m_jog;
    const double joint = steps[0], pos = steps[1], orient = steps[2];
    const bool stored = runAndWait([jog, joint, pos, orient] { return jog->setStepSizes(joint, pos, orient); }, "Wait");
    // The range warning and the store error share one key, so a successful store clears whichever
    // is showing.
    if (stored)
        withdrawMessages(stepSizesSaid());
    else
        popErrorMessage(stepSizesSaid(), ToPrintInfo | ToTip, pendaraTr("步长未保存：控制器未接受"));
    return stored;
}

// Reports the grade's low byte as the motion mode, the same width that getMotionMode returns.
void CMotionControl::moveStepGradeChangedSlot(TarvixBusiness::MoveStepGrade grade)
{
    emit motionModeChanged(int(grade) & 0xFF);
}
