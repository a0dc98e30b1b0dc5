#pragma once

// A save's hold on the lock beside a controller file, kept alive while the save runs: its
// owner file names the pendant, the save and the lease ("<pendant> <save> <count> <lease
// ms>") and is written again, with the count raised, at a period well under the lease, on a
// session of its own beside the save's (which may be busy with a long transfer).  A lock
// whose owner file has not changed for its lease is a dead pendant's: the others watch it
// change on their own clocks, so no server time and no clock of another machine is needed.
// A server that paces even small transfers (seconds for a few bytes) gets a longer lease,
// announced in the file, so that a live holder is never judged dead.  Once the lease may
// have run out the holder writes no more: a lock taken over is left to its new holder.

#include <TarvixUtil/Ftp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Who an owner file names.
struct LockOwner {
    std::string pendant;
    std::string save;
    long long leaseMs = 0; // as announced; 0: not said

    // The words of the file; empty ones when it holds none.
    static LockOwner of(const std::string& bytes);
    bool operator==(const LockOwner& o) const { return pendant == o.pendant && save == o.save; }
    bool named() const { return !pendant.empty() && !save.empty(); }
};

class ControllerFileLease
{
public:
    // `like`: the save's logged-in client (this lease logs in to the same server, or uses it
    // where the server allows no second session);
    // `ownerFile` the lock's owner file; `scratch` a local path for its bytes.
    ControllerFileLease(ftp::client& like, std::string ownerFile, std::string scratch, LockOwner self,
                        std::chrono::milliseconds renew, std::chrono::milliseconds lease);
    ~ControllerFileLease();
    ControllerFileLease(const ControllerFileLease&) = delete;
    ControllerFileLease& operator=(const ControllerFileLease&) = delete;

    // Names this save in the owner file and starts renewing it; false (failure() says why)
    // when the first write did not get through.
    bool start();
    // Stops renewing (at once: a write under way is ended).
    void stop();
    // Whether the lock is still this save's for sure: renewed recently enough that no other
    // pendant can have judged it dead, and not found taken over.
    bool holds() const;
    ftp::failure failure() const { return m_failure; }

private:
    // The longest lease a holder announces.
    static constexpr std::chrono::milliseconds longestLease{120000};

    bool write(ftp::client& client);
    void run();

    ftp::client m_client;
    ftp::client& m_like;
    std::string m_ownerFile;
    std::string m_scratch;
    LockOwner m_self;
    std::chrono::milliseconds m_renew;
    std::chrono::milliseconds m_lease;
    unsigned m_count = 0;
    ftp::failure m_failure = ftp::failure::none;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping{false};
    bool m_lost = false;
    std::chrono::steady_clock::time_point m_lastWrite; // when the last write got through
    std::chrono::steady_clock::time_point m_nextWrite; // when the next one is due
    std::chrono::milliseconds m_lastAnnounced;         // the lease it announced
    std::chrono::milliseconds m_announced;             // the lease the next write announces
    std::thread m_thread;
};
