#pragma once

// What every project suite sets up first: the log in the sandbox, the simulated controller
// connected and holding the sample project "Demo", the UI context and the shell's resources,
// through the shell kit's start-up without the main window.

#include <ShellTestKit.h>

#include <Simulator/Sim.h>

#include <QString>

#include <functional>

namespace ProjectTest {

using ShellTest::sandbox;

// False when a part could not start.  `tune` changes the simulator's start values.
inline bool start(const std::function<void(sim::Config &)> &tune = {})
{
    // The log and the context live as long as the suite.
    static ShellTest::Shell shell;
    ShellTest::Options options;
    options.workFolder = false;
    options.logLevel = -1;
    options.bootRetryMs.clear();
    if (!shell.prepare(options)) {
        qWarning("%s", qPrintable(shell.error()));
        return false;
    }
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    if (tune)
        tune(config);
    if (!shell.startContext(config)) {
        qWarning("%s", qPrintable(shell.error()));
        return false;
    }
    sim::projects::clear();
    sim::projects::seedSample();
    return true;
}

} // namespace ProjectTest
