#pragma once
// Time as the update flow sees it: the pauses between its steps and the clock of its
// watchdogs.  The library runs on the wall clock; a test hands in a clock whose pauses are
// short, so that no test waits out the board's real pacing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace havrek {

struct FlowClock
{
    std::function<std::int64_t()> now;  // milliseconds of a steady clock
    std::function<void(int)> sleep;     // blocks the calling thread for the milliseconds

    static FlowClock wall()
    {
        return {[] {
                    return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
                },
                [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0)); }};
    }
};

} // namespace havrek
