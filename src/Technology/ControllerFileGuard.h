#pragma once

// The one guard of both technology plug-ins' saves: a file the page read from the controller
// is replaced only while the controller still holds exactly what was read.  Another pendant,
// a service tool or a restored backup may change the file at any time, also while the link
// is down; memory read before that change must not be written over it.
//
// Just before the upload the controller's file is fetched again on the same connection and
// compared byte for byte with what the page read (or, when the page found no file, asked
// whether one appeared).  The check and the rename are two requests: a change that lands
// between them is not seen (FTP has no conditional rename).

#include <TarvixUtil/Ftp.h>

#include <cstddef>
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
        Unknown,     // sent, and the rename's answer was lost: it may hold either file
    };
    struct Result
    {
        Outcome outcome = Outcome::NotSent;
        ftp::failure failure = ftp::failure::none; // the FTP client's reason when not Sent
    };

    // `client` is logged in; `remote` the controller's file; `maxBytes` the most a file of
    // its kind holds; `scratch` a local path for the fresh copy (removed after the check).
    ControllerFileGuard(ftp::client& client, std::string remote, std::size_t maxBytes, std::string scratch);

    Check stillHolds(const ControllerFileSnapshot& read);
    // Sends `local` over the controller's file when it still holds `read`.
    Result replace(const std::string& local, const ControllerFileSnapshot& read);
    // Removes the controller's file when it still holds `read` (a file of its own).
    Result remove(const ControllerFileSnapshot& read);

private:
    Result refused(Check check) const;

    ftp::client& m_client;
    std::string m_remote;
    std::size_t m_maxBytes;
    std::string m_scratch;
};
