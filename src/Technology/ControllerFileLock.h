#pragma once

// Pendants that save one controller file take turns by a folder beside it: "." + name +
// ".lock" (name + ".lock" on a server that refuses names beginning with a dot).  Creating a
// folder fails when the name is taken, atomically on every FTP server, where a rename
// replaces whatever is there.  The holder names itself in the folder's "owner" file with a
// token drawn for this save, by which it tells its own lock from one that took it over; the
// file's time on the server's clock tells how long the lock has been held.  A lock older
// than any save can take is a dead pendant's and is taken over; its age is measured against
// a file this pendant has just written on the same server, so the two machines' clocks
// never meet.
//
// Only parties that take the lock are kept out: the controller itself, or a tool that
// writes the file directly, is not.

#include <TarvixUtil/Ftp.h>

#include <string>

class ControllerFileLock
{
public:
    struct Times
    {
        // How long a pendant waits for another one's save to end.  A save on a sound link
        // holds the lock for about a second; the client's stop check ends the wait.
        int waitMs = 30000;
        // Older than this, a lock is a dead pendant's: a save holds it over two transfers of
        // the file (the check and the read-back), each at worst the file at the client's
        // minimum rate (85 s for the belt file at 1024 B/s), and a few commands.
        int staleSeconds = 600;
        int pollMs = 250;
    };

    enum class Taken {
        Held,   // this pendant holds it
        Busy,   // another pendant's save holds it: nothing may be sent
        Failed, // the server would not tell or would not let it be taken (failure() says why)
    };

    // The times every guard starts from (tests shorten the wait); process-wide.
    static Times defaultTimes();
    static void setDefaultTimes(const Times& times);

    // `remote` the controller's file; `scratch` a local path for the owner file's bytes.
    ControllerFileLock(ftp::client& client, std::string remote, std::string scratch, Times times);
    ~ControllerFileLock();
    ControllerFileLock(const ControllerFileLock&) = delete;
    ControllerFileLock& operator=(const ControllerFileLock&) = delete;

    // Waits up to Times::waitMs for the lock (the client's stop check ends the wait).
    // `freshFile`: a file this pendant has just written on the server (its upload's
    // temporary), whose time is the server's "now"; empty: a dead pendant's lock is waited
    // for, never taken over.  A temporary under the name for servers that refuse dotted
    // names selects the lock's name of that kind.
    Taken take(const std::string& freshFile);
    // Removes the lock if this pendant holds it, also after a broken transfer (the client
    // opens a new connection then) and whatever the stop check says.
    void release();

    ftp::failure failure() const { return m_failure; }
    // The server refused the lock's folder outright (no lock there): it cannot take turns.
    bool refusedByServer() const { return m_refusedByServer; }

    static std::string lockFolder(const std::string& remote, bool dotted);

private:
    enum class Owner { Mine, Another, None, Unknown };

    bool takeOver(const std::string& stamp);
    bool nameSelf();
    // Whose name the owner file holds now (None: there is none; Unknown: no answer).
    Owner ownerNow();

    ftp::client& m_client;
    std::string m_remote;
    std::string m_scratch;
    Times m_times;
    std::string m_folder;
    std::string m_ownerToken; // what this save wrote in the owner file: drawn anew each time
    bool m_held = false;
    bool m_refusedByServer = false;
    ftp::failure m_failure = ftp::failure::none;
};
