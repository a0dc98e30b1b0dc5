#include "ControllerFileLease.h"

#include <TarvixUtil/FileSystem.h>

#include <algorithm>
#include <sstream>

LockOwner LockOwner::of(const std::string& bytes)
{
    std::istringstream words(bytes.substr(0, bytes.find('\n')));
    LockOwner o;
    unsigned long long count = 0;
    words >> o.pendant >> o.save >> count >> o.leaseMs;
    o.leaseMs = std::max(0LL, o.leaseMs);
    return o;
}

ControllerFileLease::ControllerFileLease(ftp::client& like, std::string ownerFile, std::string scratch,
                                         LockOwner self, std::chrono::milliseconds renew,
                                         std::chrono::milliseconds lease)
    : m_client(0, 0, true), m_like(like), m_ownerFile(std::move(ownerFile)), m_scratch(std::move(scratch)),
      m_self(std::move(self)), m_renew(renew), m_lease(lease), m_lastAnnounced(lease), m_announced(lease)
{
    m_client.set_stop_check([this] { return m_stopping.load(); });
}

ControllerFileLease::~ControllerFileLease()
{
    stop();
}

bool ControllerFileLease::write(ftp::client& client)
{
    const auto began = std::chrono::steady_clock::now();
    const std::chrono::milliseconds announced = m_announced;
    const std::string text = m_self.pendant + " " + m_self.save + " " + std::to_string(m_count++) + " "
                             + std::to_string(announced.count()) + "\n";
    const bool written = TarvixUtil::MakeParentFolder(m_scratch) && TarvixUtil::WriteAllTextToFile(m_scratch, text);
    const bool sent = written && client.upload_file_auto(m_scratch, m_ownerFile);
    TarvixUtil::FileDelete(m_scratch);
    const auto ended = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The next write announces room for three writes as slow as this one.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - began);
    m_announced = std::min(longestLease, std::max({m_announced, m_lease, 3 * took + m_renew}));
    // Periods counted from start to start: a slow write is followed by the next at once.
    m_nextWrite = began + m_renew;
    if (!sent) {
        m_failure = written ? client.last_failure() : ftp::failure::local;
        return false;
    }
    m_lastWrite = ended;
    m_lastAnnounced = announced;
    return true;
}

bool ControllerFileLease::start()
{
    // A server that allows one session per account: named on the save's own session, and
    // not renewed (the save holds it for one lease at most).
    if (!m_client.connect_like(m_like).is_positive())
        return write(m_like);
    if (!write(m_client))
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ControllerFileLease::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_until(lock, m_nextWrite, [this] { return m_stopping.load(); }))
                return;
            // Past the point where another pendant may take it: written no more.
            if (std::chrono::steady_clock::now() - m_lastWrite >= m_lastAnnounced - m_renew)
                m_lost = true;
            if (m_lost)
                return;
        }
        write(m_client);
    }
}

void ControllerFileLease::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool ControllerFileLease::holds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_lost && std::chrono::steady_clock::now() - m_lastWrite < m_lastAnnounced - m_renew;
}
