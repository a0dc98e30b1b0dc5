#pragma once

// The conveyor-tracking side of the simulated controller's state: sixteen belts with their
// encoders, sensors and workpiece queues, the one-to-many vision link, the data service and
// the controller's identity as the model library reports it.  One member of sim::State.

#include "BeltTraffic.h"

#include <array>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct BeltSim {
    // Encoder: position = encoderBase + speed x (now - encoderSinceMs) / 1000, so the belt
    // moves with the clock without a tick.
    int64_t encoderBase = 0;
    double speed = 0.0;                 // counts per second, sign = direction
    int64_t encoderSinceMs = 0;         // simulator clock when encoderBase was taken
    // Sensor: the position latched by the last trigger and the number of triggers.
    int64_t latchedPos = 0;
    uint16_t triggerCount = 0;
    // Workpieces waiting on the belt (at most ten are tracked) and those gone past the
    // downstream boundary since the last clear.
    std::vector<int64_t> queue;
    uint32_t beyondBoundary = 0;
    // What the controller took over from the last accepted belt file and group commits.
    bool enabled = false;
    int16_t beltType = 0;
    int16_t wobjCoorId = 0;
    double resolution = 0.0;            // pulses per mm (or degree)
    std::array<double, 9> caliMat{};
    int lastGroup = -1;                 // last committed parameter group, -1 none
    int commits = 0;
};

struct RemoteDeviceSim {
    std::string address;
    uint32_t port = 0;
    uint8_t state = 0;                  // 0 off line, 1 on line
};

struct OneToMoreSim {
    std::array<std::string, 4> masterAddresses{{"192.168.1.21", "192.168.1.22", "", ""}};
    std::array<uint32_t, 4> masterPorts{{6000, 6000, 0, 0}};
    std::array<uint8_t, 4> masterConnected{};
    std::array<RemoteDeviceSim, 4> slaves{};
    std::array<RemoteDeviceSim, 4> remoteDevices{};
    uint8_t masterSlaveState = 0;       // 0 idle, 1 connected, 2 connecting
    std::array<uint8_t, 5> config{};    // the five bytes of the one-to-many configuration
    // Vision monitor data (header values, master stream, item lists).
    uint8_t monitorBelt = 255;          // belt the vision monitor follows, 255 none
    std::vector<uint16_t> headerValues{{0, 26, 50}};
    std::vector<uint8_t> masterStream;  // the stream read of the master side
    std::vector<std::vector<uint8_t>> masterItems;
    std::vector<std::vector<uint8_t>> slaveItems;
    int itemsPerPage = 20;              // items of a list per reply page
    int pageIndexSkip = 0;              // a test fault: add this to the second page's index
};

struct ConveyorState {
    std::array<BeltSim, 16> belts{};
    BeltTraffic traffic{};              // workpieces arriving on running belts
    OneToMoreSim oneToMore;
    int monitorBelt = -1;               // belt chosen for monitoring by 1572, -1 none
    bool dataServiceReady = true;
    // Answers of the model library's own state checks by mask (others: see Model.cpp).
    std::map<unsigned long long, bool> checks;
    std::string robotName = "VR6-900-01";   // empty: the name query fails
    int robotNameResult = 0;
    int versionResult = 0;              // non-zero: the version query fails with it
    uint64_t forcedIo[4] = {0, 0, 0, 0};
    uint64_t ioWords[2] = {0, 0};       // 977: the second holds the digital outputs
    std::array<double, 6> userFrame{};  // work-object user frame answered for every number
    bool cameraConnected = false;       // the camera link behind 1559
    std::string cameraReply = "1,100.000,200.000,0.000";
};

} // namespace sim
