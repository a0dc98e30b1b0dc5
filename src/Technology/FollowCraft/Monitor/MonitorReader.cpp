/*
 * Serves the monitor's controller reads one by one from a loop on a separate thread. A request
 * sets its pending flag under m_mutex and wakes run(), which clears one flag per turn, releases
 * the mutex, calls the controller through m_link and emits the outcome as a signal. Working data
 * goes before vision reports, and those before the remote device. The flags are the state shared
 * with the requesting threads; the generation is atomic and is read without the mutex.
 */
#include "MonitorReader.h"

#include "MonitorRecords.h"

#include <LogHelper.h>
#include <Techora/Technology.h>

#include <QDateTime>
#include <QThread>

namespace FollowCraft {
namespace Monitor {

MonitorReader::MonitorReader(ControllerLink link) : m_link(std::move(link))
{
    // Started in the constructor's body, when the link, the mutex and the flags that run() uses
    // already exist.
    m_thread = std::thread([this] { run(); });
}

MonitorReader::~MonitorReader() { stop(); }

void MonitorReader::stop()
{
    {
        // Set under the mutex, so that the loop cannot miss the change between testing its
        // condition and falling asleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // After an explicit stop() the thread is no longer joinable, so the destructor's second call
    // passes through.
    if (m_thread.joinable())
        m_thread.join();
}

void MonitorReader::requestWorkingData(int belt, quint64 ticket)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workingPending = true;
        // Belt and ticket change under the same lock as the flag, so the loop never pairs one
        // request's belt with another's ticket.
        m_workingBelt = belt;
        m_workingTicket = ticket;
    }
    m_wake.notify_all();
}

void MonitorReader::requestVision(bool master)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        (master ? m_masterPending : m_slavePending) = true;
    }
    m_wake.notify_all();
}

void MonitorReader::requestRemoteDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devicePending = true;
    }
    m_wake.notify_all();
}

void MonitorReader::run()
{
    // The name the controller's call log and the debugger show.
    QThread::currentThread()->setObjectName(QStringLiteral("followMonitor"));
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return m_stop || m_workingPending || m_masterPending || m_slavePending || m_devicePending;
        });
        if (m_stop)
            return;
        // One read per turn; a request taken is cleared first, so that one arriving during
        // the read asks for one more.
        if (m_workingPending) {
            m_workingPending = false;
            const int belt = m_workingBelt;
            const quint64 ticket = m_workingTicket;
            // The read runs without the mutex, so requesters do not wait for the controller; belt
            // and ticket were copied because a new request may overwrite them meanwhile.
            lock.unlock();
            readWorkingData(belt, ticket);
        } else if (m_masterPending || m_slavePending) {
            // With both kinds waiting the master is read now; the slave's flag stays set for a
            // later turn.
            const bool master = m_masterPending;
            (master ? m_masterPending : m_slavePending) = false;
            lock.unlock();
            readVision(master);
        } else {
            m_devicePending = false;
            lock.unlock();
            readRemoteDevice();
        }
        lock.lock();
    }
}

void MonitorReader::readWorkingData(int belt, quint64 ticket)
{
    std::array<uint32_t, 56> words{};
    // The range is tested before the cast: belt -1 would otherwise become 65535. Outside 0 to 15
    // the result is -1 without a controller call.
    const int rt = belt >= 0 && belt < 16 ? m_link.readMonitorData(uint16_t(belt), words) : -1;
    if (rt != 0) {
        writeLog<spdlog::level::debug>("monitor: working data of belt {} not read rt:{}", belt, rt);
        emit workingDataDone(belt, ticket, false, {});
        return;
    }
    emit workingDataDone(belt, ticket, true, workingDataMap(decodeWorkingData(words)));
}

void MonitorReader::readVision(bool master)
{
    // Taken before the read, so that a generation change during the read leaves this result marked
    // as old.
    const quint64 generation = m_generation;
    if (!Technology::Device_IsOnline()) {
        emit controllerOffline(generation);
        return;
    }
    // 255 means no belt: if it is still there after a successful header read, the report ends
    // without a signal.
    uint8_t belt = 255;
    uint16_t count = 0;
    std::vector<uint16_t> values(HeaderRoom, 0);
    if (m_link.readVisionMonitorHeader(belt, count, values, master ? 1 : 2) != 0 || belt == 255)
        return;
    if (count != 3) {
        emit visionIncompatible(generation);
        return;
    }
    values.resize(count);
    std::vector<uint8_t> stream(PixelTextRoom, 0);
    // One count byte and 50 slots: 1301 bytes for the master, 2501 for a slave.
    std::vector<uint8_t> items(size_t(1 + MaxVisionEntries * (master ? MasterSlot : SlaveSlot)), 0);
    const int rt = master ? m_link.readMasterVisionData(stream, items, values)
                          : m_link.readSlaveVisionData(items, values);
    if (rt != 0) {
        writeLog<spdlog::level::debug>("monitor: vision data not read rt:{}", rt);
        return;
    }
    // Zero or a negative count emits nothing, nor does a belt above 3.
    const int n = entryCount(items);
    if (n <= 0 || belt >= MonitoredBelts)
        return;
    const auto entries = master ? decodeMasterEntries(items) : decodeSlaveEntries(items);
    emit visionRead(generation, int(belt),
                    visionLines(QDateTime::currentDateTime(), master, n, master ? pixelText(stream) : QString(),
                                entries));
}

void MonitorReader::readRemoteDevice()
{
    const quint64 generation = m_generation;
    if (!Technology::Device_IsOnline()) {
        emit controllerOffline(generation);
        return;
    }
    std::string address;
    uint32_t port = 0;
    uint8_t state = 0;
    if (m_link.readRemoteDeviceInfo(1, address, port, state) != 0)
        return;
    QVariantMap device;
    device.insert(QStringLiteral("RemoteAddr"), hostPort(address, port));
    device.insert(QStringLiteral("Status"), state > 0);
    emit remoteDeviceRead(generation, device);
}

} // namespace Monitor
} // namespace FollowCraft
