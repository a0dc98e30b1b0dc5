#pragma once
// Status of an image burner: one overall record and one per device, written by the vendor's
// callbacks and copied by the host's polling.

#include "HavrekRecords.h"

#include <array>
#include <mutex>

namespace havrek {

class BurnStatusStore
{
public:
    static constexpr int kDevices = 8;
    // Writes the record into the overall record and, for 0..7, into that device's record.
    void set(const HavrekStatus &record, int device);
    // Copy of a device's record; -1 (or any index outside 0..7) the overall record.
    HavrekStatus get(int device) const;
    void clear();
    // Sets every device's status word (and the overall one).
    void setAllStatus(int status);

private:
    mutable std::mutex m_lock;
    HavrekStatus m_overall;
    std::array<HavrekStatus, kDevices> m_devices;
};

} // namespace havrek
