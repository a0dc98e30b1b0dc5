#pragma once

// Entry points of the simulated controller for the controller-side stand-ins (the context
// library, the device library).  System code never includes this header.
//
// Order of use: a test calls sim::configure() (Simulator/Sim.h) first; the context's
// InitContext() calls sim::initContext(); the first call of any accessor below creates the
// service objects and starts the controller thread (the application object exists by then).

#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/IUser.h>

#include <string>

class QQmlEngine;

namespace sim {

// The context's readiness as configured: true, false, or a thrown std::runtime_error.
// Without a configure() call it loads the configuration (built-in default, then the file
// "./PendaraSim.json" in the working folder, then the file named by PENDARA_SIM_CONFIG).
bool initContext();

// Each is one fixed object for the life of the process, or null when configured absent
// (or when the context threw and is configured not to work afterwards).
TarvixBusiness::IController* controller();
TarvixBusiness::IProject* project();
TarvixBusiness::ILanguage* language();
TarvixBusiness::IUser* user();

// An engine a test hands to the context instead of the UI context's own; null = none.
void setQmlEngine(QQmlEngine* engine);
QQmlEngine* qmlEngineOverride();

// --- the pendant device -------------------------------------------------------------

bool devicePresent();
int keySwitchMode();

// Answers a pendant command from the script and records it; never runs anything.
int osCommand(const std::string& command, std::string* output);

// The device object receives key, wheel and notice events through this and emits them on
// its own thread.
class DeviceListener
{
public:
    virtual ~DeviceListener() = default;
    virtual void keySwitchTurned(int mode) = 0;
    virtual void mechUnitKey() = 0;
    virtual void calibrationNotice() = 0;
    virtual void wheelTurned(int delta) = 0;
    // A program key (sim::device::ProgramKey as int) pressed (1) or released (0).
    virtual void programKeyChanged(int key, int state) { (void)key; (void)state; }
};
void setDeviceListener(DeviceListener* listener);

} // namespace sim
