#pragma once
// A flow clock for tests: each pause of the flow takes a third of its length, and the clock
// moves on as if the whole pause had passed.  The flow's watchdogs thus see the pauses they
// were written for plus the real time of the work between them (a board's answer, an SSH
// round trip), while no test waits the pauses out in full.  A watchdog of 60 one-second
// pauses still gives a silent peer 20 s of real time.

#include <FlowClock.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace boardemu {

inline havrek::FlowClock shortClock()
{
    constexpr int kDivisor = 3;
    auto skipped = std::make_shared<std::atomic<std::int64_t>>(0);
    const havrek::FlowClock wall = havrek::FlowClock::wall();
    return {[skipped, wall] { return wall.now() + skipped->load(); },
            [skipped, wall](int ms) {
                const int real = ms > 0 ? ms / kDivisor : 0;
                wall.sleep(real);
                skipped->fetch_add(ms > 0 ? ms - real : 0);
            }};
}

} // namespace boardemu
