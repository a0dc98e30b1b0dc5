#pragma once
// SSH exec sessions and SCP uploads to the board on libssh2.  Every connection serves one
// command or one file and is closed again.

#include "HavrekRecords.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace havrek {

// Results besides 0 and libssh2's own (negative) codes.
enum SshSetupError {
    kSshSetupFailed = 1,        // libssh2, socket or connection
    kSshSessionFailed = 2,      // session could not be created
    kSshHostKeyUnavailable = 3, // no server key, or the known-hosts file cannot be used
    kSshHostKeyMismatch = 4,    // the server's key differs from the one recorded for it
};

// Upload status words of the process (0 idle, 1 uploading, 2 finished, 7 failed).  Each
// clear begins a new request; an upload writes the words only while the request it was
// started for is the current one, so that a late upload thread cannot speak for a later
// request.
struct SshUploadWords
{
    std::atomic<int> status{0};
    std::atomic<int> progress{0};
    std::atomic<int> error{0};
    std::atomic<unsigned> request{0};
    std::mutex writers;
    void clear()
    {
        std::lock_guard<std::mutex> guard(writers);
        ++request;
        status = 0;
        progress = 0;
        error = 0;
    }
    // progress < 0 leaves the progress as it is; false when the request is no longer current.
    bool publish(unsigned forRequest, int newStatus, int newProgress = -1)
    {
        std::lock_guard<std::mutex> guard(writers);
        if (request.load() != forRequest)
            return false;
        if (newProgress >= 0)
            progress = newProgress;
        status = newStatus;
        return true;
    }
};
SshUploadWords &sshUploadWords();

// Text of the last SSH failure that the operator must see (host key refused...), or "".
std::string lastSshError();
void clearLastSshError();

// Percent of an upload: never divides by zero, never passes 100.
int uploadPercent(unsigned long long sent, unsigned long long size);

// Fills an SSHCfg from the request's address and credentials; false when a text does not fit.
bool fillSshCfg(SSHCfg &cfg, const UpdateCfg &req);
// Copies text into a fixed field with its NUL; false (field left empty) when it does not fit.
bool putField(char *field, std::size_t width, const std::string &text);

class SshTransport
{
public:
    explicit SshTransport(HavrekSshSettings settings = {});
    const HavrekSshSettings &settings() const { return m_settings; }

    // One exec session.  limitSeconds < 0 waits without limit.  The output buffer, when
    // given, holds the last chunk read, NUL-terminated.
    int cmdWithTimeout(const SSHCfg &cfg, char *out, std::size_t capacity, double limitSeconds) const;
    int cmd(const SSHCfg &cfg, char *out, std::size_t capacity) const;
    int cmdRetry(const SSHCfg &cfg, char *out, std::size_t capacity, int retries) const;
    // Runs cmdRetry(…, 2) on a detached thread owning its copy of cfg.
    void cmdThread(const SSHCfg *cfg) const;

    // Uploads cfg.local_file to cfg.remote_file; the outcome is in the upload words, written
    // for the given request only (the current one when none is given).  Every blocking step
    // of the session ends within kBlockingLimitMs.
    int scpWrite(const SSHCfg &cfg) const;
    int scpWrite(const SSHCfg &cfg, unsigned request) const;
    int scpWriteRetry(const SSHCfg &cfg, int retries, unsigned request) const;
    // Runs scpWriteRetry(…, 2) for the current request on a detached thread owning its copy
    // of cfg.
    void scpThread(const SSHCfg *cfg) const;

    static constexpr int kBlockingLimitMs = 60000;

private:
    HavrekSshSettings m_settings;
};

} // namespace havrek
