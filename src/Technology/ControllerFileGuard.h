#pragma once

// The one guard of both technology plug-ins' saves: a file the page read from the controller
// is replaced only while the controller still holds exactly what was read, and a save counts
// as done only when the controller holds exactly what was sent.  Another pendant, a service
// tool or a restored backup may change the file at any time, also while the link is down or
// while this pendant's bytes are on their way; memory read before that change must not be
// written over it, and an operator must never be told that a file is in force that another
// party's rename replaced.
//
// The bytes go to a temporary of this upload's own, noted beside the local copy while it
// is under way, so that one a kill cut off is removed at this pendant's next save of the
// file.  Once they are all on the controller,
// and just before the rename, its file is fetched again on the same connection and compared
// byte for byte with what the page read (or, when the page found no file, asked whether one
// appeared).  After the rename the file is read back and compared with what was sent.
// FTP has no conditional rename, so pendants take turns from the check to the read-back by
// the lock beside the file (ControllerFileLock): of two that read the same file and save at
// once, one is told "sent" and the other that the file changed.  A party that does not take
// the lock (the controller itself, a service tool) meets only the check and the read-back:
// its change that lands between the check and the rename and is itself replaced again
// before the read-back is not seen.

#include "ControllerFileLock.h"

#include <TarvixUtil/Ftp.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The controller's file as the page last read or sent it; no value: it had none.
using ControllerFileSnapshot = std::optional<std::string>;

class ControllerFileGuard
{
public:
    enum class Check { Same, Changed, Unknown };

    enum class Outcome {
        Sent,        // the controller's file is now the local file (or gone, for remove())
        NotSent,     // the transfer failed; the controller's file is as it was
        Changed,     // the controller's file is no longer the one read: nothing sent
        NotChecked,  // the controller could not tell what it holds: nothing sent
        Unknown,     // sent, and the rename's answer or the read-back was lost: it may hold either file
        Overtaken,   // renamed, but the controller's file is another party's, saved at the same time
        Busy,        // another pendant's save of the file did not end in time: nothing sent
    };
    struct Result
    {
        Outcome outcome = Outcome::NotSent;
        ftp::failure failure = ftp::failure::none; // the FTP client's reason when not Sent
        // The check or the read-back got fewer bytes than the controller's file holds (a
        // transfer cut short that the server still called complete): not a change.
        bool shortCopy = false;
        // The server refused the lock's folder outright (NotChecked): saves cannot take turns.
        bool lockRefused = false;
    };

    // `client` is logged in; `remote` the controller's file; `maxBytes` the most a file of
    // its kind holds; `scratch` a local path for the fresh copy (removed after the check).
    ControllerFileGuard(ftp::client& client, std::string remote, std::size_t maxBytes, std::string scratch);

    Check stillHolds(const ControllerFileSnapshot& read);
    // Sends `local` over the controller's file when it still holds `read`.
    Result replace(const std::string& local, const ControllerFileSnapshot& read);
    // Removes the controller's file when it still holds `read` (a file of its own).
    Result remove(const ControllerFileSnapshot& read);

    // Whether the last stillHolds() got a short copy of the file expected.
    bool lastCopyShort() const { return m_shortCopy; }

    // How long to wait for another pendant's save, and when its lock counts as dead.
    void setLockTimes(const ControllerFileLock::Times& times) { m_lockTimes = times; }
    // Told while a save waits for another pendant's (ControllerFileLock::setWaitReport).
    void setWaitReport(std::function<void(int secondsLeft)> report) { m_waitReport = std::move(report); }

private:
    Result refused(Check check) const;
    // A small file beside the controller's, named as an upload's temporary (the visible name
    // on a server that refuses dotted ones); empty when none could be written.
    std::string placeProbe();
    // Adds `tag` to the uploads of the file under way on this pendant (first removing the
    // temporaries of those an earlier run left), or takes it off.
    void journalUpload(const std::string& tag, bool add);
    // True when the remote temporary is gone.
    bool removeTemporary(const std::string& name);
    // Nothing sent because the lock was not taken.
    static Result notLocked(ControllerFileLock::Taken taken, const ControllerFileLock& lock);

    ftp::client& m_client;
    std::string m_remote;
    std::size_t m_maxBytes;
    std::string m_scratch;
    bool m_shortCopy = false;
    ControllerFileLock::Times m_lockTimes;
    std::function<void(int)> m_waitReport;
};
