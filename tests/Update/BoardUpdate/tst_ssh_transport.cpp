// SSH exec sessions and SCP uploads against a real OpenSSH server whose forced command is
// the board emulator.

#include "HavrekLog.h"
#include "PeerSkip.h"
#include "SshTransport.h"
#include "SshdServer.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <libssh2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace havrek;
using boardemu::readText;
using boardemu::writeText;

namespace {

// Drives SshTransport directly, without HavrekLib's update flow. The settings and cfg are prepared
// once, and tests overwrite single fields. Since cfg is reused within a test, a password or file
// name stays set until it is replaced.
class SshTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = boardemu::SshdServer::unavailableReason();
        if (!missing.empty())
            GTEST_SKIP_PEER() << missing;
        server = std::make_unique<boardemu::SshdServer>(folder.path());
        ASSERT_TRUE(server->start()) << server->reason();
        settings.port = server->port();
        settings.knownHostsFile = folder.file("known_hosts");
        settings.publicKeyFile = server->publicKey();
        settings.privateKeyFile = server->privateKey();
        // Zeroing leaves the password empty, so logins use the key pair unless a test fills it in.
        std::memset(&cfg, 0, sizeof cfg);
        putField(cfg.ip, sizeof cfg.ip, "127.0.0.1");
        putField(cfg.user, sizeof cfg.user, server->user());
        // The lock lets a test read the log while another thread adds to it.
        setLogSink([this](const std::string &t) {
            std::lock_guard<std::mutex> g(logLock);
            log += t;
        });
    }
    // The sink captures this fixture, so it must be removed before the fixture is destroyed.
    // GoogleTest calls TearDown after a skipped SetUp as well.
    void TearDown() override { setLogSink(nullptr); }

    int run(const std::string &command, std::string &out, const HavrekSshSettings &s)
    {
        putField(cfg.cmd, sizeof cfg.cmd, command);
        // The buffer is filled with 'x' so that an answer lacking its terminator shows up as
        // trailing x's and not as a correct text.
        std::vector<char> buf(64 * 1024, 'x');
        const int r = SshTransport(s).cmd(cfg, buf.data(), buf.size());
        // A failed command may leave the buffer as it was: never read past its end.
        out.assign(buf.data(), ::strnlen(buf.data(), buf.size()));
        return r;
    }
    int run(const std::string &command, std::string &out) { return run(command, out, settings); }

    std::string logText()
    {
        std::lock_guard<std::mutex> g(logLock);
        return log;
    }

    boardemu::TestFolder folder;
    std::unique_ptr<boardemu::SshdServer> server;
    HavrekSshSettings settings;
    SSHCfg cfg;
    std::mutex logLock;
    std::string log;
};

TEST_F(SshTransportTest, HostKeyIsRecordedThenMatchedThenAChangedKeyIsRefused)
{
    std::string out;
    ASSERT_EQ(run("echo first", out), 0);
    EXPECT_EQ(out, "first\n");
    const std::string known = readText(settings.knownHostsFile);
    // With a port other than 22, the known-hosts format writes the host as [address]:port.
    EXPECT_NE(known.find("[127.0.0.1]:" + std::to_string(server->port())), std::string::npos) << known;

    ASSERT_EQ(run("echo second", out), 0);
    EXPECT_EQ(readText(settings.knownHostsFile), known) << "a matching key is not recorded again";

    ASSERT_TRUE(server->restartWithNewHostKey()) << server->reason();
    const std::string before = readText(server->recordFile());
    // The mismatch must be found before the command is sent. The unchanged record proves that
    // nothing ran, and the unchanged known-hosts file proves that the new key did not replace the
    // old one.
    EXPECT_EQ(run("echo third", out), kSshHostKeyMismatch);
    EXPECT_EQ(readText(server->recordFile()), before) << "nothing may run on a board with a changed key";
    EXPECT_NE(lastSshError().find("differs"), std::string::npos) << lastSshError();
    EXPECT_EQ(readText(settings.knownHostsFile), known) << "the recorded key must stay";
}

TEST_F(SshTransportTest, RemoteFailureStillReturnsZeroWithTheShellsText)
{
    std::string out;
    // The result reports on the SSH exchange, not on the command's exit status. A caller has to
    // read the shell's text to learn that cd failed, and 2>&1 is what brings that text into the
    // output.
    EXPECT_EQ(run("cd /no/such/folder 2>&1 \n", out), 0);
    EXPECT_NE(out.find("No such file or directory"), std::string::npos) << out;
    EXPECT_NE(readText(server->recordFile()).find("cd /no/such/folder 2>&1"), std::string::npos);
}

TEST_F(SshTransportTest, LongOutputLeavesOnlyTheLastChunk)
{
    std::string big;
    // Numbered lines make each stretch of the text different, so a wrong part of the output cannot
    // pass for its end.
    for (int i = 0; big.size() < 50000; ++i)
        big += "line " + std::to_string(i) + "\n";
    writeText(server->boardRoot() + "/tmp/big.txt", big);
    std::string out;
    ASSERT_EQ(run("cat /tmp/big.txt", out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_LE(out.size(), 16384u);
    EXPECT_LT(out.size(), big.size());
    // The helper's 64 KiB buffer could hold the whole output, so the shortening is the transport's
    // own doing. If 16384 bytes of a 50000-byte text came back, they would have to equal the part
    // from position 33616.
    EXPECT_EQ(big.compare(big.size() - out.size(), out.size(), out), 0) << "the buffer holds the end of the output";
}

TEST_F(SshTransportTest, RefusedLoginIsTriedThreeTimesWithoutRunningAnything)
{
    struct Case { const char *name; bool password; };
    for (const Case c : {Case{"stranger key", false}, Case{"wrong password", true}}) {
        SCOPED_TRACE(c.name);
        HavrekSshSettings s = settings;
        // Both cases use a key the server does not know, so a wrong password cannot be rescued by
        // a valid key.
        s.publicKeyFile = server->strangerKey() + ".pub";
        s.privateKeyFile = server->strangerKey();
        putField(cfg.password, sizeof cfg.password, c.password ? "Wr0ngPassw0rd" : "");
        putField(cfg.cmd, sizeof cfg.cmd, "echo never");
        { std::lock_guard<std::mutex> g(logLock); log.clear(); }
        // Two retries mean three attempts. The log names only the repeated ones, hence two
        // "ssh2cmd_retrying" entries.
        const int r = SshTransport(s).cmdRetry(cfg, nullptr, 0, 2);
        EXPECT_EQ(r, LIBSSH2_ERROR_AUTHENTICATION_FAILED);
        const std::string l = logText();
        std::size_t retries = 0;
        for (auto at = l.find("ssh2cmd_retrying"); at != std::string::npos; at = l.find("ssh2cmd_retrying", at + 1))
            ++retries;
        EXPECT_EQ(retries, 2u);
        EXPECT_NE(l.find("ssh2cmd_retry err"), std::string::npos);
        EXPECT_EQ(l.find("Wr0ngPassw0rd"), std::string::npos) << "a password never goes to the log";
        EXPECT_EQ(readText(server->recordFile()).find("echo never"), std::string::npos);
    }
}

TEST_F(SshTransportTest, SilentPeerEndsWithWouldBlockAfterTheLimit)
{
    // Nothing ever accepts on this socket. The kernel still completes the TCP connection through
    // the listen backlog, so the client connects and then waits for an SSH greeting that does not
    // come.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    // The port in sin is still 0, so the system chooses a free one, which getsockname then writes
    // back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&sin), sizeof sin), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&sin), &len);
    HavrekSshSettings s = settings;
    s.port = ntohs(sin.sin_port);
    putField(cfg.cmd, sizeof cfg.cmd, "echo x");
    const auto t0 = std::chrono::steady_clock::now();
    const int r = SshTransport(s).cmdWithTimeout(cfg, nullptr, 0, 1.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(listener);
    EXPECT_EQ(r, LIBSSH2_ERROR_EAGAIN);
    // The limit is 1.0 second: 0.9 leaves room for timer rounding, and 5.0 shows that it was the
    // limit that ended the wait.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 5.0);
}

TEST(UploadPercent, NeverDividesByZeroNorPassesAHundred)
{
    struct Case { unsigned long long sent, size; int expected; };
    // Percentages round down: 50 of 99 is 50.5 and gives 50, and one byte short of 10485760 gives
    // 99. An empty file counts as complete, and 300 of 199 is capped at 100. The last row needs
    // 64-bit arithmetic, because the low 32 bits of both its numbers are zero.
    const Case cases[] = {
        {0, 0, 100}, {0, 99, 0}, {50, 99, 50}, {99, 99, 100}, {1, 100, 1}, {100, 100, 100},
        {100, 199, 50}, {199, 199, 100}, {300, 199, 100}, {10485759, 10485760, 99}, {10485760, 10485760, 100},
        {5ULL << 32, 10ULL << 32, 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(uploadPercent(c.sent, c.size), c.expected) << c.sent << "/" << c.size;
}

// Adds a file size as parameter to the transport fixture, so each size gets its own server and
// folders.
class ScpUploadTest : public SshTransportTest, public ::testing::WithParamInterface<std::size_t>
{};

TEST_P(ScpUploadTest, ArrivesWholeAndEndsAtAHundred)
{
    const std::size_t size = GetParam();
    std::string data(size, '\0');
    // Because 131 is odd, the pattern takes all 256 byte values before it repeats (7, 138, 13 and
    // so on), zero bytes and line breaks included.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = char((i * 131 + 7) & 0xff);
    writeText(folder.file("pkg.bin"), data);
    std::filesystem::create_directories(server->boardRoot() + "/data");
    putField(cfg.local_file, sizeof cfg.local_file, folder.file("pkg.bin"));
    putField(cfg.remote_file, sizeof cfg.remote_file, "/data/update_package_tmp.zip");
    // The upload words are shared across the process, and an earlier test may have left 100 in
    // them.
    sshUploadWords().clear();

    std::atomic<bool> done{false};
    std::atomic<int> highest{0};
    std::atomic<int> regressions{0};
    // Samples the progress from a second thread, because scpWrite blocks until the upload ends. A
    // small file can finish between two samples, so the final value is checked separately.
    std::thread watcher([&] {
        int last = 0;
        while (!done) {
            const int p = sshUploadWords().progress;
            highest = std::max(highest.load(), p);
            if (p < last)
                ++regressions;
            last = p;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // A non-fatal check on purpose: leaving the test here with the watcher unjoined would end the
    // whole process.
    EXPECT_EQ(SshTransport(settings).scpWrite(cfg), 0);
    done = true;
    watcher.join();
    EXPECT_EQ(sshUploadWords().progress.load(), 100);
    EXPECT_NE(sshUploadWords().status.load(), 7);
    EXPECT_LE(highest.load(), 100);
    EXPECT_EQ(regressions.load(), 0);
    EXPECT_EQ(readText(server->boardRoot() + "/data/update_package_tmp.zip"), data);
}

// The sizes cover an empty file, both sides of 100 bytes, a size that does not divide evenly by
// 100, and one large enough to be sent in many pieces.
INSTANTIATE_TEST_SUITE_P(Sizes, ScpUploadTest, ::testing::Values(0u, 99u, 100u, 199u, 10u * 1024 * 1024));

TEST_F(SshTransportTest, UploadCutOffEndsWithFailedStatusBelowAHundred)
{
    writeText(server->boardRoot() + "/.scenario", "drop-scp\n");
    writeText(folder.file("pkg.bin"), std::string(2 * 1024 * 1024, 'z'));
    std::filesystem::create_directories(server->boardRoot() + "/data");
    putField(cfg.local_file, sizeof cfg.local_file, folder.file("pkg.bin"));
    putField(cfg.remote_file, sizeof cfg.remote_file, "/data/update_package_tmp.zip");
    sshUploadWords().clear();
    // The return value is 0 even though the upload was cut off. The failure appears only in the
    // upload words, as status 7 with progress below 100.
    EXPECT_EQ(SshTransport(settings).scpWrite(cfg), 0);
    EXPECT_EQ(sshUploadWords().status.load(), 7);
    EXPECT_LT(sshUploadWords().progress.load(), 100);
}

TEST_F(SshTransportTest, UploadIntoAMissingFolderIsRefusedByTheBoard)
{
    writeText(folder.file("pkg.bin"), std::string(4096, 'q'));
    putField(cfg.local_file, sizeof cfg.local_file, folder.file("pkg.bin"));
    putField(cfg.remote_file, sizeof cfg.remote_file, "/absent/update_package_tmp.zip");
    sshUploadWords().clear();
    // As with a cut connection, the board's refusal shows in the status word and not in the
    // result.
    EXPECT_EQ(SshTransport(settings).scpWrite(cfg), 0);
    EXPECT_EQ(sshUploadWords().status.load(), 7);
    EXPECT_LT(sshUploadWords().progress.load(), 100);
}

// An upload that ends after a new request began leaves that request's words alone.
TEST_F(SshTransportTest, UploadOfAnEarlierRequestDoesNotWriteTheCurrentWords)
{
    struct Case
    {
        const char *name;
        const char *remote;
    } cases[] = {
        {"finished", "/data/update_package_tmp.zip"},
        {"failed", "/absent/update_package_tmp.zip"},
    };
    writeText(folder.file("pkg.bin"), std::string(100000, 'r'));
    std::filesystem::create_directories(server->boardRoot() + "/data");
    putField(cfg.local_file, sizeof cfg.local_file, folder.file("pkg.bin"));
    for (const auto &c : cases) {
        putField(cfg.remote_file, sizeof cfg.remote_file, c.remote);
        sshUploadWords().clear();
        // Each clear begins a new request with its own number. Keeping the number from before the
        // second clear makes the upload below belong to a request that is no longer current.
        const unsigned earlier = sshUploadWords().request.load();
        sshUploadWords().clear(); // the next request begins
        EXPECT_EQ(SshTransport(settings).scpWrite(cfg, earlier), 0) << c.name;
        // Both endings are tried, because success would otherwise write 100 and failure would
        // write 7 into the newer request's words.
        EXPECT_EQ(sshUploadWords().status.load(), 0) << c.name;
        EXPECT_EQ(sshUploadWords().progress.load(), 0) << c.name;
    }
}

TEST(SshFields, TextsThatDoNotFitAreRefusedNotCut)
{
    char field[8];
    // Seven characters and the terminator fill the eight bytes exactly. With eight characters the
    // call fails and leaves an empty text instead of a shortened one.
    EXPECT_TRUE(putField(field, sizeof field, "1234567"));
    EXPECT_STREQ(field, "1234567");
    EXPECT_FALSE(putField(field, sizeof field, "12345678"));
    EXPECT_STREQ(field, "");
    // The explicit length 5 keeps the zero byte inside the string; without it the text would end
    // at "ab" and fit.
    EXPECT_FALSE(putField(field, sizeof field, std::string("ab\0cd", 5)));
}

} // namespace

PENDARA_PEER_GTEST_MAIN()
