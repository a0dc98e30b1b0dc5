// The page object's configuration and camera invokables: QML values to and from the
// calibration functions, the list-size checks, and which calls wait for a worker.

#include "CVisionCalibration.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>
#include <Techora/Technology.h>
#include <TarvixUtil/StringUtil.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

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

// A QML list of exactly N numbers; false (nothing converted) for another length.
template<size_t N>
bool fromList(const QVariantList& list, std::array<double, N>& out)
{
    if (size_t(list.size()) != N)
        return false;
    for (size_t i = 0; i < N; ++i)
        out[i] = list[int(i)].toDouble();
    return true;
}

// Texts held as std::string are UTF-8 (the pendant's locale), whatever the process locale.
QString local(const std::string& s) { return QString::fromStdString(s); }

} // namespace

int CVisionCalibration::readAllCalibConfig()
{
    using State = CVisionCalibrationFunc::CfgState;
    if (!Technology::Device_IsOnline())
        return 0;
    switch (m_func.calibCfgFileOnController()) {
    case CVisionCalibrationFunc::ControllerFile::Absent:
        m_func.setCfgState(State::ControllerHasNoFile);
        return 0;
    case CVisionCalibrationFunc::ControllerFile::Unknown:
        m_func.setCfgState(State::NotRead);
        return -1;
    case CVisionCalibrationFunc::ControllerFile::Present:
        break;
    }
    int rt = runAndWait([this] { return m_func.downloadCalibCfgFile(); });
    if (rt == 0)
        rt = m_func.readCalibCfgFile();
    m_func.setCfgState(rt == 0 ? State::ReadFromController : State::NotRead);
    return rt;
}

int CVisionCalibration::writeAllCalibConfig()
{
    if (!Technology::Device_IsOnline())
        return 0;
    // Memory that does not hold the controller's copy would overwrite all sixteen entries
    // on the controller with what was never loaded.
    if (m_func.cfgState() == CVisionCalibrationFunc::CfgState::NotRead) {
        popErrorMessage(ToPrintInfo | ToLog | ToTip,
                        pendaraTr("未能读取控制器上的视觉标定配置文件，标定数据未下发"));
        return -3;
    }
    const int rt = m_func.writeCalibCfgFile();
    if (rt != 0)
        return rt;
    const int sent = runAndWait([this] { return m_func.uploadCalibCfgFile(); });
    if (sent == 0)
        m_func.setCfgState(CVisionCalibrationFunc::CfgState::ReadFromController);
    return sent;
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

void CVisionCalibration::setCurCoordNo(int coordNo) { m_func.setCurCoordNo(coordNo); }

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
    c.Name = TarvixUtil::convertBetween(v[0].toString().toStdString(), "GB2312", "UTF-8");
    c.Ip = v[1].toString().toStdString();
    c.Port = v[2].toInt();
    c.TriggerType = v[3].toInt();
    c.TcpTrigger = v[4].toString().toStdString();
    c.TriggerIoId = v[5].toInt();
    c.TriggerIoEdge = v[6].toInt();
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
    if (!fromList(ptValues, p)) {
        popErrorMessage(ToLog, pendaraTr("基准点设置失败，数据个数超限"));
        return;
    }
    m_func.setBasePoint(ptNo, p);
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
    if (!fromList(posValues, p)) {
        popErrorMessage(ToLog, pendaraTr("相机示教点设置失败，数据个数超限"));
        return;
    }
    m_func.setCameraPos(posNo, p);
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
    if (!fromList(posValues, p)) {
        popErrorMessage(ToLog, pendaraTr("机器人示教点设置失败，数据个数超限"));
        return;
    }
    m_func.setRobotPos(posNo, p);
}

double CVisionCalibration::getPosDistance() { return m_func.getPosDistance(); }
void CVisionCalibration::setPosDistance(double distance) { m_func.setPosDistance(distance); }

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
    QFutureWatcher<std::string> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                        [this] { return m_func.testCommunicationTask(); }));
    loop.exec(QEventLoop::AllEvents);
    return QString::fromStdString(watcher.result());
}

} // namespace VisionCalibration
