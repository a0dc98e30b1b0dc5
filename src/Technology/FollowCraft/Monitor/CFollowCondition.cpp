#include "CFollowCondition.h"

#include "../Data/ControlRights.h"

#include "CFollowFunc.h"
#include "MonitorReader.h"
#include "MonitorRecords.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>
#include <Techora/Technology.h>

#include <QQmlContext>
#include <QQmlEngine>

namespace FollowCraft {

namespace {

const char* const VisionEvents[] = {
    "Events_MonitorDeviceStateChanged", "Events_MonitorMasterDataChanged", "Events_MonitorSlaveDataChanged",
};

} // namespace

CFollowCondition::CFollowCondition(CFollowFunc* store, QObject* parent)
    : GProxyBase(parent), m_store(store), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CFollowCondition::tick);

    m_reader = new Monitor::MonitorReader(store ? store->recordLink() : ControllerLink());
    connect(m_reader, &Monitor::MonitorReader::workingDataDone, this, &CFollowCondition::onWorkingData,
            Qt::QueuedConnection);
    connect(m_reader, &Monitor::MonitorReader::visionRead, this, &CFollowCondition::onVisionLines,
            Qt::QueuedConnection);
    connect(m_reader, &Monitor::MonitorReader::visionIncompatible, this, [this](quint64 generation) {
        if (generation == m_generation && m_visionSubscribed)
            popWarningMessage(ToPrintInfo, pendaraTr("与控制器版本不兼容，无法显示视觉监控数据"));
    }, Qt::QueuedConnection);
    connect(m_reader, &Monitor::MonitorReader::remoteDeviceRead, this,
            [this](quint64 generation, const QVariantMap& device) {
        if (generation == m_generation && m_visionSubscribed)
            emit remoteDeveiceChanged(device);
    }, Qt::QueuedConnection);
    connect(m_reader, &Monitor::MonitorReader::controllerOffline, this, [this](quint64 generation) {
        if (generation == m_generation && m_visionSubscribed)
            popInfoMessage(ToPrintInfo, pendaraTr("控制器未连接，操作无效"));
    }, Qt::QueuedConnection);

    if (QQmlEngine* engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_followMonitor"), this);
}

CFollowCondition::~CFollowCondition()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "~CFollowCondition", __FILE__, __LINE__);
    m_timer->stop();
    // Whatever the state: after this no callback runs that could post to the reader.
    for (const char* name : VisionEvents)
        Technology::Event_Unsubscribe(name);
    // A read that runs now ends before the reader goes; the waiting ones are dropped, and
    // answers already queued to this object die with it.
    delete m_reader;
    if (QQmlEngine* engine = g_pContext->GetQmlEngin())
        if (engine->rootContext()->contextProperty(QStringLiteral("_followMonitor")).value<QObject*>() == this)
            engine->rootContext()->setContextProperty(QStringLiteral("_followMonitor"), nullptr);
}

// --- working data ----------------------------------------------------------------------------

void CFollowCondition::setBeltIndex(int index)
{
    m_beltIndex = index;
    m_beltType = m_store && index >= 0 ? m_store->getBeltType(unsigned(index)) : -1;
    emit sigBeltTypeChanged(m_beltType);
}

QStringList CFollowCondition::beltList() const
{
    QStringList list;
    if (!m_store)
        return list;
    for (unsigned belt = 0; belt < unsigned(Monitor::MonitoredBelts); ++belt)
        if (m_store->isBeltMonitored(belt))
            list << QString::number(belt);
    return list;
}

int CFollowCondition::recount()
{
    writeLog<spdlog::level::trace>("{}", "recount");
    if (m_beltIndex < 0 || !m_store)
        return -1;
    // A refusal or a failure stands until a recount goes through.
    const OperationScope said(FollowCraftMessages::recount());
    const int allowed = ControlRights::check("recount");
    if (allowed != 0)
        return allowed;
    const int rt = m_store->clearWorkpieceBeyondBoundaryNum(unsigned(m_beltIndex));
    if (rt != 0)
        OperationScope::fail(ToPrintInfo | ToTip, pendaraTr("重新计数失败，错误码{}"), rt);
    else
        withdrawMessages(said.key());
    return rt;
}

void CFollowCondition::setRefresh(bool enable)
{
    writeLog<spdlog::level::trace>("enable:{}({})", enable, "setRefresh");
    m_refresh = enable;
    if (enable) {
        m_timer->start();
        // The page shows the belt at once, not one period later.
        tick();
    } else {
        m_timer->stop();
    }
}

void CFollowCondition::tick()
{
    // One read at a time: a controller slower than the period skips ticks, never piles them up.
    if (!m_refresh || m_reading || m_beltIndex < 0 || m_beltIndex > 15)
        return;
    m_reading = true;
    m_reader->requestWorkingData(m_beltIndex, ++m_ticket);
}

void CFollowCondition::onWorkingData(int belt, quint64 ticket, bool ok, const QVariantMap& data)
{
    if (ticket == m_ticket)
        m_reading = false;
    // An answer for another belt, or one that arrives after the refresh stopped, is old news.
    if (!m_refresh || belt != m_beltIndex)
        return;
    // Reads that fail leave the values shown as they were: one standing line says so, until
    // a read answers again.
    if (!ok) {
        if (!m_dataUnread)
            popWarningMessage(FollowCraftMessages::workingData(), ToPrintInfo, "{}", pendaraTr("工况数据读取失败"));
        m_dataUnread = true;
        return;
    }
    if (m_dataUnread) {
        m_dataUnread = false;
        withdrawMessages(FollowCraftMessages::workingData());
    }
    emit sigMonitorDataChanged(data);
}

// --- vision ------------------------------------------------------------------------------------

void CFollowCondition::setMonitorVision(bool monitor)
{
    for (QStringList& lines : m_lines)
        lines.clear();
    // Reports read before this change belong to the old lines: they are dropped.
    m_reader->setGeneration(++m_generation);
    subscribeVision(monitor);
}

void CFollowCondition::subscribeVision(bool on)
{
    if (on == m_visionSubscribed)
        return;
    m_visionSubscribed = on;
    if (!on) {
        for (const char* name : VisionEvents)
            Technology::Event_Unsubscribe(name);
        return;
    }
    // On the model library's event thread: the callbacks only pass the news to the reader.
    Monitor::MonitorReader* reader = m_reader;
    Technology::Event_Subscribe(VisionEvents[0], [reader](void*) { reader->requestRemoteDevice(); }, nullptr);
    Technology::Event_Subscribe(VisionEvents[1], [reader](void*) { reader->requestVision(true); }, nullptr);
    Technology::Event_Subscribe(VisionEvents[2], [reader](void*) { reader->requestVision(false); }, nullptr);
}

void CFollowCondition::onVisionLines(quint64 generation, int belt, const QStringList& lines)
{
    if (generation != m_generation || !m_visionSubscribed || belt < 0 || belt >= Monitor::MonitoredBelts)
        return;
    const Monitor::VisionUpdate u = Monitor::addVisionLines(m_lines[size_t(belt)], lines);
    m_lines[size_t(belt)] = u.stored;
    emit monitorVisionInfoChanged(u.shown, u.updateAll);
}

QVariantMap CFollowCondition::getMonitorVisionData()
{
    QVariantMap link;
    link.insert(QStringLiteral("ControlAddr"), QStringLiteral("0.0.0.0:0"));
    link.insert(QStringLiteral("RemoteAddr"), QStringLiteral("0.0.0.0:0"));
    link.insert(QStringLiteral("Status"), false);
    QVariantMap data;
    data.insert(QStringLiteral("MonitorBelts"), QStringList());
    data.insert(QStringLiteral("CurrentMonitorBelt"), -1);
    data.insert(QStringLiteral("ConnectInfos"), QVariantList{link});
    data.insert(QStringLiteral("MonitorBeltNumbers"), QVariantList());
    if (!m_store)
        return data;
    // The belt records come from the controller's file once; the download runs on a worker.
    if (!m_store->isConfigLoaded() && m_store->readFollowCraftCfgAndWait() != 0)
        return data;
    std::string controlAddress, remoteAddress;
    uint32_t controlPort = 0, remotePort = 0;
    uint8_t controlState = 0, remoteState = 0;
    if (m_store->readRemoteDeviceInfo(controlAddress, controlPort, controlState, 0) != 0
        || m_store->readRemoteDeviceInfo(remoteAddress, remotePort, remoteState, 1) != 0)
        return data;

    QStringList belts;
    QVariantList numbers;
    std::array<bool, Monitor::MonitoredBelts> monitored{};
    for (unsigned belt = 0; belt < unsigned(Monitor::MonitoredBelts); ++belt) {
        monitored[belt] = m_store->isBeltMonitored(belt);
        if (monitored[belt]) {
            belts << pendaraTr("传送带") + QString::number(belt);
            numbers << int(belt);
        }
    }
    const auto table = Monitor::monitorSlots(monitored);
    if (table != m_slots || m_currentEntry < 0 || m_currentEntry >= belts.size())
        m_currentEntry = 0;
    m_slots = table;
    setCurrentMonitorBelt(m_currentEntry);

    link.insert(QStringLiteral("ControlAddr"), Monitor::hostPort(controlAddress, controlPort));
    link.insert(QStringLiteral("RemoteAddr"), Monitor::hostPort(remoteAddress, remotePort));
    link.insert(QStringLiteral("Status"), remoteState > 0);
    data.insert(QStringLiteral("MonitorBelts"), belts);
    data.insert(QStringLiteral("CurrentMonitorBelt"), m_currentEntry);
    data.insert(QStringLiteral("ConnectInfos"), QVariantList{link});
    // The belt number behind each entry: the stored reports are kept by belt number.
    data.insert(QStringLiteral("MonitorBeltNumbers"), numbers);
    return data;
}

bool CFollowCondition::setCurrentMonitorBelt(int index)
{
    if (!m_store || index < 0 || index >= Monitor::MonitoredBelts)
        return false;
    m_currentEntry = index;
    return m_store->setMonitorBelt(uint8_t(m_slots[size_t(index)] & 0xFF)) == 0;
}

void CFollowCondition::updateMonitorVisionInfoByBeltIndx(int beltIndex)
{
    if (beltIndex < 0 || beltIndex >= Monitor::MonitoredBelts)
        return;
    emit monitorVisionInfoChanged(m_lines[size_t(beltIndex)], true);
}

} // namespace FollowCraft
