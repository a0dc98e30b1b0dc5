#pragma once
// The fixed shell dialogues with the board: prompts, board folders and unpacking the
// uploaded package, once over the USB console and once over SSH.

#include "FlowClock.h"
#include "HavrekRecords.h"
#include "SshTransport.h"

#include <mutex>
#include <string>

namespace havrek {

// Board-side texts of one request (p = package_dir, w = work_dir), quoted where needed.
struct BoardCommands
{
    explicit BoardCommands(const UpdateCfg &req);
    std::string cdPackage, cdWork;              // console form
    std::string cdPackageSsh, cdWorkSsh;        // SSH form (errors on the output)
    std::string unzipUsb, unzipSsh;
    std::string listPackageUsb, listPackageSsh;
    std::string chmodAndReset;
    std::string catLog;
    std::string script, scriptSsh;
    std::string remotePackage;
    // False when a request text holds a line break or NUL, or an SSH text exceeds its field.
    bool valid(bool forSsh) const;

private:
    bool m_plain = true;
};

// Asks the console for its prompt.  Only the line feed: a NUL after it would start the
// board's next command line.
extern const char *const kPromptProbe;
extern const char *const kResetCommand;
extern const char *const kProgressCommand;
extern const char *const kErrorCommand;
extern const char *const kLocalPackage;

class BoardCmd
{
public:
    explicit BoardCmd(const HavrekLibTimeOutCfg &timeouts);
    void setTimeouts(const HavrekLibTimeOutCfg &timeouts);
    HavrekLibTimeOutCfg timeouts() const;
    void setSsh(const SshTransport &ssh);
    SshTransport ssh() const;
    // The pauses between prompt checks; set before a request runs.
    void setClock(FlowClock clock);

    int RescanDevices();
    int CheckLogin_USB(int checks, int slot);
    int CheckDirStatus_USB(const UpdateCfg &req);
    int CheckDirStatus_SSH(const UpdateCfg &req);
    int UnzipFirmwareInBoard_USB(const UpdateCfg &req, int slot);
    int UnzipFirmwareInBoard_SSH(const UpdateCfg &req);

private:
    void pause(int ms) const;

    mutable std::mutex m_lock;
    HavrekLibTimeOutCfg m_timeouts;
    FlowClock m_clock = FlowClock::wall();
    SshTransport m_ssh;
};

} // namespace havrek
