// Whole USB-console updates on the USB link's emulated board: a busybox shell on a
// pseudo-terminal behind an emulated USB device, confined to its own root folder.  The
// upload goes to the board-style YMODEM receiver of the USB link's tests (the link sends
// the board's 128 KiB blocks, which lrzsz's rb does not take), on a socket line of its own
// beside the terminal.  The update script that runs there is the test's own.

#include "FirmwareFolder.h"
#include "HavrekLib.h"
#include "IniFile.h"
#include "TestFolder.h"

#include <UsbDriver/EmulatedBoard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using boardemu::readText;
using boardemu::writeText;

namespace {

const char *const kScriptDone = "#!/bin/sh\necho 30 > /tmp/bsp_progress\nsleep 1\necho 100 > /tmp/bsp_progress\n";

class UsbFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = folder.file("board");
        fs::create_directories(root + "/home/vyx/pkg");
        fs::create_directories(root + "/home/vyx/work");
        fs::create_directories(folder.file("logs"));
        // The board's shell gives background jobs /dev/null as input; an empty file does.
        writeText(root + "/dev/null", "");
        req.package_dir = "/home/vyx/pkg";
        req.work_dir = "/home/vyx/work";
        req.update_mode = 1;
        req.cmd_code = kCmdUsbConsole;
        req.device = kDeviceA40i;
    }
    void TearDown() override
    {
        lib.reset();
        UsbBoardEmu::unplugAll();
    }

    // Plugs the board and creates the library (which opens the boards present).
    void start(const std::string &script = kScriptDone, int processTimeOut = 15)
    {
        firmware = std::make_unique<boardemu::FirmwareFolder>(folder.file("fw"), script);
        req.firmware_path = firmware->path;
        UsbBoardEmu::DeviceSpec spec;
        spec.root = root;
        spec.receiver = YMODEM_TEST_RECEIVER_PATH;
        spec.receiverLine = UsbBoardEmu::ReceiverLine::Socket;
        board = UsbBoardEmu::plug(spec);
        HavrekLibCfg cfg;
        cfg.logPath = folder.file("logs/");
        lib = std::make_unique<HavrekLib>(&cfg);
        HavrekLibTimeOutCfg t;
        t.ProcessTimeOut = processTimeOut;
        t.PowerupTimeout = 9;
        t.UnzipTimeOut = 5;
        lib->SetTimeOut(&t);
    }
    std::string onBoard(const std::string &path) const { return root + path; }

    boardemu::TestFolder folder;
    std::string root;
    int board = -1;
    std::unique_ptr<boardemu::FirmwareFolder> firmware;
    std::unique_ptr<HavrekLib> lib;
    UpdateCfg req;
};

TEST_F(UsbFlowTest, UpdateRunsFromTheConsoleToTheScriptsEnd)
{
    start();
    EXPECT_EQ(lib->Update(req), 0);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusScriptDone);
    EXPECT_EQ(s.progress, 100);
    EXPECT_FALSE(fs::exists(onBoard("/home/vyx/pkg/update_package_tmp.zip"))) << "removed once unpacked";
    EXPECT_EQ(readText(onBoard("/home/vyx/work/update_package/bsp_image/bsp.zip")), readText(firmware->path + "/bsp_image/bsp.zip"));
    EXPECT_EQ(havrek::readIniValue(onBoard("/home/vyx/work/update_package/update.cfg"), "UpDateCfg", "update_mode"), "1");
    EXPECT_EQ(readText(onBoard("/tmp/bsp_progress")), "100\n");
}

TEST_F(UsbFlowTest, ScriptErrorEndsWithTheBoardsNumber)
{
    start("#!/bin/sh\necho 40 > /tmp/bsp_progress\necho ERR12 > /tmp/bsp_err_file\n");
    EXPECT_EQ(lib->Update(req), 12);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusScriptError);
    EXPECT_EQ(s.errorCode, 12);
}

TEST_F(UsbFlowTest, StalledScriptRunsOutOfTries)
{
    // Eight tries; the same limit is the upload watchdog, which must not be what ends it.
    start("#!/bin/sh\necho 57 > /tmp/bsp_progress\n", 8);
    EXPECT_EQ(lib->Update(req), kResultTimeout);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusScriptRunning);
    EXPECT_EQ(s.progress, 57);
}

TEST_F(UsbFlowTest, UploadOnlyModeReturnsTheUploadsStatus)
{
    start();
    req.update_mode = 9;
    EXPECT_EQ(lib->Update(req), 2);
    const std::string zip = onBoard("/home/vyx/pkg/update_package_tmp.zip");
    ASSERT_TRUE(fs::exists(zip));
    EXPECT_EQ(readText(zip), readText(folder.file("update_package_tmp.zip"))) << "YMODEM delivered the package byte for byte";
    EXPECT_FALSE(fs::exists(onBoard("/home/vyx/work/update_package")));
}

TEST_F(UsbFlowTest, MissingBoardFolderStopsBeforeTheUpload)
{
    start();
    for (const auto &[package, work] : {std::pair{"/home/vyx/pkg", "/home/vyx/nowork"}, std::pair{"/home/vyx/nopkg", "/home/vyx/work"}}) {
        SCOPED_TRACE(std::string(package) + " " + work);
        req.package_dir = package;
        req.work_dir = work;
        EXPECT_EQ(lib->Update(req), kResultBoardFolder);
    }
    EXPECT_FALSE(fs::exists(onBoard("/home/vyx/pkg/update_package_tmp.zip")));
}

TEST_F(UsbFlowTest, FailedUnpackKeepsThePackageAndReports)
{
    start();
    writeText(onBoard("/home/vyx/work/update_package"), "a file where the folder goes");
    EXPECT_EQ(lib->Update(req), kResultUnzipFailed);
    EXPECT_TRUE(fs::exists(onBoard("/home/vyx/pkg/update_package_tmp.zip")));
}

TEST_F(UsbFlowTest, SilentConsoleIsALoginTimeout)
{
    start();
    UsbBoardEmu::setStall(board, true);
    EXPECT_EQ(lib->Update(req), kResultTimeout);
}

TEST_F(UsbFlowTest, BoardPulledOutWhileTheScriptRunsIsATimeout)
{
    start("#!/bin/sh\necho 10 > /tmp/bsp_progress\nsleep 30\necho 100 > /tmp/bsp_progress\n", 8);
    auto running = std::async(std::launch::async, [&] { return lib->Update(req); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (lib->GetStatus().status != kStatusScriptRunning && std::chrono::steady_clock::now() < deadline
           && running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    }
    ASSERT_EQ(lib->GetStatus().status, kStatusScriptRunning);
    UsbBoardEmu::unplug(board);
    // The window thread forwards the system's device-change message while the flow still
    // uses the slot: the rescan closes the slot between two of the flow's console calls.
    constexpr unsigned kDeviceChangeMessage = 0x219;
    EXPECT_EQ(lib->UsbTtyDeviceInOut(nullptr, kDeviceChangeMessage, 0, 0), 0);
    EXPECT_EQ(running.get(), kResultTimeout);
}

TEST_F(UsbFlowTest, LoginPromptGetsTheUserLineThenTheFlowGoesOn)
{
    // The emulated console is always logged in: the user line runs there as a command,
    // which leaves a mark we can see.
    start();
    std::strcpy(req.login_user, "touch /tmp/user_arrived");
    std::strcpy(req.login_passwd, "secret");
    req.update_mode = 9;
    UsbBoardEmu::injectInbound(board, {'l', 'o', 'g', 'i', 'n', ':', ' '});
    EXPECT_EQ(lib->Update(req), 2);
    EXPECT_TRUE(fs::exists(onBoard("/tmp/user_arrived")));
}

TEST_F(UsbFlowTest, DebugCommandAnswersFromTheBoard)
{
    start();
    const std::string answer = lib->DebugCmd(-1, "echo board-says-$((6*7))");
    EXPECT_NE(answer.find("board-says-42"), std::string::npos) << answer;
}

} // namespace
