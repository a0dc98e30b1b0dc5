/*
 * Keeps burner results for two kinds of reader: one wants the latest event of any device, the
 * other follows a single device. One mutex covers both, so a reader gets a whole record and not a
 * half-written one.
 */
#include "BurnStatusStore.h"

#include <cstdio>

namespace havrek {

void BurnStatusStore::set(const HavrekStatus &record, int device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_overall = record;
    if (device >= 0 && device < kDevices)
        m_devices[std::size_t(device)] = record;
    std::printf("SetStatus:m_status.status=%d\nSetStatus:m_status.errorCode=%d\nSetStatus:m_status.progress=%d\n"
                "SetStatus:m_status.errorString=%s\n",
                record.status, record.errorCode, record.progress, record.errorString.c_str());
}

HavrekStatus BurnStatusStore::get(int device) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return device >= 0 && device < kDevices ? m_devices[std::size_t(device)] : m_overall;
}

void BurnStatusStore::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_overall = {};
    m_devices.fill({});
}

void BurnStatusStore::setAllStatus(int status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Progress and error details stay as they were; just the status word changes.
    m_overall.status = status;
    for (auto &d : m_devices)
        d.status = status;
}

} // namespace havrek
