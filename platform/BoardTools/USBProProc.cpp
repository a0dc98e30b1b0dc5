// USB image burn plug-in: boards appear with the device-arrival message (or are there when
// the burn starts) and are "burned" through the callbacks, never written.

#include "BoardTools/PluginAbi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace boardtools;

namespace {

// The values of the Windows message WM_DEVICECHANGE and its arrival and removal events.
constexpr unsigned kDeviceChange = 0x219;
constexpr std::uintptr_t kArrival = 0x8000;
constexpr std::uintptr_t kRemoval = 0x8004;

// Held by the operations while they change the board sets or the thread list; the burn threads do
// not take it themselves.
std::mutex g_lock;
BurnCallbacks g_callbacks{};
std::string g_image;
std::set<int> g_devices;
// Boards whose burn was started in this run, whether or not it has ended.
std::set<int> g_burned;
// Polled by the burn threads between steps without the lock, hence atomic.
std::atomic<bool> g_burning{false};
// Must stay declared before g_joinAtExit, so that the threads are joined before this vector is
// destroyed; destroying a joinable std::thread ends the process.
std::vector<std::thread> g_threads;

// Burns still running when the library goes away are ended and waited for.
struct JoinAtExit
{
    ~JoinAtExit()
    {
        g_burning = false;
        for (auto &t : g_threads)
            if (t.joinable())
                t.join();
    }
} g_joinAtExit;

void call(int entry, std::uintptr_t value, int id)
{
    if (g_callbacks.fn[entry])
        g_callbacks.fn[entry](nullptr, value, id);
}

void burnDevice(int id)
{
    call(14, 0, id);  // the board entered its download mode
    const int fail = envInt("BOARDTOOLS_A40I_FAIL", 0);
    if (!fileExists(g_image)) {
        call(1, 0x101, id);  // the image cannot be opened
        return;
    }
    call(4, 0x56, id);
    // Reports 0, 25, 50, 75 and 100. The flag is read before each step, so a stop takes effect
    // after at most one callback and one pause.
    for (int p = 0; p <= 100 && g_burning; p += 25) {
        call(0, std::uintptr_t(p), id);
        stepPause();
    }
    // A stopped burn reports neither an end nor an error.
    if (!g_burning)
        return;
    if (fail)
        call(1, std::uintptr_t(fail), id);
    else
        call(3, 0, id);
    record("USBProProc.burned " + std::to_string(id) + (fail ? " failed" : " ok"));
}

// Starts the burn of every connected board not yet burned in this run.
void burnWaiting()
{
    for (int id : g_devices)
        if (g_burned.insert(id).second)
            g_threads.emplace_back(burnDevice, id);
}

int init(Interface *, void *, Interface *, const BurnCallbacks *callbacks)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The table is copied, so the caller's own need not outlive this call.
    g_callbacks = *callbacks;
    g_devices.clear();
    for (int i = 0; i < envInt("BOARDTOOLS_A40I_DEVICES", 0) && i < 8; ++i)
        g_devices.insert(i);
    record("USBProProc.init");
    return 0;
}

int setImage(Interface *, const char *path)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_image = path ? path : "";
    record("USBProProc.setImage " + g_image);
    return 0;
}

int deviceMessage(Interface *, void *, unsigned msg, std::uintptr_t w, std::intptr_t)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (msg != kDeviceChange)
        return 0;
    if (w == kArrival) {
        int id = 0;
        // Takes the lowest free number: with boards 0 and 2 connected the new one is 1. Numbers
        // run from 0 to 7, and a ninth board is recorded but not added.
        while (g_devices.count(id))
            ++id;
        if (id < 8)
            g_devices.insert(id);
        record("USBProProc.arrival " + std::to_string(id));
        // During a run a new board is started at once; otherwise it waits for start.
        if (g_burning)
            burnWaiting();
    } else if (w == kRemoval && !g_devices.empty()) {
        // The board is not read from the message, so the highest number goes. Dropping it from
        // g_burned lets the same number be burned again if it returns during the run.
        const int id = *g_devices.rbegin();
        g_devices.erase(id);
        g_burned.erase(id);
        record("USBProProc.removal " + std::to_string(id));
    }
    return 0;
}

int start(Interface *)
{
    std::lock_guard<std::mutex> guard(g_lock);
    record("USBProProc.start");
    // Set before the threads are created, as a thread that found it false would quit without
    // progress.
    g_burning = true;
    g_burned.clear();
    burnWaiting();
    return 0;
}

int stop(Interface *)
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        record("USBProProc.stop");
        g_burning = false;
        // The threads are taken out under the lock but joined after its release: a callback that
        // enters deviceMessage needs the lock, and joining while holding it would block both
        // sides. For the same reason stop must not be called from a burn callback, whose thread
        // would be joining itself.
        threads.swap(g_threads);
    }
    for (auto &t : threads)
        t.join();
    return 0;
}

int mode(Interface *, int value)
{
    record("USBProProc.mode " + std::to_string(value));
    return 0;
}

int option(Interface *, const char *name, const void *value, int size)
{
    int v = 0;
    // Only 4-byte values are read as an int; any other size is logged as 0.
    if (size == 4)
        v = *static_cast<const int *>(value);
    record(std::string("USBProProc.option ") + name + "=" + std::to_string(v));
    return 0;
}

int unused(Interface *) { return 0; }

// Callers go by index: 0 init, 1 setImage, 3 deviceMessage, 4 start, 5 stop, 10 mode, 12 option.
// The other slots return 0 and record nothing.
void *const g_ops[16] = {
    reinterpret_cast<void *>(&init), reinterpret_cast<void *>(&setImage), reinterpret_cast<void *>(&unused),
    reinterpret_cast<void *>(&deviceMessage), reinterpret_cast<void *>(&start), reinterpret_cast<void *>(&stop),
    reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&unused),
    reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&mode), reinterpret_cast<void *>(&unused),
    reinterpret_cast<void *>(&option), reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&unused),
    reinterpret_cast<void *>(&unused)};
Interface g_interface{g_ops};

} // namespace

extern "C" __attribute__((visibility("default"))) Interface *GetPluginInterface()
{
    return &g_interface;
}
