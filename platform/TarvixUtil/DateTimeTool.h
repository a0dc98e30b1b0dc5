#pragma once
// Elapsed-time measurement on a monotonic clock (immune to changes of the wall clock).

#include <cstdint>

namespace TarvixUtil {

class DateTimeTool
{
public:
    // A stamp in milliseconds of the steady clock.
    static int64_t GetTimeStamp();
    // Milliseconds since `stamp`; 0 for a stamp that lies in the future.
    static uint64_t TimeSpentMs(int64_t stamp);
};

} // namespace TarvixUtil
