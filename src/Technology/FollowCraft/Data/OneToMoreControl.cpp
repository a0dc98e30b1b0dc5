/*
 * Sits between the pages and the belt store for the shared camera: it checks a requested setting,
 * writes it into the selected belt's record, and builds the maps the pages show. Reading goes
 * through settingMap(), masterInfo() and slaveInfo(), which fall back to default values when a
 * read fails. The copies carry state between calls: masterInfo() notes whether a slave is
 * connected, and disconnectAllSlave() refuses unless it did. Actions on the link and the saving of
 * slave parameters first pass the m_mayChange gate, and their messages share a key so that a later
 * success can replace or withdraw them.
 */
#include "OneToMoreControl.h"

#include "CFollowFunc.h"
#include "CameraAddress.h"
#include "ControlRights.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <cstring>
#include <tuple>

namespace FollowCraft {

namespace {

constexpr int MsgBarAndTip = ToPrintInfo | ToTip;
constexpr int MsgBarAndLog = ToPrintInfo | ToLog;
// Longest wait for the master to take this slave's connection.
constexpr int ConnectLimitMs = 3000;
// The limit is tested after each query, so there is at least one query, and about thirty fit into
// the 3000 ms.
constexpr int ConnectPollMs = 100;

// The text goes in as an argument to "{}", so braces inside a translated message are not read as
// format fields.
void info(int flags, const QString& text) { popInfoMessage(flags, "{}", text.toStdString()); }

QString addressText(const std::string& address, uint32_t port)
{
    const QString a = address.empty() ? QStringLiteral("0.0.0.0") : QString::fromLocal8Bit(address.c_str());
    return a + QLatin1Char(':') + QString::number(port);
}

QString masterIpOf(const VisionOneToMorePara& p)
{
    // The length is bounded by the field, because an address that fills the array has no
    // terminating zero.
    return QString::fromLocal8Bit(p.MasterIP, int(strnlen(p.MasterIP, sizeof p.MasterIP)));
}

// Waits in a nested event loop, so the window keeps repainting. User input and other slots also
// run meanwhile, so object state may have changed when this returns.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

} // namespace

// An empty function is replaced by the ControlRights check, so the methods can call m_mayChange
// without testing it first.
OneToMoreControl::OneToMoreControl(CFollowFunc* store, std::function<bool()> mayChange)
    : m_store(store), m_mayChange(mayChange ? std::move(mayChange) : std::function<bool()>([] { return ControlRights::mayChange("one-to-many"); }))
{
}

bool OneToMoreControl::stateAllows() const
{
    // The store is tested first, so a caller that got true may use m_store without a null check of
    // its own.
    return m_store && Technology::StatusCheck(0x40012, false);
}

bool OneToMoreControl::checkSetMasterSlaveValidity(bool validity)
{
    if (!stateAllows())
        return false;
    int other = -1;
    // False means another belt already has the function on; its number is then in `other` for the
    // message.
    if (!m_store->findOtherOneToMoreBelt(other)) {
        info(ToPrintInfo, pendaraTr("若要开启当前传送带一拖多功能,请先关闭传送带%1的一拖多功能").arg(other));
        return false;
    }
    if (validity) {
        const int16_t detect = m_store->getDetectType();
        if (m_store->getBeltType() != 0 || (detect != 0 && detect != 2 && detect != 3)) {
            info(ToPrintInfo, pendaraTr("若要开启当前传送带一拖多功能，请将传送带类型设为直线型，检测方式设为视觉、视觉+指令或视觉+传感器"));
            return false;
        }
    }
    return true;
}

// All checks come before the first setter, so a false return leaves both the record and the copies
// as they were.
bool OneToMoreControl::apply(bool validity, int type, int memberCount)
{
    if (!m_store)
        return false;
    VisionOneToMorePara now;
    if (!m_store->getOneToMore(now))
        return false;
    int major = 0, minor = 0, patch = 0;
    // An unreadable version becomes 0.0.0 and so counts as old, which brings in the stricter
    // checks.
    if (Technology::getRcVersionNum(major, minor, patch) != 0)
        major = minor = patch = 0;
    // Tuples compare part by part: 4.24.2 is old, while 4.24.3 and 4.25.0 are not.
    const bool old = std::make_tuple(major, minor, patch) < std::make_tuple(4, 24, 3);

    if (validity) {
        // Starts at zero, so a state that is not filled in refuses nothing.
        std::array<uint8_t, 2> states{};
        m_store->getOneToMoreState(states);
        if (states[0] == 1 && old) {
            info(MsgBarAndTip, pendaraTr("若要开启视觉一拖多功能，请勿配置机械单元！"));
            return false;
        }
        if ((states[1] == 1 || states[1] == 4 || states[1] == 5) && type == 1) {
            info(MsgBarAndTip, pendaraTr("若要配置视觉一拖多从控，请勿开启EtherCAT从站功能！"));
            return false;
        }
    }
    const bool activeMaster = now.State == 1 && now.DeviceType == 1;
    // With an active master of 3 members, saving master with 3 again touches nothing, while 4
    // members, a switch to slave or switching off does. Without an active master, only becoming
    // one counts.
    const bool touchesMaster = activeMaster ? !(validity && type == 0 && memberCount == now.DeviceNum)
                                            : (validity && type == 0);
    if (touchesMaster && old && Technology::StatusCheck(0x4000, false))
        return false;

    m_store->setOneToMoreState(validity ? 1 : 0);
    // The record stores the page's type plus one: 0 becomes 1 (master), 1 becomes 2 (slave).
    // settingMap() subtracts it again. The member index is kept, since saveSlaveControlParam()
    // sets it.
    m_store->setOneToMoreDevice(uint8_t(memberCount & 0xff), now.DeviceIndex, uint8_t(type + 1));
    m_copies.validity = validity;
    m_copies.type = type;
    m_copies.memberCount = memberCount & 0xff;
    m_copies.isSlave = validity && type == 1;
    m_copies.isOpenMasterSlave = validity;
    return true;
}

QVariantMap OneToMoreControl::settingMap()
{
    VisionOneToMorePara p;
    // On this path the copies keep their earlier values; only the returned map falls back.
    if (!m_store || !m_store->getOneToMore(p))
        return {{"Validity", false}, {"Type", 0}, {"Num", 0}};
    m_copies.validity = p.State != 0;
    m_copies.type = int(p.DeviceType) - 1;
    m_copies.memberCount = p.DeviceNum;
    m_copies.isSlave = m_copies.validity && p.DeviceType == 2;
    m_copies.isOpenMasterSlave = m_copies.validity;
    return {{"Validity", p.State != 0}, {"Type", int(p.DeviceType) - 1}, {"Num", int(p.DeviceNum)}};
}

QVariantMap OneToMoreControl::defaultMasterInfo()
{
    QVariantList rows;
    for (int i = 0; i < 4; ++i)
        rows << QVariantMap{{"Index", i + 2},
                            {"ControlAddr", pendaraTr("服务器:") + QStringLiteral("0.0.0.0:0")},
                            {"RemoteAddr", QStringLiteral("0.0.0.0:0")},
                            {"Status", false}};
    return {{"Index", 0}, {"IpAddr", QStringLiteral("0.0.0.0:0")}, {"PartNum", 0}, {"ConnectStatus", rows}};
}

QVariantMap OneToMoreControl::defaultSlaveInfo()
{
    return {{"Index", 0}, {"MasterIP", QStringList{"", "", "", ""}}, {"SlaveIP", QStringLiteral("0.0.0.0:0")},
            {"PartIndex", 2}, {"ConnectStatus", false}};
}

QVariantMap OneToMoreControl::masterInfo()
{
    // Cleared before any read, so every early return leaves it false.
    m_copies.slaveConnected = false;
    QVariantMap map = defaultMasterInfo();
    if (!m_store || m_store->readFollowCraftCfg() != 0)
        return map;
    std::string address;
    uint32_t port = 0;
    if (m_store->readSlaveConnectInfo(address, port, 0) != 0)
        return map;
    VisionOneToMorePara p;
    if (!m_store->getOneToMore(p))
        return map;
    std::array<std::string, 4> remotes;
    std::array<uint32_t, 4> ports{};
    std::array<uint8_t, 4> connected{};
    if (m_store->readMasterConnectInfo(remotes, ports, connected) != 0)
        return map;
    const int members = p.DeviceNum;
    const QString own = addressText(address, port);
    map["Index"] = m_store->getCurrentBelt();
    map["IpAddr"] = own;
    map["PartNum"] = members;
    QVariantList rows;
    for (int i = 0; i < 4; ++i) {
        QVariantMap row{{"Index", i + 2}, {"ControlAddr", pendaraTr("服务器:") + own},
                        {"RemoteAddr", QStringLiteral("0.0.0.0:0")}, {"Status", false}};
        // The member count includes the master. With 3 members, rows 0 and 1 (members 2 and 3) are
        // filled and the last two keep their defaults.
        if (i < members - 1) {
            row["RemoteAddr"] = addressText(remotes[size_t(i)], ports[size_t(i)]);
            row["Status"] = connected[size_t(i)] != 0;
            if (connected[size_t(i)] != 0)
                m_copies.slaveConnected = true;
        }
        rows << row;
    }
    map["ConnectStatus"] = rows;
    return map;
}

QVariantMap OneToMoreControl::slaveInfo()
{
    QVariantMap map = defaultSlaveInfo();
    if (!m_store || m_store->readFollowCraftCfg() != 0)
        return map;
    VisionOneToMorePara p;
    if (!m_store->getOneToMore(p))
        return map;
    const QStringList master = masterIpOf(p).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    std::string address;
    uint32_t port = 0;
    if (m_store->readSlaveConnectInfo(address, port, 1) != 0)
        return map;
    int index = p.DeviceIndex;
    if (p.DeviceType == 2 && index == 1)
        index = 2;      // member 1 is the master
    uint8_t state = 0;
    if (m_store->readMasterSlaveState(2, state) != 0)
        state = 0;
    map["Index"] = m_store->getCurrentBelt();
    // An empty address splits into one part, not four, so the page keeps its four blank fields.
    if (master.size() == 4)
        map["MasterIP"] = master;
    map["SlaveIP"] = addressText(address, port);
    map["PartIndex"] = index;
    map["ConnectStatus"] = state != 0;
    return map;
}

void OneToMoreControl::disconnectAllSlave()
{
    if (!stateAllows())
        return;
    if (!m_copies.slaveConnected) {
        info(ToPrintInfo, pendaraTr("当前无从控连接，无法断开连接"));
        return;
    }
    const OperationScope said(MessageKey("followCraft/slaveDisconnect"));
    if (!m_mayChange())
        return;
    if (m_store->cmdDisconnectAllSlave() == 0)
        withdrawMessages(said.key());
}

bool OneToMoreControl::disOrConnectToMaster(bool connect)
{
    if (!stateAllows())
        return false;
    // A refusal of the rights stands until the link to the master changes as asked.
    const OperationScope said(MessageKey("followCraft/masterLink"));
    if (!m_mayChange())
        return false;
    uint8_t state = 0;
    if (!connect) {
        // Success here means the request was accepted; unlike connecting, the link is not polled
        // afterwards.
        const bool done = m_store->readMasterSlaveState(0, state) == 0;
        if (done)
            withdrawMessages(said.key());
        return done;
    }
    m_store->readMasterSlaveState(1, state);
    // The master takes the connection in its own time: ask until it reports it, within a
    // limit, rather than once after a fixed pause.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        state = 0;
        // A failed query counts as not connected yet and is repeated until the limit.
        if (m_store->readMasterSlaveState(2, state) != 0)
            state = 0;
        if (state > 0)
            withdrawMessages(said.key());
        if (state > 0 || clock.elapsed() >= ConnectLimitMs)
            return state > 0;
        pause(ConnectPollMs);
    }
}

bool OneToMoreControl::saveSlaveControlParam(const QString& masterIP, int partIndex)
{
    // Its refusals and its failure stand until a save of the slave's parameters goes down.
    const MessageKey said("followCraft/slaveControl");
    const OperationScope saving(said);
    if (!m_store || !m_mayChange())
        return false;
    const QString address = CameraAddress::normalised(masterIP);
    if (address.isEmpty()) {
        popWarningMessage(said, MsgBarAndTip, "{}", pendaraTr("IP错误").toStdString());
        return false;
    }
    // Member 1 is the master, which leaves 2 to 5 for the four possible slaves.
    if (partIndex < 2 || partIndex > 5) {
        popWarningMessage(said, MsgBarAndTip, "{}", pendaraTr("成员索引超出范围(2~5)").toStdString());
        return false;
    }
    VisionOneToMorePara p;
    if (!m_store->getOneToMore(p))
        return false;
    m_store->setMasterIP(address.toStdString());
    // Count and type are passed back unchanged, because the setter takes all three values
    // together.
    m_store->setOneToMoreDevice(p.DeviceNum, uint8_t(partIndex), p.DeviceType);
    if (m_store->commitBeltParam(CFollowFunc::Group_OneToMore) == 0) {
        popInfoMessage(said, MsgBarAndLog, "{}", pendaraTr("从站控制参数下发成功！").toStdString());
        return true;
    }
    // A failure, said as one: a line in the colour of news would look like a success.
    popErrorMessage(said, MsgBarAndLog, "{}", pendaraTr("从站控制参数下发失败！").toStdString());
    return false;
}

int OneToMoreControl::checkWobjCoorState(int wobjNo)
{
    _WobjData_ record;
    std::memset(&record, 0, sizeof record);
    record.RobHold = 0;
    record.UFProg = 1;
    if (Technology::Wobj_GetParam(wobjNo, record) != 0)
        return 1;
    // A record with RobHold 0 and UFProg 1 gives 0; RobHold 1, or UFProg 0, gives 2.
    return record.RobHold == 0 && record.UFProg != 0 ? 0 : 2;
}

} // namespace FollowCraft
