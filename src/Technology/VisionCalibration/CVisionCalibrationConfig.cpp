// The page object's configuration and camera invokables: QML values to and from the
// calibration functions, the list-size checks, and which calls wait for a worker.

#include "CVisionCalibration.h"
#include "Data/VisionCalibFile.h"
#include "OwnWait.h"

#include <CancellableTransfer.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>
#include <Techora/Technology.h>
#include <TarvixUtil/StringUtil.h>

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <optional>

namespace VisionCalibration {

namespace {

QString num(double v) { return QString::number(v, 'f', 3); }

template<size_t N>
QVariantList toStrings(const std::array<double, N>& values)
{
    QVariantList out;
    for (double v : values)
        out << num(v);
    return out;
}

constexpr int MsgBarAndLog = ToPrintInfo | ToLog;

// A value from QML that is stored as a number.  NaN, an infinity, or a text that does not
// read as a finite number would reach the controller's file as null or garbage: refused,
// with the field named on the message bar.
bool finiteValue(const QVariant& v, const QString& field, double& out)
{
    bool ok = false;
    out = v.toDouble(&ok);
    if (ok && std::isfinite(out))
        return true;
    OperationScope::fail(MsgBarAndLog, pendaraTr("{}的数值无效，未保存：{}"), field.toStdString(),
                         v.toString().toStdString());
    return false;
}

bool wholeValue(const QVariant& v, const QString& field, int& out)
{
    double d = 0.0;
    if (!finiteValue(v, field, d))
        return false;
    if (d < double(INT_MIN) || d > double(INT_MAX)) {
        OperationScope::fail(MsgBarAndLog, pendaraTr("{}的数值无效，未保存：{}"), field.toStdString(),
                             v.toString().toStdString());
        return false;
    }
    out = v.toInt();
    return true;
}

// A QML list of exactly N numbers; false (nothing converted) for another length.  A value
// that is not a finite number refuses the whole list (true, with `finite` false), naming
// the field through fieldName(i).
template<size_t N, class Name>
bool fromList(const QVariantList& list, std::array<double, N>& out, bool& finite, Name fieldName)
{
    finite = true;
    if (size_t(list.size()) != N)
        return false;
    for (size_t i = 0; i < N && finite; ++i)
        finite = finiteValue(list[int(i)], fieldName(int(i)), out[i]);
    return true;
}

QString jointField(const char* point, int no, int joint)
{
    return pendaraTr(point) + QString::number(no + 1) + QStringLiteral(" J") + QString::number(joint + 1);
}

// Texts held as std::string are UTF-8 (the pendant's locale), whatever the process locale.
QString local(const std::string& s) { return QString::fromStdString(s); }

} // namespace

int CVisionCalibration::readAllCalibConfig()
{
    using State = CVisionCalibrationFunc::CfgState;
    if (!Technology::Device_IsOnline()) {
        // Nothing read: what memory holds is no longer known to be the controller's copy
        // (its file may change while the link is down), so it is read again before a save.
        m_func.setCfgState(State::NotRead);
        return 0;
    }
    // The question goes over the network, like the download: off the GUI thread.  A task that
    // threw gives no answer: unknown.
    using Answer = std::optional<CVisionCalibrationFunc::ControllerFile>;
    switch (runAndWait([this]() -> Answer { return m_func.calibCfgFileOnController(); })
                .value_or(CVisionCalibrationFunc::ControllerFile::Unknown)) {
    case CVisionCalibrationFunc::ControllerFile::Absent:
        // Memory read from a file that another party removed since would bring its entries
        // back with the next save: it starts from the defaults, as the controller does.
        // Memory that never came from a file (nothing was read yet) stays as it is.
        if (m_func.cfgState() == State::ReadFromController || m_func.controllerFile())
            m_func.resetCalibCfg();
        m_func.setControllerFile(std::nullopt);
        m_func.setCfgState(Technology::Device_IsOnline() ? State::ControllerHasNoFile : State::NotRead);
        return 0;
    case CVisionCalibrationFunc::ControllerFile::Unknown:
        m_func.setCfgState(State::NotRead);
        return -1;
    case CVisionCalibrationFunc::ControllerFile::Present:
        break;
    }
    // The operator may end the download from the waiting indicator.
    const std::function<bool()> ownStop = m_func.transferStopCheck();
    int rt = 0;
    {
        const CancellableTransfer transfer(ownStop);
        m_func.setTransferStopCheck(transfer.stopCheck());
        rt = runAndWait([this] { return m_func.downloadCalibCfgFile(); });
        m_func.setTransferStopCheck(ownStop);
    }
    if (rt == 0)
        rt = m_func.readCalibCfgFile();
    // A link that went while the file came may bring another file back: not read.
    if (rt == 0 && !Technology::Device_IsOnline())
        rt = -1;
    m_func.setCfgState(rt == 0 ? State::ReadFromController : State::NotRead);
    if (rt == 0)
        withdrawMessages(VisionCalibMessages::read());
    return rt;
}

int CVisionCalibration::writeAllCalibConfig()
{
    if (!Technology::Device_IsOnline()) {
        popErrorMessage(VisionCalibMessages::save(), ToPrintInfo | ToLog | ToTip, pendaraTr("控制器未连接，视觉标定数据未下发"));
        return -1;
    }
    // Memory that does not hold the controller's copy would overwrite all sixteen entries
    // on the controller with what was never loaded.
    if (m_func.cfgState() == CVisionCalibrationFunc::CfgState::NotRead) {
        popErrorMessage(VisionCalibMessages::save(), ToPrintInfo | ToLog | ToTip,
                        pendaraTr("未能读取控制器上的视觉标定配置文件，标定数据未下发"));
        return -3;
    }
    // Written and sent on a worker, with the controller's version and robot name asked
    // there: the panel does not wait on the network.  The check that the controller still
    // holds the file read goes with the upload.
    const VisionCalibConfig cfg = m_func.configCopy();
    const ControllerFileSnapshot read = m_func.controllerFile();
    using Sent = CVisionCalibrationFunc::Sent;
    // The operator may end the upload from the waiting indicator.
    const std::function<bool()> ownStop = m_func.transferStopCheck();
    const CancellableTransfer transfer(ownStop);
    m_func.setTransferStopCheck(transfer.stopCheck());
    const Sent sent = runAndWait([this, cfg, read]() -> std::optional<Sent> { return m_func.sendCalibCfg(cfg, read); })
                          .value_or(Sent{});
    m_func.setTransferStopCheck(ownStop);
    // Ended by the operator: what the controller holds is read again before a save.
    if (sent.result != 0 && transfer.cancelled())
        m_func.setCfgState(CVisionCalibrationFunc::CfgState::NotRead);
    switch (sent.result) {
    case 0:
        m_func.config().ControllerSoftVersion = sent.cfg.ControllerSoftVersion;
        m_func.config().RobotName = sent.cfg.RobotName;
        m_func.setControllerFile(sent.bytes);
        m_func.setCfgState(CVisionCalibrationFunc::CfgState::ReadFromController);
        withdrawMessages(VisionCalibMessages::save());
        break;
    case CVisionCalibrationFunc::UploadFileChanged:
    case CVisionCalibrationFunc::UploadOutcomeUnknown:
    case CVisionCalibrationFunc::UploadOvertaken:
        // Memory is not (or may not be) what the controller holds: read again before a save.
        m_func.setCfgState(CVisionCalibrationFunc::CfgState::NotRead);
        break;
    default:
        break;
    }
    return sent.result;
}

int CVisionCalibration::connectCameraWithConfig()
{
    // The camera would run with settings its file does not hold.
    const int written = writeAllCalibConfig();
    if (written != 0) {
        popErrorMessage(VisionCalibMessages::cameraLink(m_func.curCoordNo()), ToPrintInfo | ToLog | ToTip,
                        pendaraTr("标定数据未下发到控制器，未连接相机"));
        return written;
    }
    return connectCamera();
}

int CVisionCalibration::getCalibCfgState()
{
    if (!Technology::Device_IsOnline())
        return 2;
    switch (m_func.cfgState()) {
    case CVisionCalibrationFunc::CfgState::ReadFromController: return 0;
    case CVisionCalibrationFunc::CfgState::ControllerHasNoFile: return 1;
    case CVisionCalibrationFunc::CfgState::NotRead: break;
    }
    return -1;
}

void CVisionCalibration::forgetControllerFile()
{
    m_func.setCfgState(CVisionCalibrationFunc::CfgState::NotRead);
}

void CVisionCalibration::setCurCoordNo(int coordNo) { m_func.setCurCoordNo(coordNo); }

int CVisionCalibration::getCurCoordNo() const { return m_func.curCoordNo(); }

QVariantList CVisionCalibration::getCameraInfo()
{
    const CameraInfo c = m_func.cameraInfo();
    return {local(TarvixUtil::convertBetween(c.Name, "UTF-8", "GB2312")), local(c.Ip), c.Port, c.TriggerType,
            local(c.TcpTrigger), c.TriggerIoId, c.TriggerIoEdge, local(c.TcpHead), local(c.TcpSeparator),
            local(c.TcpTerminator)};
}

void CVisionCalibration::setCameraInfo(const QVariantList& v)
{
    if (v.size() != getCameraInfoParamsCount()) {
        popErrorMessage(ToLog, pendaraTr("相机基础参数设置失败，数据个数超限"));
        return;
    }
    CameraInfo c;
    const OperationScope said(VisionCalibMessages::value("camera"));
    if (!wholeValue(v[2], pendaraTr("端口号"), c.Port) || !wholeValue(v[3], pendaraTr("相机触发方式"), c.TriggerType)
        || !wholeValue(v[5], pendaraTr("输出I/O号"), c.TriggerIoId)
        || !wholeValue(v[6], pendaraTr("触发沿"), c.TriggerIoEdge))
        return;
    withdrawMessages(said.key());
    c.Name = TarvixUtil::convertBetween(v[0].toString().toStdString(), "GB2312", "UTF-8");
    c.Ip = v[1].toString().toStdString();
    c.TcpTrigger = v[4].toString().toStdString();
    c.TcpHead = v[7].toString().toStdString();
    c.TcpSeparator = v[8].toString().toStdString();
    c.TcpTerminator = v[9].toString().toStdString();
    m_func.setCameraInfo(std::move(c));
}

QString CVisionCalibration::getCameraName()
{
    const QString name = QString::fromStdString(m_func.cameraNameUtf8());
    return name.isEmpty() ? QCoreApplication::translate("Pendara", "未定义") : name;
}

int CVisionCalibration::getCameraInstallMethod() { return m_func.getCameraInstallMethod(); }
void CVisionCalibration::setCameraInstallMethod(int method) { m_func.setCameraInstallMethod(method); }
QString CVisionCalibration::getCameraInstallDescription(int method)
{
    return local(m_func.getCameraInstallDescription(method));
}
int CVisionCalibration::getCalibMethod() { return m_func.getCalibMethod(); }
void CVisionCalibration::setCalibMethod(int method) { m_func.setCalibMethod(method); }
int CVisionCalibration::getWobjId() { return m_func.getWobjId(); }
void CVisionCalibration::setWobjId(int wobjId) { m_func.setWobjId(wobjId); }
int CVisionCalibration::getBasePointType() { return m_func.getBasePointType(); }
void CVisionCalibration::setBasePointType(int type) { m_func.setBasePointType(type); }

QVariantList CVisionCalibration::getBasePoint(int ptNo)
{
    JointPoint p{};
    m_func.getBasePoint(ptNo, p);
    return toStrings(p);
}

void CVisionCalibration::setBasePoint(int ptNo, const QVariantList& ptValues)
{
    JointPoint p{};
    const OperationScope said(VisionCalibMessages::value("basePoint", ptNo));
    bool finite = true;
    if (!fromList(ptValues, p, finite, [ptNo](int i) { return jointField("基准点", ptNo, i); })) {
        popErrorMessage(ToLog, pendaraTr("基准点设置失败，数据个数超限"));
        return;
    }
    if (finite) {
        m_func.setBasePoint(ptNo, p);
        withdrawMessages(said.key());
    }
}

bool CVisionCalibration::getAutoCameraPointState() { return m_func.getAutoCameraPointState(); }
void CVisionCalibration::setAutoCameraPointState(bool state) { m_func.setAutoCameraPointState(state); }

QVariantList CVisionCalibration::getCameraPos(int posNo)
{
    CameraPoint p{};
    m_func.getCameraPos(posNo, p);
    return toStrings(p);
}

void CVisionCalibration::setCameraPos(int posNo, const QVariantList& posValues)
{
    CameraPoint p{};
    const OperationScope said(VisionCalibMessages::value("cameraPoint", posNo));
    bool finite = true;
    const auto field = [posNo](int i) {
        return pendaraTr("相机示教点") + QString::number(posNo + 1) + QLatin1Char(' ')
            + pendaraTr(i == 0 ? "相机X" : "相机Y");
    };
    if (!fromList(posValues, p, finite, field)) {
        popErrorMessage(ToLog, pendaraTr("相机示教点设置失败，数据个数超限"));
        return;
    }
    if (finite) {
        m_func.setCameraPos(posNo, p);
        withdrawMessages(said.key());
    }
}

QVariantList CVisionCalibration::getRobotPos(int posNo)
{
    JointPoint p{};
    m_func.getRobotPos(posNo, p);
    return toStrings(p);
}

void CVisionCalibration::setRobotPos(int posNo, const QVariantList& posValues)
{
    JointPoint p{};
    const OperationScope said(VisionCalibMessages::value("robotPoint", posNo));
    bool finite = true;
    if (!fromList(posValues, p, finite, [posNo](int i) { return jointField("机器人示教点", posNo, i); })) {
        popErrorMessage(ToLog, pendaraTr("机器人示教点设置失败，数据个数超限"));
        return;
    }
    if (finite) {
        m_func.setRobotPos(posNo, p);
        withdrawMessages(said.key());
    }
}

double CVisionCalibration::getPosDistance() { return m_func.getPosDistance(); }
void CVisionCalibration::setPosDistance(double distance)
{
    double d = 0.0;
    const OperationScope said(VisionCalibMessages::value("distance"));
    if (finiteValue(distance, pendaraTr("点阵列间距"), d)) {
        m_func.setPosDistance(d);
        withdrawMessages(said.key());
    }
}

QVariantList CVisionCalibration::getNineCameraPos()
{
    QVariantList out;
    for (int i = 0; i < kCalibPointCount; ++i)
        out << QVariant(getCameraPos(i));
    return out;
}

QVariantList CVisionCalibration::getNineRobotPos()
{
    QVariantList out;
    for (int i = 0; i < kCalibPointCount; ++i)
        out << QVariant(getRobotPos(i));
    return out;
}

bool CVisionCalibration::isCameraConnected()
{
    if (!Technology::Device_IsOnline())
        return false;
    return runAndWait([this] { return m_func.cameraConnected(); });
}

int CVisionCalibration::connectCamera()
{
    if (!Technology::Device_IsOnline())
        return 0;
    return runAndWait([this] { return m_func.connectCameraTask(); });
}

int CVisionCalibration::disconnectCamera()
{
    if (!Technology::Device_IsOnline())
        return 0;
    return runAndWait([this] { return m_func.disconnectCameraTask(); });
}

QString CVisionCalibration::testCommunication()
{
    // Waits without the waiting text: the page shows the test's own result.
    return QString::fromStdString(waitWithoutText([this] { return m_func.testCommunicationTask(); }));
}

} // namespace VisionCalibration
