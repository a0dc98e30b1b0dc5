#pragma once

// Pendants that save one controller file take turns by a folder beside it: "." + name +
// ".lock" (name + ".lock" on a server that refuses names beginning with a dot).  Creating a
// folder fails when the name is taken, atomically on every FTP server, where a rename
// replaces whatever is there.
//
// The lock is a lease (ControllerFileLease): its holder names itself in the folder's
// "owner" file, by this pendant's lasting name and a token drawn for the save, and writes it
// again while it saves.  A lock whose owner file has not changed for a lease, as a waiting
// pendant sees it on its own clock, is a dead pendant's and is taken over; where the server
// tells file times, one older than the file this pendant has just written by more than a
// lease is taken over at first sight.  A lock of this pendant's own that no save of this
// program holds (left by a run that was killed, or by a save whose link dropped) is taken
// back at once, and one this program could not remove is removed at its next save to the
// same server.
//
// Only parties that take the lock are kept out: the controller itself, or a tool that
// writes the file directly, is not.

#include <TarvixUtil/Ftp.h>

#include <functional>
#include <memory>
#include <string>

class ControllerFileLease;

class ControllerFileLock
{
public:
    struct Times
    {
        // How long a pendant waits for another one's save to end; longer than a lease, so
        // that a dead pendant's lock is always taken over within it.  A save on a sound link
        // holds the lock for about a second; the client's stop check ends the wait.
        int waitMs = 30000;
        // Not renewed for this long, a lock is a dead pendant's.
        int leaseMs = 12000;
        // How often the holder renews it: well under the lease, so that a renewal held up by
        // a slow link does not let the lease run out.
        int renewMs = 2000;
        int pollMs = 250;
    };

    enum class Taken {
        Held,   // this pendant holds it
        Busy,   // another pendant's save holds it: nothing may be sent
        Failed, // the server would not tell or would not let it be taken (failure() says why)
    };

    // The times every guard starts from (tests shorten them); process-wide.
    static Times defaultTimes();
    static void setDefaultTimes(const Times& times);

    // `remote` the controller's file; `scratch` a local path for the owner file's bytes.
    ControllerFileLock(ftp::client& client, std::string remote, std::string scratch, Times times);
    ~ControllerFileLock();
    ControllerFileLock(const ControllerFileLock&) = delete;
    ControllerFileLock& operator=(const ControllerFileLock&) = delete;

    // While take() waits for another pendant's save: the seconds the wait may still last,
    // often; -1 once it is over.  Called on the thread that takes the lock.
    void setWaitReport(std::function<void(int secondsLeft)> report) { m_report = std::move(report); }

    // Waits up to Times::waitMs for the lock (the client's stop check ends the wait).
    // `freshFile`: a file this pendant has just written on the server (its upload's
    // temporary), whose time is the server's "now"; empty: a dead pendant's lock is judged
    // by watching it only.  A temporary under the name for servers that refuse dotted names
    // selects the lock's name of that kind.
    Taken take(const std::string& freshFile);
    // Whether the lock is still this save's for sure (renewed, not taken over): asked just
    // before the rename.
    bool holds() const;
    // Removes the lock if this pendant holds it, also after a broken transfer (the client
    // opens a new connection then) and whatever the stop check says.  When the server cannot
    // be reached, it is removed at this program's next save to the same server.
    void release();

    ftp::failure failure() const { return m_failure; }
    // The server refused the lock's folder outright (no lock there): it cannot take turns.
    bool refusedByServer() const { return m_refusedByServer; }

    static std::string lockFolder(const std::string& remote, bool dotted);

private:
    enum class Owner { Mine, Another, None, Unknown };

    // The owner file's bytes now (None: there is none; Unknown: no answer).
    Owner readOwner(const std::string& folder, std::string& bytes);
    Owner ownerNow();
    bool takeOver(const std::string& seen);
    bool removeLeftBehind();
    void report(int secondsLeft);

    ftp::client& m_client;
    std::string m_remote;
    std::string m_scratch;
    Times m_times;
    std::string m_folder;
    std::string m_self; // this pendant's lasting name
    std::string m_save; // this save's token in the owner file: drawn anew each time
    std::unique_ptr<ControllerFileLease> m_lease;
    std::function<void(int)> m_report;
    bool m_held = false;
    bool m_refusedByServer = false;
    ftp::failure m_failure = ftp::failure::none;
};
