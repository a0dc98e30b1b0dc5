#pragma once

// Shared start of the simulator tests: the default configuration, the context, the
// controller, and a bounded wait that keeps the test's event loop running.

#include <Simulator/Context.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace simtest {

// Starts the simulator with `config`; null when the controller is configured absent.
inline TarvixBusiness::IController* start(const sim::Config& config = sim::defaultConfig())
{
    sim::configure(config);
    if (!sim::initContext())
        return nullptr;
    return sim::controller();
}

// Restores the default state and connects, once queued work has settled.
inline void resetConnected()
{
    sim::reset();
    sim::link::connectNow();
    sim::flush();
}

// Waits for an event, not a time: the limit only ends a wait that will never be met, so it is
// generous enough for a sanitized build on a busy machine.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace simtest
