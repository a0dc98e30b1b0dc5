// Whole SSH updates from the folder check to the script's end, against a real OpenSSH
// server whose forced command plays the board.

#include "FirmwareFolder.h"
#include "HavrekLib.h"
#include "PeerSkip.h"
#include "IniFile.h"
#include "ShortClock.h"
#include "SshdServer.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using boardemu::readText;
using boardemu::writeText;

namespace {

// Starts an SSH server on a folder that stands for the board's file system, then points a
// HavrekLib at it. SetUp leaves req as a complete A40i request in mode 1, and each test changes
// only what it is about. A test then judges the run by Update's result, the status, the recorded
// commands and the files left under the board's root.
class SshFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before anything is started. After a skip the pointers are still null, which
        // TearDown tolerates because resetting an empty unique_ptr does nothing.
        const std::string missing = boardemu::SshdServer::unavailableReason();
        if (!missing.empty())
            GTEST_SKIP_PEER() << missing;
        server = std::make_unique<boardemu::SshdServer>(folder.path());
        ASSERT_TRUE(server->start()) << server->reason();
        // The same two paths go into the request below. They must exist, as the update begins by
        // changing into them.
        fs::create_directories(server->boardRoot() + "/home/vyx/pkg");
        fs::create_directories(server->boardRoot() + "/home/vyx/work");
        fs::create_directories(folder.file("logs"));
        firmware = std::make_unique<boardemu::FirmwareFolder>(folder.file("firmware"));

        HavrekLibCfg libCfg;
        libCfg.logPath = folder.file("logs/");
        lib = std::make_unique<HavrekLib>(&libCfg);
        lib->SetFlowClock(boardemu::shortClock());
        HavrekSshSettings ssh;
        ssh.port = server->port();
        // The file lies in this fixture's own folder, so the first login of a test is also the
        // first contact with that host key.
        ssh.knownHostsFile = folder.file("known_hosts");
        ssh.publicKeyFile = server->publicKey();
        ssh.privateKeyFile = server->privateKey();
        ASSERT_EQ(lib->SetSSHSettings(&ssh), 0);
        // The script watchdog gives its first board command half of it: an SSH login on a
        // loaded machine needs seconds.
        HavrekLibTimeOutCfg t;
        // At 10, the first command gets 5. The stalled and disconnected tests also wait for this
        // watchdog, so a larger value makes them slower.
        t.ProcessTimeOut = 10;
        ASSERT_EQ(lib->SetTimeOut(&t), 0);

        req.firmware_path = firmware->path;
        req.package_dir = "/home/vyx/pkg";
        req.work_dir = "/home/vyx/work";
        req.update_mode = 1;
        req.cmd_code = kCmdSsh;
        req.device = kDeviceA40i;
        std::strcpy(req.ip, "127.0.0.1");
        std::strncpy(req.ssh_user, server->user().c_str(), sizeof req.ssh_user - 1);
    }

    // Destroys the library while the server, the firmware folder and the log folder it was given
    // still exist.
    void TearDown() override { lib.reset(); }

    // Tells the emulated board how to behave. Call it before Update, so that the board finds the
    // text when its commands arrive.
    void scenario(const std::string &text) { writeText(server->boardRoot() + "/.scenario", text); }
    // Gives what the board has recorded so far. The record grows during a test, so a test with
    // several updates compares against an earlier copy.
    std::string commands() const { return readText(server->recordFile()); }
    // Turns a path as the board sees it into one on this machine. The path must start with a slash
    // because the two parts are simply joined.
    std::string board(const std::string &path) const { return server->boardRoot() + path; }
    std::string logs() const
    {
        std::string all;
        for (const auto &e : fs::directory_iterator(folder.file("logs")))
            all += readText(e.path().string());
        return all;
    }

    // Members are destroyed in reverse order, so the folder, which holds the files of all the
    // others, goes last.
    boardemu::TestFolder folder;
    std::unique_ptr<boardemu::SshdServer> server;
    std::unique_ptr<boardemu::FirmwareFolder> firmware;
    std::unique_ptr<HavrekLib> lib;
    UpdateCfg req;
};

// Index of each needle in the text, in order; -1 when one is missing or out of order.
bool inOrder(const std::string &text, std::initializer_list<const char *> needles)
{
    std::size_t at = 0;
    for (const char *n : needles) {
        // The search resumes where the last match ended, so the order counts: with the text "ab",
        // looking for "b" and then "a" fails, because "a" is sought from position 2.
        at = text.find(n, at);
        if (at == std::string::npos)
            return false;
        at += std::strlen(n);
    }
    return true;
}

TEST_F(SshFlowTest, UpdateRunsFromFolderCheckToTheScriptsEnd)
{
    scenario("progress 20 60 100\n");
    EXPECT_EQ(lib->Update(req), 0);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusScriptDone);
    EXPECT_EQ(s.progress, 100);

    const std::string c = commands();
    // The progress file is set to 0 before the script starts, so a number left by an earlier run
    // is not taken for this one's. The polling command has to come after the script's start.
    EXPECT_TRUE(inOrder(c, {"cd /home/vyx/pkg 2>&1", "cd /home/vyx/work 2>&1", "scp -t", "echo 0 > /tmp/bsp_progress",
                            "unzip -o update_package_tmp.zip -d /home/vyx/work", "ls -l /home/vyx/pkg/update_package_tmp.zip",
                            "chmod 777 /home/vyx/work/* -R", "cd /home/vyx/work && /home/vyx/work/update_package/bsp_image/vyx_bsp_update.sh",
                            "tail /tmp/bsp_progress -n 1"}))
        << c;
    // The package arrived whole, was unpacked by the board's unzip and then removed.
    EXPECT_FALSE(fs::exists(board("/home/vyx/pkg/update_package_tmp.zip")));
    EXPECT_EQ(readText(board("/home/vyx/work/update_package/bsp_image/bsp.zip")), readText(firmware->path + "/bsp_image/bsp.zip"));
    EXPECT_EQ(readText(board("/home/vyx/work/update_package/product_image/app/teachpad.bin")), std::string(3000, 'p'));
    // The update mode comes from the request, while the unrelated key keep_me must survive the
    // rewriting of the file.
    EXPECT_EQ(havrek::readIniValue(board("/home/vyx/work/update_package/update.cfg"), "UpDateCfg", "update_mode"), "1");
    EXPECT_EQ(havrek::readIniValue(board("/home/vyx/work/update_package/update.cfg"), "UpDateCfg", "keep_me"), "yes");
    // The word "inflating" is what unzip prints for each compressed file, so finding it shows that
    // the output of the unpack step was kept in PC.log.
    EXPECT_NE(readText(board("/home/vyx/work/PC.log")).find("inflating"), std::string::npos);
}

TEST_F(SshFlowTest, ScriptErrorEndsWithTheBoardsNumber)
{
    scenario("progress 10 30\nerror 12\n");
    // The number given by the board's script comes back unchanged as Update's result and as the
    // status error code.
    EXPECT_EQ(lib->Update(req), 12);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusScriptError);
    EXPECT_EQ(s.errorCode, 12);
}

TEST_F(SshFlowTest, StalledScriptTimesOutAndASecondRequestIsRefusedMeanwhile)
{
    // The script stops at 57 and reports neither 100 nor an error, so only the watchdog can end
    // the update. The status then keeps the last known state and number.
    scenario("progress 57\n");
    // The future from std::async waits for its task when destroyed. If an assertion below ends the
    // test early, the running Update still finishes before the fixture is taken down.
    auto running = std::async(std::launch::async, [&] { return lib->Update(req); });
    // Wait until the first request is under way, then ask again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (commands().find("cd /home/vyx/pkg") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(commands().find("cd /home/vyx/pkg"), std::string::npos) << "the first request never got under way";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(lib->Update(req), kResultBusy);
    // The refusal has to come at once; a second request that queued behind the first would take
    // longer than this.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(running.get(), kResultTimeout);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusScriptRunning);
    EXPECT_EQ(s.progress, 57);
}

TEST_F(SshFlowTest, LostConnectionWhileTheScriptRunsIsATimeoutNotSuccess)
{
    scenario("progress 10 20 30 40 50 60 70 80 90\n");
    auto running = std::async(std::launch::async, [&] { return lib->Update(req); });
    // Login, package, upload and unpack come first: on a loaded machine they take long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The wait_for call is both the pause between polls and the way out if Update ends early; the
    // assertion after the loop then reports that case.
    while (lib->GetStatus().status != kStatusScriptRunning && std::chrono::steady_clock::now() < deadline
           && running.wait_for(std::chrono::milliseconds(25)) != std::future_status::ready) {
    }
    ASSERT_EQ(lib->GetStatus().status, kStatusScriptRunning);
    // The progress list stops at 90, so the script has not reported completion when the connection
    // goes. The loss must not be read as a finished run.
    server->stop();
    EXPECT_EQ(running.get(), kResultTimeout);
    EXPECT_NE(lib->GetStatus().status, kStatusScriptDone);
}

TEST_F(SshFlowTest, RefusedLoginStopsAtTheFolderCheckAndKeepsThePasswordOutOfTheLog)
{
    // The fixture also supplies a key pair this server accepts, so the refusal shows that a
    // password in the request is not quietly replaced by the key.
    std::strcpy(req.ssh_password, "S3cretPendant!");
    EXPECT_EQ(lib->Update(req), kResultBoardFolder);
    EXPECT_NE(lib->GetStatus().errorString.find("login refused"), std::string::npos) << lib->GetStatus().errorString;
    EXPECT_EQ(commands(), "");
    const std::string l = logs();
    // Finding the failure line first proves that the log was written, which gives meaning to the
    // password's absence.
    EXPECT_NE(l.find("ssh2cmd_retry ret="), std::string::npos) << "the failure is logged";
    EXPECT_EQ(l.find("S3cretPendant!"), std::string::npos);
}

TEST_F(SshFlowTest, ChangedHostKeyIsRefusedWithAClearStatus)
{
    // Mode 9 ends after the upload with result 2, so recording the host key does not need a whole
    // update.
    req.update_mode = 9;
    ASSERT_EQ(lib->Update(req), 2) << "first use records the board";
    ASSERT_TRUE(server->restartWithNewHostKey()) << server->reason();
    const std::string before = commands();
    EXPECT_EQ(lib->Update(req), kResultBoardFolder);
    EXPECT_NE(lib->GetStatus().errorString.find("differs"), std::string::npos) << lib->GetStatus().errorString;
    EXPECT_EQ(commands(), before);
}

TEST_F(SshFlowTest, UploadOnlyModeStopsAfterTheUpload)
{
    req.update_mode = 9;
    EXPECT_EQ(lib->Update(req), 2);
    EXPECT_TRUE(fs::exists(board("/home/vyx/pkg/update_package_tmp.zip")));
    EXPECT_EQ(commands().find("unzip"), std::string::npos);
    std::string out;
    // The -t option makes unzip verify the archive's checksums, so a truncated upload would fail
    // here even though the file exists.
    EXPECT_EQ(boardemu::runCommand({"/usr/bin/unzip", "-t", board("/home/vyx/pkg/update_package_tmp.zip")}, &out), 0) << out;
}

TEST_F(SshFlowTest, FailedUploadEndsWithAnErrorNotWithTheWatchdogsPatience)
{
    scenario("drop-scp\n");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(lib->Update(req), kResultUploadError);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    EXPECT_EQ(commands().find("unzip"), std::string::npos);
}

TEST_F(SshFlowTest, UnpackFailureIsRetriedThenReported)
{
    req.device = kDeviceRK3568;  // retries without pauses
    scenario("fail-unzip\n");
    EXPECT_EQ(lib->Update(req), kResultUnzipFailed);
    const std::string c = commands();
    std::size_t unzips = 0;
    for (auto at = c.find("unzip -o"); at != std::string::npos; at = c.find("unzip -o", at + 1))
        ++unzips;
    // One first attempt and six retries. The script must not start after the last of them fails.
    EXPECT_EQ(unzips, 7u);
    EXPECT_EQ(c.find("vyx_bsp_update.sh"), std::string::npos);
}

TEST_F(SshFlowTest, BoardFoldersAreCheckedAndQuoted)
{
    // A null seen means that the request is refused before any command reaches the board.
    struct Case { std::string packageDir; std::string workDir; int expected; const char *seen; };
    fs::create_directories(board("/home/vyx/my pkg"));
    writeText(board("/home/vyx/afile"), "x");
    // The semicolon case must arrive as one quoted folder name, which does not exist, and not as
    // two commands. The line break and the 130-character path (10 + 120) are turned down locally.
    // The folder with a space is valid and goes through to the upload's result 2.
    const Case cases[] = {
        {"/home/vyx/missing", "/home/vyx/work", kResultBoardFolder, "cd /home/vyx/missing 2>&1"},
        {"/home/vyx/afile", "/home/vyx/work", kResultBoardFolder, "cd /home/vyx/afile 2>&1"},
        {"/home/vyx/pkg;touch /tmp/pwned", "/home/vyx/work", kResultBoardFolder, "cd '/home/vyx/pkg;touch /tmp/pwned' 2>&1"},
        {"/home/vyx/my pkg", "/home/vyx/work", 2, "cd '/home/vyx/my pkg' 2>&1"},
        {"/home/vyx/pkg\nreboot", "/home/vyx/work", kResultRequestTooLong, nullptr},
        {"/home/vyx/" + std::string(120, 'p'), "/home/vyx/work", kResultRequestTooLong, nullptr},
    };
    req.update_mode = 9;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packageDir);
        req.package_dir = c.packageDir;
        const std::string before = commands();
        EXPECT_EQ(lib->Update(req), c.expected);
        // The record keeps the commands of earlier cases, so only the part added by this one is
        // examined.
        const std::string now = commands().substr(before.size());
        if (c.seen)
            EXPECT_NE(now.find(c.seen), std::string::npos) << now;
        else
            EXPECT_EQ(now, "");
    }
    EXPECT_FALSE(fs::exists(board("/tmp/pwned")));
    EXPECT_TRUE(fs::exists(board("/home/vyx/my pkg/update_package_tmp.zip")));
}

TEST_F(SshFlowTest, DebugCommandReturnsTheBoardsAnswer)
{
    char out[256];
    EXPECT_EQ(lib->SSHDebugCmd(req, "echo ready", nullptr, 0), kResultNoMemory);
    // The command field starts at byte 736 of the 1248-byte SSHCfg, which leaves at most 512
    // bytes, so 600 characters cannot fit.
    EXPECT_EQ(lib->SSHDebugCmd(req, std::string(600, 'e'), out, sizeof out), kResultRequestTooLong);
    EXPECT_EQ(lib->SSHDebugCmd(req, "echo ready", out, sizeof out), 0);
    EXPECT_STREQ(out, "ready\n");
}

} // namespace

PENDARA_PEER_GTEST_MAIN()
