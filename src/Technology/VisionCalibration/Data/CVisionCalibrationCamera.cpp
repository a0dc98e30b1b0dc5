// The camera side of the calibration functions: the controller's camera records, the output
// pulse, and the workers of connect, disconnect, the communication test and the acquisition
// of one camera point.

#include "CVisionCalibrationFunc.h"
#include "VisionCalibFile.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>
#include <TarvixUtil/StringUtil.h>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <thread>

namespace VisionCalibration {

namespace {
constexpr int MsgBarAndLog = ToPrintInfo | ToLog;
constexpr int MsgAll = ToPrintInfo | ToLog | ToTip;

int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

constexpr int kTriggerOutputCount = 64;   // the bits of the controller's output set

// The code passes through unchanged, so a caller can report and return in one statement. The text
// must hold a {} for the code. A zero says nothing, which lets a last step be wrapped without
// testing it first.
int reported(int rt, const char* text)
{
    if (rt != 0)
        OperationScope::fail(MsgBarAndLog, pendaraTr(text), rt);
    return rt;
}
} // namespace

bool CVisionCalibrationFunc::online() const { return Technology::Device_IsOnline(); }

// True when the full time went by, false as soon as a stop, a lost link or, with watchVisionFlag,
// a cleared calibrating flag is seen. The time is slept in slices of at most 20 ms, so 50 ms goes
// as 20, 20 and 10 with a check before each. The conditions are tested before the remaining time:
// a stop during the last slice still gives false, and a pause of 0 ms still checks once.
bool CVisionCalibrationFunc::pause(int ms, bool watchVisionFlag) const
{
    const int64_t end = nowMs() + ms;
    for (;;) {
        if (m_stopWait || !online() || (watchVisionFlag && !Technology::Motion_GetIsVisionCalibrating()))
            return false;
        const int64_t left = end - nowMs();
        if (left <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 20)));
    }
}

// --- records ----------------------------------------------------------------------------

int CVisionCalibrationFunc::writeCameraNames()
{
    // The names of all entries go out together, not only the current one's. They are copied under
    // the lock, which is released before the link call, so a slow controller does not hold up
    // other users of the configuration.
    std::array<std::string, kCoorCount> names;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = m_cfg.entries[i].Camera.Name;
    }
    return m_link.writeCameraNames(names);
}

int CVisionCalibrationFunc::writeCameraTcpParams() { return m_link.writeTcpParams(cameraInfo()); }
int CVisionCalibrationFunc::writeCameraTriggerParams() { return m_link.writeTriggerParams(cameraInfo()); }

// The three groups are written in turn and the first failure ends the sequence with its own
// message. Groups already written stay on the controller; nothing is rolled back.
int CVisionCalibrationFunc::writeCameraParams()
{
    int rt = writeCameraNames();
    if (rt != 0)
        return reported(rt, "相机名称写入控制器失败，返回值{}");
    rt = writeCameraTcpParams();
    if (rt != 0)
        return reported(rt, "相机TCP相关参数写入控制器失败，返回值{}");
    return reported(writeCameraTriggerParams(), "相机触发方式与I/O相关参数写入控制器失败，返回值{}");
}

int CVisionCalibrationFunc::sendCameraCmd(uint32_t subCode)
{
    // The current camera's trigger text goes along with whichever sub code is sent, so connect and
    // disconnect carry it too.
    return m_link.sendCameraCmd(subCode, cameraInfo().TcpTrigger);
}

int CVisionCalibrationFunc::requestCameraConnect()
{
    return reported(sendCameraCmd(CameraConnect), "连接相机失败，返回值{}");
}

int CVisionCalibrationFunc::requestCameraDisconnect()
{
    return reported(sendCameraCmd(CameraDisconnect), "断开相机连接失败，返回值{}");
}

int CVisionCalibrationFunc::notifyRecvCameraData()
{
    return reported(sendCameraCmd(CameraTakeInData), "通知控制器接受相机数据失败，返回值{}");
}

int CVisionCalibrationFunc::triggerCameraByTcp()
{
    return reported(sendCameraCmd(CameraSendTrigger), "向相机发送数据失败，返回值{}");
}

// On a failed read `connected` keeps the caller's value, so the caller must initialise it and test
// the return code.
int CVisionCalibrationFunc::readCameraConnectState(bool& connected)
{
    int32_t recv = 0, flag = 0;
    const int rt = m_link.readCameraState(recv, flag);
    if (rt != 0)
        return reported(rt, "读取相机连接状态失败，返回值{}");
    connected = flag != 0;
    writeLog<spdlog::level::debug>("camera connect state is {}", connected);
    return 0;
}

// `state` is changed only by a successful read. The polling loops start it at 1, so reads that
// keep failing look like data not yet taken in and end in the timeout branch.
int CVisionCalibrationFunc::readCameraDataRecvState(int& state)
{
    int32_t recv = 0, flag = 0;
    const int rt = m_link.readCameraState(recv, flag);
    if (rt != 0)
        return reported(rt, "读取接受相机数据状态失败，返回值{}");
    state = recv;
    return 0;
}

int CVisionCalibrationFunc::readCameraData(std::string& reply)
{
    // Cleared before the read, so that a reply from an earlier attempt cannot pass for a new one.
    // A failure is not reported here, because the callers poll and judge the code of the last
    // attempt.
    reply.clear();
    return m_link.readCameraReply(reply);
}

int CVisionCalibrationFunc::readIoState(uint64_t& w0, uint64_t& outputs)
{
    return m_link.readIoState(w0, outputs);
}

int CVisionCalibrationFunc::readIoForceState(uint64_t& a, uint64_t& b, uint64_t& forcedOn, uint64_t& forcedOff)
{
    std::array<uint64_t, 4> w{};
    const int rt = m_link.readIoForceState(w);
    // The four outputs are filled only on success; after a failure they must not be written back
    // to the controller.
    if (rt == 0) {
        a = w[0];
        b = w[1];
        forcedOn = w[2];
        forcedOff = w[3];
    }
    return rt;
}

int CVisionCalibrationFunc::writeIoForceState(uint64_t a, uint64_t b, uint64_t forcedOn, uint64_t forcedOff)
{
    return m_link.writeIoForceState({a, b, forcedOn, forcedOff});
}

// --- trigger ----------------------------------------------------------------------------

int CVisionCalibrationFunc::triggerCameraByIo(const CameraInfo& info)
{
    // The controller drives 64 outputs: another number, or an edge that is neither rising
    // nor falling, would pulse nothing and still report a trigger.
    if (info.TriggerIoId < 0 || info.TriggerIoId >= kTriggerOutputCount
        || (info.TriggerIoEdge != 0 && info.TriggerIoEdge != 1)) {
        OperationScope::fail(MsgAll, pendaraTr("相机触发输出口{}或触发沿无效，输出口应为0到63"), info.TriggerIoId);
        return AcquireRefused;
    }
    // The one is widened to 64 bits before the shift: outputs above 31, such as 40, would not fit
    // an int. The range check above keeps the shift below 64.
    const uint64_t bit = uint64_t(1) << info.TriggerIoId;
    uint64_t w0 = 0, outputs = 0;
    int rt = readIoState(w0, outputs);
    if (rt != 0)
        return reported(rt, "读取I/O状态失败，返回值{}");
    const bool high = (outputs & bit) != 0;
    uint64_t a = 0, b = 0, on = 0, off = 0;
    rt = readIoForceState(a, b, on, off);
    if (rt != 0)
        return reported(rt, "读取I/O强制状态失败，返回值{}");
    const bool wasOn = (on & bit) != 0, wasOff = (off & bit) != 0;

    // The pulse owns only its output's bit.  Each write takes the forced sets as the
    // controller holds them at that moment, so that a change another party (the I/O page,
    // another pendant) made meanwhile is kept, and the restore puts back only this bit.
    const auto setOwnBit = [&](bool forceOn, bool forceOff, const char* failText) {
        // The first two words are read only to be written back unchanged. With bit 0b0010 and a
        // forced-on set of 0b0101, forcing on gives 0b0111, and the same bit is cleared in the
        // forced-off set. Passing false twice removes the output from both sets.
        uint64_t a1 = 0, b1 = 0, on1 = 0, off1 = 0;
        int code = readIoForceState(a1, b1, on1, off1);
        if (code != 0)
            return reported(code, "读取I/O强制状态失败，返回值{}");
        on1 = forceOn ? (on1 | bit) : (on1 & ~bit);
        off1 = forceOff ? (off1 | bit) : (off1 & ~bit);
        code = writeIoForceState(a1, b1, on1, off1);
        // Without a text the write's code comes back silently; the restore uses this so that its
        // message does not follow that of an earlier failure.
        return failText ? reported(code, failText) : code;
    };
    const auto forceLow = [&] { return setOwnBit(false, true, "将I/O强制状态置为下降沿失败，返回值{}"); };
    const auto forceHigh = [&] { return setOwnBit(true, false, "将I/O强制状态置为上升沿失败，返回值{}"); };
    // Edge 0 is rising, 1 is falling. Rising with the output already high: force low, wait, force
    // high. Falling with the output low: force high, wait, force low. If the output is at the idle
    // level already, the first write is skipped and only the wait and the active level follow.
    const bool rising = info.TriggerIoEdge == 0;
    // An output already at the active level goes to the idle one first, so that the edge
    // really happens.
    if (high == rising)
        rt = rising ? forceLow() : forceHigh();
    bool going = true;
    if (rt == 0) {
        // Holds the idle level for one pulse length. A stop here leaves out the active edge, so
        // the camera is not triggered, but the restore below still runs.
        going = pause(m_timing.pulseMs);
        if (going)
            rt = rising ? forceHigh() : forceLow();
    }
    // Keeps the active level for the pulse length before the restore takes it away. The result is
    // not needed, since the restore follows either way.
    if (rt == 0 && going)
        pause(m_timing.pulseMs);
    // The output's own forcing goes back as it was read, after a failed write or a stop too.
    const int restored = setOwnBit(wasOn, wasOff, nullptr);
    if (rt == 0 && restored != 0)
        rt = reported(restored, "恢复I/O强制状态失败，返回值{}");
    // A pulse ended by a stop also returns 0 if the restore worked; the callers notice the stop at
    // their next pause, as the stop flag is still set.
    return rt;
}

// Type 0 pulses an output and type 1 sends the trigger text over TCP. With another type nothing is
// sent and 0 is returned, so the caller goes straight on to wait for the camera's data.
int CVisionCalibrationFunc::triggerCamera(const CameraInfo& info)
{
    if (info.TriggerType == 0)
        return triggerCameraByIo(info);
    if (info.TriggerType == 1)
        return triggerCameraByTcp();
    return 0;
}

// --- workers ----------------------------------------------------------------------------

bool CVisionCalibrationFunc::cameraConnected()
{
    if (!online())
        return false;
    bool connected = false;
    // A state that could not be read counts as not connected.
    return readCameraConnectState(connected) == 0 && connected;
}

int CVisionCalibrationFunc::connectCameraTask()
{
    const OperationScope said(VisionCalibMessages::cameraLink(m_curCoordNo));
    // The parameters go before the connect request, so that the controller connects with the
    // current record; if a write fails, no connect is requested.
    int rt = writeCameraParams();
    if (rt != 0)
        return rt;
    rt = requestCameraConnect();
    if (rt != 0)
        return rt;
    // A stop left over from an earlier operation would end the settle pause at once and the state
    // would be read too early.
    m_stopWait = false;
    pause(m_timing.settleMs);
    if (cameraConnected()) {
        popSuccessMessage(said.key(), MsgAll, pendaraTr("相机连接成功"));
        return 0;
    }
    int mode = 0, sub = 0;
    Technology::RCConfig_ReadCommunicationMode(mode, sub);
    if (mode != 0)
        OperationScope::fail(MsgAll, pendaraTr("相机连接失败，请确保机器人当前为客户端"));
    else
        OperationScope::fail(MsgAll, pendaraTr("相机连接失败"));
    // 0 tells that the parameters and the request went out. A camera that did not connect is told
    // by message only, so a caller that depends on the link has to ask for its state.
    return 0;
}

int CVisionCalibrationFunc::disconnectCameraTask()
{
    const OperationScope said(VisionCalibMessages::cameraLink(m_curCoordNo));
    const int rt = requestCameraDisconnect();
    if (rt != 0)
        return rt;
    m_stopWait = false;
    pause(m_timing.settleMs);
    if (cameraConnected())
        popWarningMessage(said.key(), MsgAll, pendaraTr("相机还在连接状态，请稍后尝试断开连接"));
    else
        popSuccessMessage(said.key(), MsgAll, pendaraTr("相机已断开连接"));
    return 0;
}

// Returns the line the page shows, such as "[12:30:05] " followed by the reply, or an empty string
// when the test was refused, failed or stopped.
std::string CVisionCalibrationFunc::testCommunicationTask()
{
    if (!online())
        return {};
    const OperationScope said(VisionCalibMessages::cameraTest(m_curCoordNo));
    m_stopWait = false;
    const CameraInfo info = cameraInfo();
    if (triggerCamera(info) != 0)
        return {};
    int state = 1;
    std::string reply;
    int readRt = 0;
    const int64_t start = nowMs();
    bool going = pause(m_timing.settleMs);
    // Each round asks the controller to take in data, reads whether it did, then reads the reply,
    // with a pause after each step. The limit is tested only between rounds, so a round already
    // begun may run past it.
    while (going && reply.empty() && nowMs() - start < m_timing.testLimitMs) {
        notifyRecvCameraData();
        going = pause(m_timing.pollMs);
        if (!going)
            break;
        readCameraDataRecvState(state);
        going = pause(m_timing.pollMs);
        if (!going)
            break;
        readRt = readCameraData(reply);
        going = pause(m_timing.pollMs);
    }
    // Tested before the timeouts, because a stopped test usually still has state 1 and would
    // otherwise be reported as one.
    if (m_stopWait)
        return {};
    if (state == 1) {
        OperationScope::fail(MsgAll, pendaraTr("通知控制器接受相机数据超时"));
        return {};
    }
    if (readRt != 0) {
        OperationScope::fail(MsgAll, pendaraTr("读取相机数据超时"));
        return {};
    }
    withdrawMessages(said.key());   // the page shows what the camera sent
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("[hh:mm:ss]"));
    const QString text = reply.empty() ? pendaraTr("控制器接受到的数据为空") : QString::fromStdString(reply);
    return (stamp + QLatin1Char(' ') + text).toStdString();
}

// Fetches one point in two polling phases: first until the controller has taken in the data, then
// until a reply can be read. A standalone call sets and clears the calibrating flag itself.
// Otherwise the caller must have set it beforehand, since the pauses here treat a cleared flag as
// a stop.
int CVisionCalibrationFunc::acquireCameraPoint(int posNo, bool standalone)
{
    // The cast covers both ends of the range: -1 becomes a very large unsigned number and is
    // refused just like 9.
    if (!online() || unsigned(posNo) > 8u)
        return AcquireRefused;
    const OperationScope said(VisionCalibMessages::cameraPoint(m_curCoordNo, posNo));
    const CameraInfo info = cameraInfo();
    // Exits after the flag was set go through here or through stop(), so that a standalone call
    // does not leave the flag on. Within a run the flag is left to the caller.
    const auto finish = [standalone](int rt) {
        if (standalone)
            Technology::Motion_SetIsVisionCalibrating(false);
        return rt;
    };
    // The link is tested first, because pause() gives the same false for a lost link and for a
    // stop. A lost link returns AcquireRefused, a stop AcquireStopped.
    const auto stop = [this, standalone] {
        if (!online()) {
            // The link went (a lost controller, the program ending): the camera's answer
            // can no longer come.
            popErrorMessage(MsgAll, pendaraTr("与控制器的连接已断开，相机坐标获取已终止"));
            return int(AcquireRefused);
        }
        if (standalone) {
            Technology::Motion_SetIsVisionCalibrating(false);
            popSuccessMessage(MsgAll, pendaraTr("相机坐标获取已终止"));
        } else {
            popSuccessMessage(MsgAll, pendaraTr("视觉标定已终止"));
        }
        return int(AcquireStopped);
    };

    // The stop is armed by the caller before this worker starts (armCameraWait): one that
    // came meanwhile ends the acquisition before the camera is triggered.
    if (m_stopWait)
        return stop();
    if (standalone)
        Technology::Motion_SetIsVisionCalibrating(true);
    if (triggerCamera(info) != 0)
        return finish(AcquireTriggerFailed);

    if (!pause(m_timing.settleMs, true))
        return stop();
    int state = 1;
    int64_t start = nowMs();
    while (nowMs() - start < m_timing.acquireLimitMs) {
        if (!Technology::Motion_GetIsVisionCalibrating() || m_stopWait)
            return stop();
        notifyRecvCameraData();
        if (!pause(m_timing.pollMs, true))
            return stop();
        readCameraDataRecvState(state);
        if (!pause(m_timing.pollMs, true))
            return stop();
        if (state == 0)
            break;
    }
    // Separates running out of time from the break above: state is still 1 when no successful read
    // showed that the data was taken in.
    if (state == 1) {
        OperationScope::fail(MsgAll, pendaraTr("通知控制器接受相机数据超时"));
        return finish(AcquireRecvTimeout);
    }

    if (!pause(m_timing.settleMs, true))
        return stop();
    std::string reply;
    int readRt = 0;
    // The clock starts anew, so the reply has the full limit whatever the first phase used.
    start = nowMs();
    while (nowMs() - start < m_timing.acquireLimitMs) {
        if (!Technology::Motion_GetIsVisionCalibrating() || m_stopWait)
            return stop();
        readRt = readCameraData(reply);
        if (!pause(m_timing.pollMs, true))
            return stop();
        if (!reply.empty())
            break;
    }
    // Only the last attempt's code counts. It is tested before the empty reply, because a failed
    // read can leave the reply empty as well and would be reported as a camera that sent nothing.
    if (readRt != 0) {
        OperationScope::fail(MsgAll, pendaraTr("读取相机数据超时"));
        return finish(AcquireReadTimeout);
    }
    if (reply.empty()) {
        OperationScope::fail(MsgAll, pendaraTr("获取到的相机数据为空"));
        return finish(AcquireEmptyReply);
    }
    // Parsed into locals, so an unreadable reply leaves the stored point as it was. The lock
    // covers both finding the current entry and writing to it.
    double x = 0.0, y = 0.0;
    if (parseCameraCoord(x, y, reply) != 0)
        return finish(AcquireParseFailed);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        current().ListVisionPoint[size_t(posNo)] = {x, y};
    }
    withdrawMessages(said.key());
    return finish(0);
}

} // namespace VisionCalibration
