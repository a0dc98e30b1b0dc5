#pragma once
// A real OpenSSH server (Debian's, unpacked by scripts/unpack-test-peers.sh) on a free
// loopback port for the tests: its own host key, its own configuration, the test user's key,
// and the board emulator as forced command.  Everything lives below the given folder; the
// server is stopped at destruction.

#include <string>
#include <sys/types.h>

namespace boardemu {

class SshdServer
{
public:
    explicit SshdServer(const std::string &folder);
    ~SshdServer();
    // Why the server cannot run here (not unpacked); empty when it can.  The suites skip
    // then (GTEST_SKIP_PEER, PeerSkip.h).
    static std::string unavailableReason();
    // Starts the server and times one round trip through it; false with reason() when it
    // does not come up, or with tooSlow() too when that round trip takes so long that every
    // case would run into its limits.
    bool start();
    bool tooSlow() const { return m_tooSlow; }
    void stop();
    // A new host key, as a board that was re-installed would have.
    bool restartWithNewHostKey();

    int port() const { return m_port; }
    std::string user() const { return m_user; }
    std::string boardRoot() const { return m_folder + "/board"; }
    std::string recordFile() const { return m_folder + "/commands.log"; }
    std::string privateKey() const { return m_folder + "/client_key"; }
    std::string publicKey() const { return m_folder + "/client_key.pub"; }
    std::string strangerKey() const { return m_folder + "/stranger_key"; }
    std::string reason() const { return m_reason; }

private:
    bool makeKeys(bool hostOnly);
    bool writeConfig();
    bool roundTripInTime();
    std::string m_folder;
    std::string m_user;
    std::string m_reason;
    int m_port = 0;
    pid_t m_pid = -1;
    bool m_tooSlow = false;
    bool m_probed = false;
};

} // namespace boardemu
