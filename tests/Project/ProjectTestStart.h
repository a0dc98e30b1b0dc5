#pragma once

// What every project suite sets up first: the log in the sandbox, the simulated controller
// connected and holding the sample project "Demo", the UI context and the shell's resources.

#include <InitLog.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>

#include <QString>

#include <functional>

namespace ProjectTest {

inline QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }

// False when a part could not start.  `tune` changes the simulator's start values.
inline bool start(const std::function<void(sim::Config &)> &tune = {})
{
    if (sandbox().isEmpty())
        return false;
    TarvixLog::knobs::setLogFolder((sandbox() + QStringLiteral("/log/")).toStdString());
    TarvixLog::knobs::registerAllMetaTypes();
    if (!initLog())
        return false;
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    if (tune)
        tune(config);
    sim::configure(config);
    if (!g_pContext->InitContext())
        return false;
    pendaraInitResources();
    sim::projects::clear();
    sim::projects::seedSample();
    return g_pContext->GetQmlEngin() != nullptr;
}

} // namespace ProjectTest
