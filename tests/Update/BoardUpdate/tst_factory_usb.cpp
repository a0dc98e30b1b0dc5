// Factory mode from the burn to the script's end: the A40i burner stand-in burns the slot,
// the burned board then appears on USB and asks for a login on its console, and the loop
// logs in, uploads, unpacks and follows the board's script.

#include "FirmwareFolder.h"
#include "HavrekLib.h"
#include "TestFolder.h"

#include <UsbDriver/EmulatedBoard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using boardemu::readText;
using boardemu::writeText;

namespace {

// Waits for a condition with a limit that holds on a loaded machine; true when it came.
bool waitFor(const std::function<bool()> &done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

struct FactoryCase
{
    const char *name;
    const char *receiverOptions;
};

std::ostream &operator<<(std::ostream &out, const FactoryCase &c)
{
    return out << c.name;
}

class FactoryUsb : public ::testing::TestWithParam<FactoryCase>
{
};

TEST_P(FactoryUsb, BurnedBoardIsLoggedInUpdatedAndFollowedToTheEnd)
{
    boardemu::TestFolder folder;
    for (const char *f : {"libPlgVector.so", "libUSBProProc.so", "libLangplg.so", "libErrCode.so"})
        fs::create_symlink(std::string(BOARDTOOLS_BIN_DIR) + "/" + f, folder.file(f));
    ::setenv("BOARDTOOLS_A40I_DEVICES", "1", 1);
    ::setenv("BOARDTOOLS_STEP_MS", "5", 1);

    const std::string root = folder.file("board");
    fs::create_directories(root + "/home/vyx/pkg");
    fs::create_directories(root + "/home/vyx/work");
    writeText(root + "/dev/null", "");
    boardemu::FirmwareFolder firmware(folder.file("fw"), "#!/bin/sh\necho 50 > /tmp/bsp_progress\nsleep 1\necho 100 > /tmp/bsp_progress\n");
    writeText(firmware.path + "/bsp_image/update.img", "image");

    fs::create_directories(folder.file("logs"));
    HavrekLibCfg cfg;
    cfg.logPath = folder.file("logs/");
    auto lib = std::make_unique<HavrekLib>(&cfg);
    HavrekLibTimeOutCfg t;
    t.UnzipTimeOut = 5;
    lib->SetTimeOut(&t);
    ASSERT_EQ(lib->A40iImgBurnInit(nullptr), 0);

    UpdateCfg req;
    req.firmware_path = firmware.path;
    req.package_dir = "/home/vyx/pkg";
    req.work_dir = "/home/vyx/work";
    req.cmd_code = kCmdUsbImage;
    req.update_mode = 7;
    req.device = kDeviceA40i;
    std::strcpy(req.login_user, "root");
    ASSERT_EQ(lib->Update(req), 0);

    EXPECT_TRUE(waitFor([&] { return lib->GetStatus(0).status == kStatusBurnFinish; }, std::chrono::seconds(60)))
        << "burn status " << lib->GetStatus(0).status;
    // The burned board boots: it appears on USB and its console asks for the login, for as
    // long as nobody logs in.
    UsbBoardEmu::DeviceSpec spec;
    spec.root = root;
    spec.receiver = YMODEM_TEST_RECEIVER_PATH;
    spec.receiverLine = UsbBoardEmu::ReceiverLine::Socket;
    spec.receiverOptions = GetParam().receiverOptions;
    spec.loginUser = "root";
    ASSERT_GT(UsbBoardEmu::plug(spec), 0);

    FactoryTTYStatus f{};
    const bool ended = waitFor(
        [&] {
            f = lib->GetFactoryTTYStatus(0);
            return f.status == 4 || f.status == 6 || f.status == 7;
        },
        std::chrono::seconds(180));
    EXPECT_TRUE(ended) << "slot still at status " << f.status << ", progress " << f.progress;
    EXPECT_EQ(f.status, 4);
    EXPECT_EQ(f.progress, 100);
    EXPECT_NE(std::string(f.ID).find("Port"), std::string::npos) << f.ID;
    EXPECT_TRUE(fs::exists(root + "/home/vyx/work/update_package/update.cfg"));
    EXPECT_EQ(readText(root + "/tmp/bsp_progress"), "100\n");
    EXPECT_EQ(lib->GetFactoryTTYStatus(1).status, 0) << "an empty slot is never started";
    const std::string received = readText(root + "/home/vyx/pkg/receiver.log");
    EXPECT_EQ(received.find("cancelled by sender"), std::string::npos) << received;

    UpdateCfg stop = req;
    stop.update_mode = 8;
    // The loop ends within the slot it is at, not after a whole pass over the consoles.
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(lib->Update(stop), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    lib.reset();
    UsbBoardEmu::unplugAll();
    ::unsetenv("BOARDTOOLS_A40I_DEVICES");
}

// A board that asks for the package only seconds after the upload started keeps it: the
// loop does not take the slot back while its upload is being set up.
const FactoryCase kCases[] = {
    {"BoardAsksAtOnce", ""},
    {"BoardAsksLate", "--start-delay-ms 3500"},
};

INSTANTIATE_TEST_SUITE_P(Boards, FactoryUsb, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
