#pragma once

// Whether the panel's thread goes on while the simulated controller holds one of its calls:
// `act` runs on the panel's thread and makes the call somewhere (on a worker, if the code
// is right).  While the call is held the panel's timers must still fire.  Made on the
// panel's thread the call would never end: a guard lets it go after a while, and the answer
// is false.

#include <Simulator/Sim.h>

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace simtest {

inline bool heldCallLeavesThePanelFree(const std::string& name, const std::function<int()>& act, int& result)
{
    const int calls = sim::callCount(name);
    sim::script(name).block();
    bool panelRan = false;
    std::atomic<bool> done{false}, guardReleased{false};
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sim::callCount(name) > calls) {
            panelRan = !guardReleased;   // the call still held
            watch.stop();
            sim::script(name).release();
        }
    });
    watch.start();
    std::thread guard([&] {
        for (int i = 0; i < 3000 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            guardReleased = true;
            sim::script(name).release();
        }
    });
    result = act();
    done = true;
    guard.join();
    sim::script(name).clear();
    return panelRan;
}

} // namespace simtest
