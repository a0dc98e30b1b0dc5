#include "EndDeadline.h"

#include <HoldToRunLine.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace Pendara {

void exitPastEndDeadline(int code)
{
    static std::atomic<bool> armed{false};
    if (armed.exchange(true))
        return;
    HoldToRunLine::beginEnd(HoldToRunLine::kEndMs);
    const int ms = HoldToRunLine::endMsLeft(HoldToRunLine::kEndMs) + kEndGraceMs;
    // Not joined: an end that keeps its deadline leaves with the process before it wakes.
    std::thread([ms, code] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // Nothing that may wait: a call that hangs may hold the log or a lock of Qt's.
        static const char said[] = "Pendara: the end passed its deadline, leaving now\n";
        [[maybe_unused]] const ssize_t written = ::write(2, said, sizeof said - 1);
        std::_Exit(code);
    }).detach();
}

} // namespace Pendara
