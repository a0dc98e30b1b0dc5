// The pendant's program keys: handed to the device object, which emits them on its thread.

#include "ServiceCall_p.h"

#include <Simulator/Sim.h>

namespace sim {
namespace device {

void pressProgramKey(ProgramKey key, int state)
{
    static const char* const names[] = {"controlPanel", "start", "stop", "next", "back"};
    core().record("Device::programKey", std::string(names[int(key)]) + ", " + std::to_string(state), true);
    if (DeviceListener* l = core().deviceListener())
        l->programKeyChanged(int(key), state);
}

} // namespace device
} // namespace sim
