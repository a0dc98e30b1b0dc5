/*
 * Takes millisecond stamps from the steady clock and measures the time since them. The clock's
 * starting point is unspecified, so a stamp is no date and only differences mean something.
 */
#include <TarvixUtil/DateTimeTool.h>

#include <chrono>

namespace TarvixUtil {

int64_t DateTimeTool::GetTimeStamp()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t DateTimeTool::TimeSpentMs(int64_t stamp)
{
    const int64_t now = GetTimeStamp();
    // With now at 1250, stamp 1000 gives 250. Stamp 1300 gives 0, where the cast of -50 would wrap
    // to a huge number.
    return now > stamp ? static_cast<uint64_t>(now - stamp) : 0;
}

} // namespace TarvixUtil
