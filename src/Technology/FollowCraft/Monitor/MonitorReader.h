#pragma once

// The monitor's controller reads, on a thread of their own ("followMonitor"): the working data of a belt at
// each refresh and the vision reports that the controller announces by its events.  Requests
// come from any thread (the GUI thread's timer, the model library's event thread) and return
// at once; the reads run one after another on the reader's thread and their results go out as
// signals, which Qt queues to the monitor on the GUI thread.  Neither the GUI thread nor the
// library's callback thread ever waits for the controller here.

#include "ControllerLink.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace FollowCraft {
namespace Monitor {

class MonitorReader : public QObject
{
    Q_OBJECT

public:
    explicit MonitorReader(ControllerLink link);
    // Stops the thread; a read that runs now is finished first, the waiting ones are dropped.
    ~MonitorReader() override;

    // Thread-safe; each returns at once.  Requests of one kind that arrive while one of the
    // same kind waits are answered by that one read (the controller reports its latest data;
    // a newer working-data request replaces the waiting one).
    void requestWorkingData(int belt, quint64 ticket);
    void requestVision(bool master);
    void requestRemoteDevice();

    // Results carry the generation they were read under; the monitor drops older ones.
    void setGeneration(quint64 generation) { m_generation = generation; }

    // Ends the thread (as the destructor does); later requests are ignored.
    void stop();

signals:
    // Emitted on the reader's thread; queued to the monitor.
    void workingDataDone(int belt, quint64 ticket, bool ok, const QVariantMap& data);
    void visionRead(quint64 generation, int belt, const QStringList& lines);
    void visionIncompatible(quint64 generation);
    void remoteDeviceRead(quint64 generation, const QVariantMap& device);
    void controllerOffline(quint64 generation);

private:
    void run();
    void readWorkingData(int belt, quint64 ticket);
    void readVision(bool master);
    void readRemoteDevice();

    ControllerLink m_link;
    std::atomic<quint64> m_generation{0};

    // The waiting requests, guarded by m_mutex (plain locks, so that the thread sanitizer
    // sees every hand-off).
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_workingPending = false;
    int m_workingBelt = -1;
    quint64 m_workingTicket = 0;
    bool m_masterPending = false;
    bool m_slavePending = false;
    bool m_devicePending = false;
    std::thread m_thread;
};

} // namespace Monitor
} // namespace FollowCraft
