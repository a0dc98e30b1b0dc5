/*
 * Runs the camera operations as exchanges of one parameter block with the controller, made through
 * the store. connect checks and stores the block; the other link operations load that stored
 * block, set SendRcvFlag to choose the action and write or read it. test and visionPoints first
 * send and then poll through awaitAnswer, while trigger works on the forced outputs instead.
 * Operations that act on the controller hold the shared busy flag and ask m_mayChange first;
 * connectStatus does neither, as it only reads.
 */
#include "VisionLink.h"

#include "CFollowFunc.h"
#include "CameraAddress.h"
#include "ControlRights.h"
#include "VisionAnswer.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace FollowCraft {

namespace {

constexpr int MsgBarAndTip = ToPrintInfo | ToTip;

// Values for SendRcvFlag, which selects what an exchange of the block does.
enum Flag : int32_t { Send = 1, Answer = 2, Disconnect = 3, Connect = 5, State = 6 };

template <size_t N>
void putText(char (&field)[N], const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::memset(field, 0, N);
    // Text longer than N - 1 bytes is cut, so the field always ends with a zero byte.
    std::memcpy(field, bytes.constData(), std::min<size_t>(size_t(bytes.size()), N - 1));
}

template <size_t N>
QString textOf(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its last byte is not read past its end.
    return QString::fromLocal8Bit(field, int(strnlen(field, N)));
}

// Each operation's failure stands until the same operation goes well.
void warn(const MessageKey& said, const char* text)
{
    popWarningMessage(said, MsgBarAndTip, "{}", pendaraTr(text).toStdString());
}
void error(const MessageKey& said, const char* text)
{
    popErrorMessage(said, MsgBarAndTip, "{}", pendaraTr(text).toStdString());
}
MessageKey linkSaid() { return MessageKey("followCraft/vision/link"); }
MessageKey triggerSaid() { return MessageKey("followCraft/vision/trigger"); }
MessageKey pointsSaid() { return MessageKey("followCraft/vision/points"); }
MessageKey testSaid() { return MessageKey("followCraft/vision/test"); }
MessageKey statusSaid() { return MessageKey("followCraft/vision/status"); }

// Marks the link busy for one operation: the local event loops of the exchanges let a second
// click start another operation on the same link, which would interleave with this one.
struct BusyMark {
    // m_taken is set from the flag's old value before the body raises it. A second operation thus
    // gets taken() false, and its destructor leaves the flag to the first.
    explicit BusyMark(bool& flag) : m_flag(flag), m_taken(!flag) { m_flag = true; }
    ~BusyMark() { if (m_taken) m_flag = false; }
    bool taken() const { return m_taken; }
    bool& m_flag;
    bool m_taken;
};

} // namespace

VisionLink::VisionLink(CFollowFunc& store, std::function<bool()> mayChange)
    : m_store(store), m_mayChange(mayChange ? std::move(mayChange) : std::function<bool()>([] { return ControlRights::mayChange("camera link"); }))
{
}

// Waits in a local event loop, so the page stays responsive and user input is still handled. That
// is why callers need a BusyMark.
void VisionLink::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

int VisionLink::connect(const QVariantMap& params)
{
    writeLog<spdlog::level::trace>("func:{}", "cameraConnect");
    // The store's and the exchange's failures deep in the calls are the link's too.
    const OperationScope said(linkSaid());
    for (const char* key : {"HeadTcp", "IPAddr", "Data", "PortNum", "Separator", "Terminator"})
        if (!params.contains(QLatin1String(key))) {
            warn(linkSaid(), "连接参数错误");
            return -1;
        }
    BusyMark mark(m_busy);
    if (!mark.taken() || !m_mayChange())
        return -1;

    VisionConnectPara block;
    putText(block.Data, params.value("Data").toString());
    putText(block.HeadTcp, params.value("HeadTcp").toString());
    putText(block.Separator, params.value("Separator").toString());
    putText(block.Terminator, params.value("Terminator").toString());
    bool isNumber = false;
    const int port = params.value("PortNum").toString().trimmed().toInt(&isNumber);
    // Text that is no number becomes 0 and fails the range check below.
    block.PortNum = isNumber ? port : 0;
    if (block.PortNum < 1025 || block.PortNum > 65535) {
        warn(linkSaid(), "端口号非法，请输入有效的端口号");
        return -2;
    }
    const QString address = CameraAddress::normalised(params.value("IPAddr").toString());
    if (address.isEmpty()) {
        warn(linkSaid(), "IP错误");
        return -3;
    }
    putText(block.IPAddr, address);

    // Nothing is stored until port and address have passed. The store comes before the send, so
    // after -5 the new parameters are already kept there.
    if (m_store.setVisionConnectPara(block) != 0)
        return -4;
    block.SendRcvFlag = Connect;
    if (m_store.writeVisionCommParam(block) != 0)
        return -5;
    popSuccessMessage(linkSaid(), MsgBarAndTip, "{}", pendaraTr("连接成功").toStdString());
    return 0;
}

int VisionLink::disconnect()
{
    writeLog<spdlog::level::trace>("func:{}", "cameraDisconnect");
    const OperationScope said(linkSaid());
    BusyMark mark(m_busy);
    if (!mark.taken() || !m_mayChange())
        return -1;
    VisionConnectPara block;
    m_store.getVisionConnectPara(block);
    block.SendRcvFlag = Disconnect;
    if (m_store.writeVisionCommParam(block) != 0) {
        error(linkSaid(), "相机断开连接失败");
        return -1;
    }
    withdrawMessages(linkSaid());
    return 0;
}

int VisionLink::connectStatus()
{
    VisionConnectPara block;
    m_store.getVisionConnectPara(block);
    block.SendRcvFlag = State;
    // Polled while the page shows: one standing line however many polls fail, gone with the
    // first poll that reads again.
    const OperationScope said(statusSaid());
    if (m_store.readVisionCommParam(block) != 0) {
        popWarningMessage(said.key(), ToPrintInfo, "{}", pendaraTr("获取连接状态失败").toStdString());
        m_statusUnread = true;
        return -1;
    }
    if (m_statusUnread) {
        m_statusUnread = false;
        withdrawMessages(said.key());
    }
    return block.TcpState;
}

// True means only that the reads worked: after a timeout or a dropped link the text may be empty
// or partial, and the caller must judge it.
bool VisionLink::awaitAnswer(const VisionConnectPara& base, const std::function<bool(const QString&)>& done,
                             QString& text, bool report)
{
    QElapsedTimer clock;
    clock.start();
    text.clear();
    for (;;) {
        // A fresh copy for each round, because the read puts its answer into the block.
        VisionConnectPara block = base;
        block.SendRcvFlag = Answer;
        if (m_store.readVisionCommParam(block) != 0) {
            if (report)
                error(pointsSaid(), "读传送到视觉通讯测试数据失败");
            return false;
        }
        text = textOf(block.Data);
        // Tested after the read, so at least one read takes place whatever the limit. done comes
        // first and sees every text, which test() relies on to remember the last one.
        if (done(text) || block.TcpState == 0 || clock.elapsed() >= m_limits.answerMs)
            return true;
        pause(m_limits.pollMs);
    }
}

QVariant VisionLink::test()
{
    writeLog<spdlog::level::trace>("func:{}", "cameraTest");
    const OperationScope said(testSaid());
    BusyMark mark(m_busy);
    if (!mark.taken() || !m_mayChange())
        return {};
    VisionConnectPara block;
    m_store.getVisionConnectPara(block);
    block.SendRcvFlag = Send;
    if (m_store.writeVisionCommParam(block) != 0)
        return {};
    // A test answer has no fixed form: complete when it ends with the terminator, or when a
    // further read brings nothing new.
    const QString terminator = textOf(block.Terminator);
    QString last;
    QString text;
    const bool read = awaitAnswer(block, [&](const QString& t) {
        // Reads of "", "AB", "AB" end at the third. The test for empty text keeps the first empty
        // read from matching the initial last.
        const bool ended = !t.isEmpty() && ((!terminator.isEmpty() && t.endsWith(terminator)) || t == last);
        last = t;
        return ended;
    }, text, false);
    if (!read || text.isEmpty())
        return {};
    withdrawMessages(said.key());
    return text;
}

int VisionLink::trigger()
{
    writeLog<spdlog::level::trace>("func:{}", "trigCamera");
    const OperationScope said(triggerSaid());
    BusyMark mark(m_busy);
    if (!mark.taken() || !m_mayChange())
        return -1;
    const int16_t output = m_store.getTriggerDoId();
    const int16_t edge = m_store.getTriggerEdge();
    // The controller has 64 digital outputs; an output it cannot drive, or an edge that is
    // neither rising nor falling, would pulse nothing.
    if (output < 0 || output >= 64 || (edge != 0 && edge != 1)) {
        warn(triggerSaid(), "相机触发输出口或触发沿无效");
        return -1;
    }
    // Both reads come before any write, so their failures return with nothing to restore.
    uint64_t in = 0, out = 0;
    if (m_store.readIoData(in, out) != 0)
        return -1;
    uint64_t w0 = 0, w1 = 0, on = 0, off = 0;
    if (m_store.readForcedIo(w0, w1, on, off) != 0)
        return -2;
    // The 64-bit 1 is needed for outputs from 31 up; output 5 gives 0x20.
    const uint64_t mask = uint64_t(1) << output;
    const bool current = (out & mask) != 0;
    // Only this output changes; every other forced output keeps its setting throughout.
    auto forceOn = [&] { return m_store.writeForcedIo(w0, w1, on | mask, off & ~mask); };
    // Each helper sets the bit in one set and clears it in the other, so the output is never
    // forced both ways.
    auto forceOff = [&] { return m_store.writeForcedIo(w0, w1, on & ~mask, off | mask); };

    int rt = 0;
    // Edge 0 makes a rising edge: the output is brought low if it is high, held for pulseMs, then
    // driven high. Any other value here is 1 and mirrors this. The first phase is waited out even
    // if the output already had the right level.
    if (edge == 0) {
        if (current && forceOff() != 0)
            rt = -3;
        if (rt == 0) {
            QThread::msleep(unsigned(m_limits.pulseMs));
            if (forceOn() != 0)
                rt = -4;
        }
    } else {
        if (!current && forceOn() != 0)
            rt = -5;
        if (rt == 0) {
            QThread::msleep(unsigned(m_limits.pulseMs));
            if (forceOff() != 0)
                rt = -6;
        }
    }
    // Holds the second level for pulseMs too; restoring at once would cut the pulse short.
    if (rt == 0)
        QThread::msleep(unsigned(m_limits.pulseMs));
    // The forced sets go back as they were read, also after a failed pulse.
    const int restored = m_store.writeForcedIo(w0, w1, on, off);
    // An earlier pulse error keeps its own code; -7 means that only the restoring failed.
    if (rt == 0 && restored != 0)
        rt = -7;
    if (rt != 0) {
        error(triggerSaid(), "相机触发失败");
        return rt;
    }
    popSuccessMessage(triggerSaid(), MsgBarAndTip, "{}", pendaraTr("触发成功").toStdString());
    return 0;
}

QVariant VisionLink::visionPoints()
{
    writeLog<spdlog::level::trace>("func:{}", "getVisionPoints");
    const OperationScope said(pointsSaid());
    BusyMark mark(m_busy);
    if (!mark.taken() || !m_mayChange())
        return {};
    VisionConnectPara block;
    m_store.getVisionConnectPara(block);
    // This first write shows whether the controller takes the block before anything is sent to the
    // camera. Only its return code counts, not TcpState.
    block.SendRcvFlag = State;
    if (m_store.writeVisionCommParam(block) != 0) {
        error(pointsSaid(), "获取连接状态失败");
        return {};
    }
    block.SendRcvFlag = Send;
    if (m_store.writeVisionCommParam(block) != 0) {
        error(pointsSaid(), "写传送带视觉通讯测试数据失败");
        return {};
    }
    const QString head = textOf(block.HeadTcp);
    const QString separator = textOf(block.Separator);
    const QString terminator = textOf(block.Terminator);
    QString answer;
    // A failed read has already been reported by awaitAnswer. A timeout goes on to parse, so an
    // answer with seven parts is reported as a wrong count of 7.
    if (!awaitAnswer(block, [&](const QString& t) { return VisionAnswer::complete(t, head, terminator); },
                     answer, true))
        return {};
    writeLog<spdlog::level::trace>("strData:{} headStr:{}", answer.toStdString(), head.toStdString());

    const VisionAnswer::Points points = VisionAnswer::parse(answer, head, separator, terminator);
    switch (points.outcome) {
    case VisionAnswer::Outcome::HeadMismatch:
        error(pointsSaid(), "视觉数据格式不正确，帧头不匹配");
        return {};
    case VisionAnswer::Outcome::PartCount:
        // Here the translated text is itself the format and must keep two placeholders, for the
        // terminator and the count.
        popErrorMessage(pointsSaid(), MsgBarAndTip, pendaraTr("视觉数据格式不正确，分隔符'{}'数量错误 {}"),
                        terminator.toStdString(), points.parts);
        return {};
    case VisionAnswer::Outcome::PairFormat:
        error(pointsSaid(), "视觉数据格式不正确");
        // An empty list, not an invalid value, sets a malformed pair apart from the other
        // failures.
        return QStringList();
    case VisionAnswer::Outcome::Ok:
        break;
    }
    QVariantList list;
    for (const auto& pair : points.pairs)
        list << QVariant(QVariantList{pair.first, pair.second});
    withdrawMessages(pointsSaid());
    return list;
}

} // namespace FollowCraft
