#include "ServicesProject_p.h"

#include "../ServiceCall_p.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sim {
namespace parse {

// Parses in progress: a blocking trigger counts while it runs, a background parse (after a
// switch or a rename of the active project) until its scaled time has passed.
namespace {
std::mutex g_mutex;
std::condition_variable g_cv;
int g_running = 0;
int g_epoch = 0;
}

void begin()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_running;
}

void end()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_running > 0)
            --g_running;
    }
    g_cv.notify_all();
}

void startInBackground()
{
    int epoch = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_running;
        epoch = g_epoch;
    }
    const int ms = core().read([](const State& s) { return s.parseTimeMs; });
    core().onController([epoch] {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (epoch != g_epoch)
                return;   // reset meanwhile
        }
        core().update([](State& s) { s.parseNeeded = s.parseResult == 0 ? 0 : 1; });
        end();
    }, ms);
}

bool wait(int timeoutMs)
{
    const int generation = core().callGeneration();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(g_mutex);
    // In steps, so that a lost link ends the wait.
    while (g_running > 0) {
        if (core().linkGeneration() != generation)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        g_cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    lock.unlock();
    return core().linkGeneration() == generation && core().read([](const State& s) { return s.parseNeeded == 0; });
}

bool running()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_running > 0;
}

void reset()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_epoch;
        g_running = 0;
    }
    g_cv.notify_all();
}

} // namespace parse
} // namespace sim
