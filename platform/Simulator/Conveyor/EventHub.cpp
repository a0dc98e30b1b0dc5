// The model library's event service: subscriptions by event name and one event thread that
// delivers the fired events in order.

#include "ControllerSide.h"
#include "Conveyor.h"
#include "Events_p.h"

#include "../Sim.h"

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace sim {
namespace conveyor {

namespace {

// The id lets the event thread find a subscription again after the lock was released, when a
// pointer into the vector may be stale.
struct Subscription {
    int id;
    EventCallback callback;
    void* user;
};

struct Pending {
    std::string name;
    std::vector<uint8_t> payload;
};

// Callers only queue events or change subscriptions under m_mutex. The one event thread, in run,
// takes events from the front and calls the callbacks with the lock released, so a callback may
// itself subscribe, unsubscribe or fire.
class EventHub
{
public:
    static EventHub& get()
    {
        static EventHub hub;
        return hub;
    }

    // Sets m_stop under the lock so that the waiting thread cannot miss it, then joins. Events
    // still queued are dropped, since run tests m_stop before it takes the next one.
    ~EventHub()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    int subscribe(const std::string& name, EventCallback cb, void* user)
    {
        if (!cb)
            return -1;
        std::lock_guard<std::mutex> lock(m_mutex);
        startLocked();
        m_subs[name].push_back({++m_nextId, std::move(cb), user});
        return 0;
    }

    // Removes every subscription of the name at once, whoever made it; a name with none gives -1.
    int unsubscribe(const std::string& name)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_subs.find(name);
        if (it == m_subs.end())
            return -1;
        m_subs.erase(it);
        // A callback of this name that is running now may still use its subscriber: wait for
        // it, unless it is the caller itself.
        if (std::this_thread::get_id() != m_thread.get_id())
            m_cv.wait(lock, [&] { return m_runningName != name; });
        return 0;
    }

    void fire(const std::string& name, std::vector<uint8_t> payload)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            startLocked();
            m_queue.push_back({name, std::move(payload)});
            ++m_fired;
        }
        // The event thread, flush and unsubscribe all wait on m_cv. notify_one could wake one
        // whose condition is still false and leave the event thread asleep.
        m_cv.notify_all();
    }

    // Waits for the events fired before the call, not for later ones: with m_fired at 7 it returns
    // true once m_done reaches 7, and false on timeout. Do not call it from a callback, whose own
    // event counts as done only after the callback returns.
    bool flush(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const long long target = m_fired;
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_done >= target; });
    }

    std::vector<std::string> delivered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delivered;
    }

    void clearDelivered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delivered.clear();
    }

private:
    // The caller must hold m_mutex, or two first calls could both start a thread.
    void startLocked()
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            Pending ev = std::move(m_queue.front());
            m_queue.pop_front();
            // The ids are gathered before the first callback, so a subscription made during
            // delivery gets the next event, not this one.
            std::vector<int> ids;
            if (auto it = m_subs.find(ev.name); it != m_subs.end())
                for (const Subscription& s : it->second)
                    ids.push_back(s.id);
            for (int id : ids) {
                // Looked up again for every callback: one unsubscribed meanwhile is skipped.
                const Subscription* sub = find(ev.name, id);
                if (!sub)
                    continue;
                // Copied because sub points into m_subs, and an unsubscribe may erase that entry
                // as soon as the lock is released.
                EventCallback cb = sub->callback;
                // Set before the unlock, so that unsubscribe on another thread sees the callback
                // as running.
                m_runningName = ev.name;
                lock.unlock();
                std::vector<uint8_t> copy = ev.payload;   // each callback gets its own bytes
                cb(copy.empty() ? nullptr : copy.data());
                lock.lock();
                m_runningName.clear();
                m_cv.notify_all();
            }
            // An event with no subscribers is listed and counted too; otherwise flush would wait
            // for it in vain.
            m_delivered.push_back(ev.name);
            ++m_done;
            m_cv.notify_all();
        }
    }

    const Subscription* find(const std::string& name, int id) const
    {
        auto it = m_subs.find(name);
        if (it == m_subs.end())
            return nullptr;
        for (const Subscription& s : it->second)
            if (s.id == id)
                return &s;
        return nullptr;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, std::vector<Subscription>> m_subs;
    std::deque<Pending> m_queue;
    std::vector<std::string> m_delivered;
    // Name of the event whose callback is running, empty between callbacks.
    std::string m_runningName;
    long long m_fired = 0, m_done = 0;
    int m_nextId = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// The bytes of the int as they lie in memory: 2 becomes 02 00 00 00 on a little-endian machine
// with a 4-byte int.
std::vector<uint8_t> intPayload(int v)
{
    std::vector<uint8_t> p(sizeof v);
    std::memcpy(p.data(), &v, sizeof v);
    return p;
}

} // namespace

int subscribe(const std::string& name, EventCallback callback, void* user)
{
    return EventHub::get().subscribe(name, std::move(callback), user);
}

int unsubscribe(const std::string& name) { return EventHub::get().unsubscribe(name); }

void fireEvent(const std::string& name, const std::vector<uint8_t>& payload)
{
    EventHub::get().fire(name, payload);
}

bool flushEvents(int timeoutMs) { return EventHub::get().flush(timeoutMs); }
std::vector<std::string> deliveredEvents() { return EventHub::get().delivered(); }
void clearDeliveredEvents() { EventHub::get().clearDelivered(); }

void fireStateEvents(const State& a, const State& b)
{
    // The payload of the mode and flag events is the new value as an int.
    if (a.link == 2 && b.link != 2)
        fireEvent("disconnect", intPayload(b.link));
    if (a.userMode != b.userMode)
        fireEvent("userChanged", intPayload(b.userMode));
    if (a.deviceMode != b.deviceMode)
        fireEvent("deviceModeChanged", intPayload(b.deviceMode));
    if (a.enabled != b.enabled)
        fireEvent("enableChanged", intPayload(b.enabled ? 1 : 0));
    if (a.debugMode != b.debugMode)
        fireEvent("debugModeChanged", intPayload(b.debugMode));

    const OneToMoreSim& oa = a.conveyor.oneToMore;
    const OneToMoreSim& ob = b.conveyor.oneToMore;
    // Either field can fire the event, but the payload is masterSlaveState alone, so it can arrive
    // with an unchanged number.
    if (oa.masterConnected != ob.masterConnected || oa.masterSlaveState != ob.masterSlaveState)
        fireEvent("Events_MasterConnectChanged", intPayload(ob.masterSlaveState));
    // Collected over all places first, so that several changed slaves give one event instead of
    // one each.
    bool slavesChanged = false, devicesChanged = false;
    for (size_t i = 0; i < ob.slaves.size(); ++i) {
        slavesChanged |= oa.slaves[i].state != ob.slaves[i].state;
        devicesChanged |= oa.remoteDevices[i].state != ob.remoteDevices[i].state;
    }
    if (slavesChanged)
        fireEvent("Events_SlaveConnectChanged");
    if (devicesChanged)
        fireEvent("Events_MonitorDeviceStateChanged");
    // New vision monitor data go out with their event, the items one after the other.
    auto items = [](const std::vector<std::vector<uint8_t>>& list) {
        // No lengths or separators go in: items {1,2} and {3} become 1,2,3, so the receiver must
        // know the item sizes.
        std::vector<uint8_t> out;
        for (const auto& item : list)
            out.insert(out.end(), item.begin(), item.end());
        return out;
    };
    if (oa.masterItems != ob.masterItems || oa.masterStream != ob.masterStream)
        fireEvent("Events_MonitorMasterDataChanged", items(ob.masterItems));
    if (oa.slaveItems != ob.slaveItems)
        fireEvent("Events_MonitorSlaveDataChanged", items(ob.slaveItems));
}

} // namespace conveyor
} // namespace sim
